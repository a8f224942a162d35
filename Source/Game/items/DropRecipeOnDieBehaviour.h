// Opens recipes and drops their scrolls where its creature dies, once.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class DropRecipeOnDieBehaviour : public GameBehaviour
{
public:
    // The drop mode of recipe scrolls.
    static constexpr int32_t kScrollDropMode = 4;

    // When the creature's health has reached 0: each recipe named under the configuration's
    // "recipes" element is opened (its product made known) and one scroll of it dropped at the
    // object; unknown names are passed over.
    void Update(float dt) override;

    bool IsDone() const { return m_done; }

private:
    bool m_done = false;
};

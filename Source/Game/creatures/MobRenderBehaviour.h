// Draws a data-driven mob's skeleton: lit by the world at the middle of the mob's height, tinted
// by the mob's own colour, mirrored by its facing.
#pragma once

#include "Source/Game/render/SpineRenderBehaviour.h"

class BaseMob;

class MobRenderBehaviour : public SpineRenderBehaviour
{
public:
    static constexpr int32_t kMobLayer = 79;

    // Takes the owner as a data-driven mob.
    void Awake() override;
    // Queues the skeleton while the owner is in view on an explored cell (see the file comment),
    // mirrored while the mob faces left.
    void Render() override;

    // At far zoom a mob that shows its mini icon there is drawn as that icon, not as its skeleton.
    bool IsHiddenAtFarZoom() const;

private:
    BaseMob* m_mob = nullptr;
};

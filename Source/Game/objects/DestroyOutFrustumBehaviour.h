// Removes its object once the object's box leaves the view.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class DestroyOutFrustumBehaviour : public GameBehaviour
{
public:
    // Saved with its object, so that it keeps working after a load.
    DestroyOutFrustumBehaviour() { SetSaveable(true); }

    void Update(float dt) override;
};

// Mirrors its object to the side that its creature faces.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class FlipTransformScaleToAiWay : public GameBehaviour
{
public:
    // The creature is the owner when it is an AI, else its first behaviour that is one, else the
    // same on the parent and up the chain. A decided facing sets the x scale to |x| times it.
    void Update(float dt) override;
};

// Puts the parent creature on its object's cell and at its object's world position each frame.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class TransformToParentAI : public GameBehaviour
{
public:
    void LateUpdate(float dt) override;
};

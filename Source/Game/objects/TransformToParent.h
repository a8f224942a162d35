// Copies its object's world position onto the parent object each frame.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class TransformToParent : public GameBehaviour
{
public:
    void LateUpdate(float dt) override;
};

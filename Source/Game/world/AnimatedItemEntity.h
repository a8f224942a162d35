// A placed entity with frame animations and tweens of its own, advanced before its normal update.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/AnimationContainer.h"

class AnimatedItemEntity : public ItemEntity, public AnimationContainer
{
public:
    // Advances the entity's own animations by the frame time, then runs the placed entity's update.
    void Update(float dt) override;
};

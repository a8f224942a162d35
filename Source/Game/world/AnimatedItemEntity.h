// A placed entity with frame animations and tweens of its own, advanced before its normal update.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/AnimationContainer.h"

class AnimatedItemEntity : public ItemEntity, public AnimationContainer
{
public:
    // Advances the entity's own animations by the frame time, then runs the placed entity's update.
    void Update(float dt) override;
    // Draws the entity's picture as any placed entity does, in the current drawing colour times
    // the entity's own colour (which its tweens change), and restores the drawing colour after.
    // Stand-in: the entity keeps no animations of its own to draw over it until the items grow them.
    void DrawImage(float dx, float dy, int32_t index) override;
};

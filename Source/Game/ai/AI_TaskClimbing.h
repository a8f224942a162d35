// The monster task that climbs a creature up or down a wall to a target row, held at the wall of
// its cell (0 left, 1 right, 2 centre); it ends within 4 world units or as soon as the creature
// stops moving, and puts back the state it had before.
// Stand-in: the named animation points that place the creature's hands come with the creature
// base; the creature is held by half its width and half its height.
#pragma once

#include "Source/Game/ai/AI_TaskBaseCommon.h"
#include "Source/Game/ai/Activities.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

class AI_TaskClimbing : public AI_TaskBaseCommon
{
public:
    static constexpr int32_t kStateClimbing = Activities::kStateClimbing;

    AI_TaskClimbing(AI* creature, int32_t wall, const vec2i& cell, String point, int32_t animation)
        : AI_TaskBaseCommon(creature),
          animationIndex(animation),
          pointName(std::move(point)),
          targetCell(cell),
          side(wall)
    {
    }
    int32_t Start() override;
    int32_t Update(float dt) override;

    int32_t direction = 1;
    float targetY = 0.0f;
    int32_t animationIndex = -1;
    String pointName;
    vec2i targetCell;
    int32_t savedState = 0;
    int32_t stuck = 0;
    vec2f lastPosition;
    int32_t side = 0;
};

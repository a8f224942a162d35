// The monster tasks that move a creature directly, without a path: straight flight to a point, a
// walk to an edge or the centre of its cell, and a jump through a portal.
#pragma once

#include "Source/Game/ai/AI_TaskBaseCommon.h"
#include "Source/Game/ai/Activities.h"
#include "core/Vec2.h"

// Flies straight to the point (state 48 meanwhile) and enters the state after arrival; ends with 1
// within 5 world units. No time limit.
class AI_TaskDirectFly : public AI_TaskBaseCommon
{
public:
    static constexpr int32_t kStateMovedByTask = Activities::kStateMovedByTask;

    AI_TaskDirectFly(AI* creature, const vec2f& point, int32_t after, float flightSpeed)
        : AI_TaskBaseCommon(creature), target(point), stateAfter(after), speed(flightSpeed)
    {
    }
    int32_t Start() override;
    int32_t Update(float dt) override;

    vec2f target;
    vec2f lastPosition;
    int32_t stateAfter = 0;
    // 0: the creature's own movement speed.
    float speed = 0.0f;
};

// The same flight, leaving the creature's state as it is until arrival.
class AI_TaskDirectFlyNoState : public AI_TaskDirectFly
{
public:
    using AI_TaskDirectFly::AI_TaskDirectFly;
    int32_t Start() override;
};

// Walks to the left edge (0), the right edge (1) or the centre (2) of the creature's cell; ends
// with 1 within 5 world units or as soon as the creature stops moving.
// The inset from the edge is always half the creature's width: the creature base has no flag that
// cancels it.
class AI_TaskGotoEdge : public AI_TaskBaseCommon
{
public:
    AI_TaskGotoEdge(AI* creature, int32_t edge, int32_t after)
        : AI_TaskBaseCommon(creature), stateAfter(after), side(edge)
    {
    }
    int32_t Start() override;
    int32_t Update(float dt) override;

    int32_t stateAfter = 0;
    int32_t stuck = 0;
    vec2f lastPosition;
    int32_t side = 2;
};

// Leaves through a portal and comes out at the target cell after the time in the portal: the
// creature fades out as it goes in and fades in where it comes out, and the small portal effect
// plays at both ends.
class AI_TaskTeleporting : public AI_TaskBaseCommon
{
public:
    static constexpr const char* kEffect = "portal_small";
    static constexpr float kFadeOutSeconds = 1.0f;
    static constexpr float kFadeInSeconds = 1.1f;

    AI_TaskTeleporting(AI* creature, const vec2i& cell, float seconds) : AI_TaskBaseCommon(creature), target(cell)
    {
        duration = seconds;
    }
    int32_t Start() override;
    int32_t Update(float dt) override;

    vec2i target;
};

// The monster tasks that do one thing at their start and finish at once: call back, set the
// creature's activity and state, its facing, or its animation.
#pragma once

#include "Source/Game/ai/AI_TaskBaseCommon.h"

#include <memory>

// Invokes its callback (owned) with no arguments.
class AI_TaskCallDelegate : public AI_TaskInterface
{
public:
    explicit AI_TaskCallDelegate(IContainer* callback) : m_callback(callback) {}
    int32_t Start() override;
    int32_t Update(float dt) override;

private:
    std::unique_ptr<IContainer> m_callback;
};

// The creature's activity, then its movement state.
class AI_TaskSetState : public AI_TaskBaseCommon
{
public:
    AI_TaskSetState(AI* creature, int32_t newActivity, int32_t newState)
        : AI_TaskBaseCommon(creature), activity(newActivity), state(newState)
    {
    }
    int32_t Start() override;
    int32_t Update(float dt) override;
    int32_t activity = 0;
    int32_t state = 0;
};

// The creature's facing (1 right, -1 left).
class AI_TaskSetWay : public AI_TaskBaseCommon
{
public:
    AI_TaskSetWay(AI* creature, int8_t way) : AI_TaskBaseCommon(creature), direction(way) {}
    int32_t Start() override;
    int32_t Update(float dt) override;
    int8_t direction = 1;
};

// Makes the animation of the index current and plays it.
class AI_TaskSetAni : public AI_TaskBaseCommon
{
public:
    AI_TaskSetAni(AI* creature, int32_t index, int32_t loopFlag)
        : AI_TaskBaseCommon(creature), animationIndex(index), loop(loopFlag)
    {
    }
    int32_t Start() override;
    int32_t Update(float dt) override;
    int32_t animationIndex = -1;
    int32_t loop = 0;
};

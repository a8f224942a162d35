// The monster tasks that wait: for a time, idle, for a movement state, or for an animation.
#pragma once

#include "Source/Game/ai/AI_TaskBaseCommon.h"
#include "core/BaseString.h"

class IAnimation;

// Waits its duration in frame time; ends with 1.
class AI_TaskWait : public AI_TaskInterface
{
public:
    explicit AI_TaskWait(float seconds) { duration = seconds; }
    int32_t Update(float dt) override;
};

// Puts the creature to rest (activity 0, state 0) and waits its duration; ends with 1.
class AI_TaskIdle : public AI_TaskBaseCommon
{
public:
    AI_TaskIdle(AI* creature, float seconds) : AI_TaskBaseCommon(creature) { duration = seconds; }
    int32_t Start() override;
    int32_t Update(float dt) override;
};

// Done once the creature is in the movement state; failed when 60 s passed first.
class AI_TaskWaitForState : public AI_TaskBaseCommon
{
public:
    static constexpr float kTimeOut = 60.0f;
    AI_TaskWaitForState(AI* creature, int32_t wantedState) : AI_TaskBaseCommon(creature), state(wantedState) {}
    int32_t Start() override;
    int32_t Update(float dt) override;
    int32_t state = 0;
};

// Plays the animation of the index and ends with 1 when it finished; with 2 when another one
// (or none) became current.
class AI_TaskWaitForDoneAni : public AI_TaskBaseCommon
{
public:
    AI_TaskWaitForDoneAni(AI* creature, int32_t index) : AI_TaskBaseCommon(creature), animationIndex(index) {}
    int32_t Start() override;
    int32_t Update(float dt) override;
    int32_t animationIndex = -1;
};

// Plays the named skeleton animation looping and waits the duration its creator sets; 2 at the
// start without an animation.
class AI_TaskSpineAndWait : public AI_TaskInterface
{
public:
    AI_TaskSpineAndWait(IAnimation* target, String name) : animation(target), animationName(std::move(name)) {}
    int32_t Start() override;
    int32_t Update(float dt) override;
    IAnimation* animation = nullptr;
    String animationName;
};

// Plays the named skeleton animation once and ends with 1 when it finished (or is gone).
class AI_TaskSpineAndWaitForDone : public AI_TaskInterface
{
public:
    AI_TaskSpineAndWaitForDone(IAnimation* target, String name) : animation(target), animationName(std::move(name)) {}
    int32_t Start() override;
    int32_t Update(float dt) override;
    IAnimation* animation = nullptr;
    String animationName;
};

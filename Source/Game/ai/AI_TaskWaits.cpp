// The waiting monster tasks.
#include "Source/Game/ai/AI_TaskWaits.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SpineAniWrapper.h"

namespace
{
// Holds back the tasks queued behind by answering running until a condition is met. The timed
// waits share WaitOut, which only compares elapsed with duration and does not advance it; the
// others poll the creature's state or an animation on each update.
int32_t WaitOut(const AI_TaskInterface& task)
{
    return task.elapsed >= task.duration ? AI_TaskInterface::kEndFailed : AI_TaskInterface::kRunning;
}

// Names the skeleton's animation and plays it; false without an animation.
bool PlayNamed(IAnimation* animation, const String& name, bool loop)
{
    if (!animation)
        return false;
    // Only a skeleton wrapper takes the name; another kind of animation plays what it already
    // holds.
    if (auto* skeleton = dynamic_cast<SpineAniWrapper*>(animation))
        skeleton->SetAnimationName(name);
    animation->Play(loop);
    return true;
}
} // namespace

int32_t AI_TaskWait::Update(float dt)
{
    (void)dt;
    return WaitOut(*this);
}

int32_t AI_TaskIdle::Start()
{
    if (owner)
    {
        owner->SetActivity(0);
        owner->SetState(0);
    }
    return kStarted;
}

int32_t AI_TaskIdle::Update(float dt)
{
    (void)dt;
    return WaitOut(*this);
}

int32_t AI_TaskWaitForState::Start()
{
    duration = kTimeOut;
    return kStarted;
}

int32_t AI_TaskWaitForState::Update(float dt)
{
    (void)dt;
    // The time is tested first, so at 60 s the task ends with 1 even if the state is reached in
    // that same update.
    if (elapsed >= duration)
        return kEndFailed;
    if (owner && owner->GetState() == state)
        return kEndDone;
    return kRunning;
}

int32_t AI_TaskWaitForDoneAni::Start()
{
    if (owner)
        owner->SetAnimation(animationIndex);
    return kStarted;
}

int32_t AI_TaskWaitForDoneAni::Update(float dt)
{
    (void)dt;
    if (!owner)
        return kEndDone;
    const int32_t current = owner->GetAnimationIndex();
    const IAnimation* animation = owner->GetCurrentAnimation();
    // The negative test matters when both indices are -1: they are equal, but there is no
    // animation to wait for, so the task ends with 2.
    if (current != animationIndex || current < 0 || !animation)
        return kEndDone;
    return animation->IsFinished() ? kEndFailed : kRunning;
}

// A looping animation offers no end to wait for, which is why Update goes by the duration instead.
int32_t AI_TaskSpineAndWait::Start() { return PlayNamed(animation, animationName, true) ? kStarted : kDoneAtOnce; }

int32_t AI_TaskSpineAndWait::Update(float dt)
{
    (void)dt;
    return WaitOut(*this);
}

int32_t AI_TaskSpineAndWaitForDone::Start()
{
    return PlayNamed(animation, animationName, false) ? kStarted : kDoneAtOnce;
}

int32_t AI_TaskSpineAndWaitForDone::Update(float dt)
{
    (void)dt;
    return !animation || animation->IsFinished() ? kEndFailed : kRunning;
}

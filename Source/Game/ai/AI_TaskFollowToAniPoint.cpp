// Holding a creature at a point through an animation.
#include "Source/Game/ai/AI_TaskFollowToAniPoint.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/render/IAnimation.h"

// Pins a creature to one point while an animation plays. Start remembers the previous animation,
// Update renews the position and zero velocity each frame, and both end callbacks go through
// Restore.
int32_t AI_TaskFollowToAniPoint::Start()
{
    if (!owner)
        return kDoneAtOnce;
    savedAnimation = owner->GetAnimationIndex();
    owner->SetAnimation(animationIndex);
    return kStarted;
}

int32_t AI_TaskFollowToAniPoint::Update(float dt)
{
    (void)dt;
    if (!owner || owner->GetAnimationIndex() != animationIndex)
        return kEndFailed;
    owner->SetExactPosition(fallback);
    owner->SetVelocity(vec2f(0.0f, 0.0f));
    const IAnimation* animation = owner->GetCurrentAnimation();
    // A creature without the animation has nothing to wait for.
    if (!animation || animation->IsFinished())
    {
        owner->ResyncPathIndex();
        return kEndFailed;
    }
    return kRunning;
}

void AI_TaskFollowToAniPoint::Restore()
{
    // A saved index of -1 means there is nothing to put back. An animation that took over
    // meanwhile is replaced too.
    if (owner && started && savedAnimation >= 0)
        owner->SetAnimation(savedAnimation);
}

void AI_TaskFollowToAniPoint::OnDone()
{
    // Restored first, so an animation chosen by the done callback is not overwritten.
    Restore();
    AI_TaskBaseCommon::OnDone();
}

void AI_TaskFollowToAniPoint::OnFailed()
{
    Restore();
    AI_TaskBaseCommon::OnFailed();
}

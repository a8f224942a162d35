// The one-step monster tasks. Their Update is never reached (Start finishes them) and answers 1.
#include "Source/Game/ai/AI_TaskSetters.h"

#include "Source/Game/ai/AI.h"
#include "core/IArguments.h"

// Does the whole work of a task in Start and reports it done at once. The tasks that act on a
// creature skip the work without an owner but still finish, so they don't hold up the queue.
int32_t AI_TaskCallDelegate::Start()
{
    if (m_callback)
        m_callback->Invoke(IArguments());
    return kDoneAtOnce;
}

int32_t AI_TaskCallDelegate::Update(float dt)
{
    (void)dt;
    return kEndFailed;
}

int32_t AI_TaskSetState::Start()
{
    if (owner)
    {
        owner->SetActivity(activity);
        owner->SetState(state);
    }
    return kDoneAtOnce;
}

int32_t AI_TaskSetState::Update(float dt)
{
    (void)dt;
    return kEndFailed;
}

int32_t AI_TaskSetWay::Start()
{
    if (owner)
        owner->SetFacing(direction);
    return kDoneAtOnce;
}

int32_t AI_TaskSetWay::Update(float dt)
{
    (void)dt;
    return kEndFailed;
}

int32_t AI_TaskSetAni::Start()
{
    if (owner)
    {
        owner->SetAnimation(animationIndex);
        // Plays whatever is current, so the index has to be set first; a nonzero loop flag means
        // looping.
        owner->PlayCurrentAnimation(loop != 0);
    }
    return kDoneAtOnce;
}

int32_t AI_TaskSetAni::Update(float dt)
{
    (void)dt;
    return kEndFailed;
}

// Walking a monster to a cell.
#include "Source/Game/ai/AI_TaskGoto.h"

#include "Source/Game/ai/AI.h"
#include "core/IArguments.h"

namespace
{
// Walks a creature to a cell with a path search of its own. Start sends the request and leaves the
// creature waiting; the request's callback enters OnPathResult, which hands over the path and
// starts the walk. Update then runs the requests and judges the end by the owner's state and
// activity.
void Call(const std::unique_ptr<IContainer>& callback)
{
    if (callback)
        callback->Invoke(IArguments());
}

void CallWith(const std::unique_ptr<IContainer>& callback, bool found)
{
    if (callback)
        callback->Invoke(Arguments1<bool>(found));
}
} // namespace

AI_TaskGoto::~AI_TaskGoto()
{
    pathMaker.Reset();
    m_onPathResult.reset();
    m_onArrived.reset();
    m_onPathFailed.reset();
    // The request's callback captures this task, so no request may outlive it.
    CancelRequests();
}

int32_t AI_TaskGoto::Start()
{
    if (!pathMaker || !owner)
        return kDoneAtOnce;
    owner->SetActivity(activity);
    owner->SetState(kStateWaitingForPath);
    CancelRequests();
    PathInstance* request =
        AddRequest(pathMaker.Get(), owner->GetPositionCell(), target, static_cast<uint8_t>(requestFlags));
    if (request)
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& maker) { OnPathResult(found, maker); };
    }
    // The request holds the maker from now on.
    pathMaker.Reset();
    duration = kTimeOut;
    return kStarted;
}

void AI_TaskGoto::OnPathResult(bool found, PathMaker& maker)
{
    if (!owner)
        return;
    owner->SetPathMaker(&maker);
    owner->SetPath(maker.GetContainer());
    const PathContainer* path = maker.GetContainer();
    // A partial path of two or more points is walked and reported as true; a single point counts
    // as failure.
    if (found || (path && path->points.size() > 1))
    {
        owner->SetState(kStateWalking);
        CallWith(m_onPathResult, true);
        return;
    }
    Call(m_onPathFailed);
    // Makes the time check in Update end the task with kEndDone, so a failed search also finishes
    // as done.
    elapsed = duration;
    owner->SetActivity(0);
    owner->SetState(0);
    CallWith(m_onPathResult, false);
}

int32_t AI_TaskGoto::Update(float dt)
{
    (void)dt;
    PathCalcContainer::Update();
    // A time-out leaves the owner's activity and state as they are.
    if (elapsed >= duration || !owner)
        return kEndDone;
    const int32_t state = owner->GetState();
    if (AllDone() && !AI::IsActiveMovementState(state))
        return kEndDone;
    if (state != kStatePathEnd && state != 0 && owner->GetActivity() == activity)
        return kRunning;
    // Runs before the reset, so an activity or state set by the callback is overwritten with 0.
    Call(m_onArrived);
    owner->SetActivity(0);
    owner->SetState(0);
    return kEndFailed;
}

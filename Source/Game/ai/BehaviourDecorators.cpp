// The behaviour-tree decorators.
#include "Source/Game/ai/BehaviourDecorators.h"

#include "Source/Game/ai/BehaviourComposites.h"

namespace Behaviour
{
namespace
{
// The answer that lets the parent go on to its next child.
NodeStatus GoOn(const Node& node) { return dynamic_cast<const Selector*>(node.GetParent()) ? kFailure : kSuccess; }
} // namespace

NodeStatus Inverter::Tick(TickContext time)
{
    if (!GetChild())
        return kSuccess;
    const NodeStatus status = TickOwnChild(time);
    switch (status)
    {
    case kSuccess: return kFailure;
    case kFailure: return kSuccess;
    default: return status;
    }
}

NodeStatus Succes::Tick(TickContext time)
{
    // A running child is hidden as well: a parent using TickChild then finishes this node and its
    // child, and starts both afresh next time.
    TickOwnChild(time);
    return kSuccess;
}

NodeStatus SuccesRunning::Tick(TickContext time)
{
    if (!GetChild())
        return kSuccess;
    return TickOwnChild(time) == kRunning ? kRunning : kSuccess;
}

NodeStatus Continue::Tick(TickContext time)
{
    TickOwnChild(time);
    return GoOn(*this);
}

NodeStatus ResultMemory::Tick(TickContext time)
{
    if (!GetChild())
    {
        if (GetRoot())
            GetRoot()->SetLastResult(kFailure);
        return kFailure;
    }
    const NodeStatus status = TickOwnChild(time);
    if (GetRoot())
        GetRoot()->SetLastResult(status);
    // The root keeps the real result while the answer only steers the parent: a child failing
    // under a sequence stores failure but answers success.
    return status == kRunning ? kRunning : GoOn(*this);
}

void Service::Start()
{
    Decorator::Start();
    // Starting only sets the time, so the first callback comes after a full wait.
    m_next = WallClockMs() + DrawWaitMilliseconds(m_base, m_spread);
}

NodeStatus Service::Tick(TickContext time)
{
    if (WallClockMs() >= m_next)
    {
        if (m_callback)
            m_callback();
        // The next time counts from now, so a late tick makes one call and does not catch up on
        // missed ones.
        Start();
    }
    return TickOwnChild(time);
}
} // namespace Behaviour

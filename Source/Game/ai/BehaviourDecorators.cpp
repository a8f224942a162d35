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

NodeStatus Inverter::Tick(TimeData time)
{
    if (!GetChild())
        return kSuccess;
    switch (GetChild()->Tick(time))
    {
    case kSuccess: return kFailure;
    case kFailure: return kSuccess;
    default: return kRunning;
    }
}

NodeStatus Succes::Tick(TimeData time)
{
    if (GetChild())
        GetChild()->Tick(time);
    return kSuccess;
}

NodeStatus SuccesRunning::Tick(TimeData time)
{
    if (!GetChild())
        return kSuccess;
    return GetChild()->Tick(time) == kRunning ? kRunning : kSuccess;
}

NodeStatus Continue::Tick(TimeData time)
{
    if (GetChild())
        GetChild()->Tick(time);
    return GoOn(*this);
}

NodeStatus ResultMemory::Tick(TimeData time)
{
    const NodeStatus status = GetChild() ? GetChild()->Tick(time) : kFailure;
    if (GetRoot())
        GetRoot()->SetLastResult(status);
    return status == kRunning ? kRunning : GoOn(*this);
}

void Service::Prepare()
{
    Decorator::Prepare();
    m_next = WallClockMs() + DrawWaitMilliseconds(m_base, m_spread);
}

NodeStatus Service::Tick(TimeData time)
{
    if (WallClockMs() >= m_next)
    {
        if (m_callback)
            m_callback();
        Prepare();
    }
    return GetChild() ? GetChild()->Tick(time) : kFailure;
}
} // namespace Behaviour

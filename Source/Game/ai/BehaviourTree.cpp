// The behaviour-tree nodes.
#include "Source/Game/ai/BehaviourTree.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/StateMachine.h"
#include "Tarnex/src/IEngine.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"

#include <chrono>
#include <cmath>

namespace Behaviour
{
namespace
{
// The engine's clock when there is an engine: it runs with the wall clock, and with the frames of an
// engine whose frames are of a fixed length, so that a replayed run waits as long each time. A
// steady clock without an engine.
int64_t EngineClockMs()
{
    if (IEngine* engine = engGetEngine())
        return std::llround(static_cast<double>(engine->GetTotalTime()) * 1000.0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

WallClock s_clock = &EngineClockMs;

// base - spread / 2 + r x spread seconds as whole milliseconds; a value from data that is no
// number, or is beyond a year, is held there so the end time stays a number.
int64_t DrawMilliseconds(float base, float spread)
{
    const double seconds = static_cast<double>(base) - static_cast<double>(spread) * 0.5 +
                           static_cast<double>(Random::Float()) * static_cast<double>(spread);
    if (!(seconds == seconds))
        return 0;
    const double clamped = seconds < -3.2e7 ? -3.2e7 : seconds > 3.2e7 ? 3.2e7 : seconds;
    return static_cast<int64_t>(std::llround(clamped * 1000.0));
}
} // namespace

int64_t WallClockMs() { return s_clock(); }

int64_t DrawWaitMilliseconds(float base, float spread) { return DrawMilliseconds(base, spread); }

void SetWallClock(WallClock clock) { s_clock = clock ? clock : &EngineClockMs; }

void Node::Finish()
{
    if (!m_prepared)
        return;
    m_prepared = false;
    m_finishTime = WallClockMs();
}

void Node::SetVariable(const std::string& name, const SimpleVariant& value)
{
    if (m_root)
        m_root->Variable(name) = value;
}

NodeStatus Node::TickChild(Node& child, TimeData time)
{
    if (!child.IsPrepared())
        child.Prepare();
    const NodeStatus status = child.Tick(time);
    child.SetStatus(status);
    if (status != kRunning)
        child.Finish();
    return status;
}

Composite::Composite(std::string name, std::vector<NodePtr> children)
    : Node(std::move(name)), m_children(std::move(children))
{
    for (NodePtr& child : m_children)
        if (child)
            child->SetParent(this);
}

void Composite::Finish()
{
    Node::Finish();
    for (NodePtr& child : m_children)
        if (child)
            child->Finish();
}

void Composite::AddChild(Node* child)
{
    if (!child)
        return;
    child->SetParent(this);
    m_children.emplace_back(child);
}

void Composite::SetRoot(Root* root)
{
    Node::SetRoot(root);
    for (NodePtr& child : m_children)
        if (child)
            child->SetRoot(root);
}

Decorator::Decorator(std::string name, NodePtr child) : Node(std::move(name)), m_child(std::move(child))
{
    if (m_child)
        m_child->SetParent(this);
}

NodeStatus Decorator::Tick(TimeData time) { return m_child ? m_child->Tick(time) : kFailure; }

void Decorator::Finish()
{
    Node::Finish();
    if (m_child)
        m_child->Finish();
}

void Decorator::Prepare()
{
    Node::Prepare();
    if (m_child)
        m_child->Prepare();
}

void Decorator::SetRoot(Root* root)
{
    Node::SetRoot(root);
    if (m_child)
        m_child->SetRoot(root);
}

Root::Root(std::string name, IStateMachine* stateMachine, NodePtr child)
    : Decorator(std::move(name), std::move(child)), m_stateMachine(stateMachine)
{
    SetRoot(this);
}

NodeStatus Root::Tick(TimeData time)
{
    if (!IsPrepared())
        Prepare();
    return Decorator::Tick(time);
}

NodeStatus Sequence::Tick(TimeData time)
{
    for (const NodePtr& child : GetChildren())
    {
        if (!child)
            continue;
        const NodeStatus status = TickChild(*child, time);
        if (status != kSuccess)
            return status;
    }
    return kSuccess;
}

NodeStatus Parallel::Tick(TimeData time)
{
    int32_t successes = 0;
    int32_t failures = 0;
    for (const NodePtr& child : GetChildren())
    {
        if (!child)
            continue;
        const NodeStatus status = TickChild(*child, time);
        if (status == kSuccess)
            ++successes;
        else if (status == kFailure)
            ++failures;
    }
    if (m_successCount > 0 && successes >= m_successCount)
        return kSuccess;
    if (m_failureCount >= 1 && failures >= m_failureCount)
        return kFailure;
    return kRunning;
}

NodeStatus Action::Tick(TimeData time)
{
    if (m_tick)
        return m_tick(time);
    if (m_action)
        m_action();
    return kSuccess;
}

bool Condition::Holds(TimeData time) const
{
    if (m_timedPredicate)
        return m_timedPredicate(time);
    return m_predicate && m_predicate();
}

NodeStatus Condition::Tick(TimeData time) { return Holds(time) ? kSuccess : kFailure; }

NodeStatus ConditionRun::Tick(TimeData time) { return Holds(time) ? kSuccess : kRunning; }

NodeStatus CheckState::Tick(TimeData time)
{
    (void)time;
    const IStateMachine* machine = GetRoot() ? GetRoot()->GetStateMachine() : nullptr;
    if (!machine)
        return kFailure;
    for (int32_t state : m_states)
        if (machine->GetState() == state)
            return kSuccess;
    return kFailure;
}

NodeStatus SetState::Tick(TimeData time)
{
    (void)time;
    IStateMachine* machine = GetRoot() ? GetRoot()->GetStateMachine() : nullptr;
    if (!machine)
        return kFailure;
    machine->SetState(m_state);
    return kSuccess;
}

void Wait::DrawEndTime() { m_endTime = WallClockMs() + DrawMilliseconds(m_base, m_spread); }

void Wait::Prepare()
{
    Node::Prepare();
    DrawEndTime();
}

NodeStatus Wait::Tick(TimeData time)
{
    (void)time;
    return WallClockMs() >= m_endTime ? kSuccess : kRunning;
}

TimeOut::TimeOut(std::string name, float base, NodePtr child)
    : Wait(std::move(name), base, base * 0.05f), m_child(std::move(child))
{
    if (m_child)
        m_child->SetParent(this);
}

NodeStatus TimeOut::Tick(TimeData time)
{
    if (WallClockMs() >= GetEndTime())
        return kSuccess;
    return m_child ? m_child->Tick(time) : kRunning;
}

void TimeOut::Prepare()
{
    Wait::Prepare();
    if (m_child)
        m_child->Prepare();
}

void TimeOut::Finish()
{
    Wait::Finish();
    if (m_child)
        m_child->Finish();
}

void TimeOut::SetRoot(Root* root)
{
    Wait::SetRoot(root);
    if (m_child)
        m_child->SetRoot(root);
}

void WaitDelta::Prepare()
{
    Node::Prepare();
    m_remaining = m_base - m_spread * 0.5f + Random::Float() * m_spread;
}

void WaitDeltaFn::Prepare()
{
    Node::Prepare();
    m_base = m_length ? m_length() : 0.0f;
    m_remaining = m_base;
}

NodeStatus WaitDelta::Tick(TimeData time)
{
    m_remaining -= time.dt;
    return m_remaining > 0.0f ? kRunning : kSuccess;
}

AIGoto::AIGoto(std::string name, AI* creature, Ref<PathMaker> maker, uint32_t requestFlags,
               std::function<vec2i()> destination)
    : Node(std::move(name)),
      m_creature(creature),
      m_maker(std::move(maker)),
      m_requestFlags(requestFlags),
      m_destination(std::move(destination))
{
}

AIGoto::~AIGoto() = default;

void AIGoto::Prepare()
{
    Node::Prepare();
    if (!m_maker || !m_creature)
        return;
    m_savedState = m_creature->GetState();
    m_creature->SetState(kStatePlanning);
    m_creature->SetVelocity(vec2f(0.0f, m_creature->GetVelocity().y));
    CancelRequests();
    const vec2i goal = m_destination ? m_destination() : vec2i(0, 0);
    PathInstance* request =
        AddRequest(m_maker.Get(), m_creature->GetPositionCell(), goal, static_cast<uint8_t>(m_requestFlags));
    if (request)
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& maker) { OnPath(found, maker); };
    }
}

void AIGoto::OnPath(bool found, PathMaker& maker)
{
    m_creature->SetPathMaker(&maker);
    m_creature->SetPath(maker.GetContainer());
    const PathContainer* path = maker.GetContainer();
    if (!path || (!found && path->points.size() < 2))
    {
        m_creature->SetActivity(0);
        m_creature->SetState(AI::kStateStanding);
        return;
    }
    if (path->start == path->goal)
        m_creature->SetState(kStatePathEnd);
    else
        m_creature->SetState(m_savedState == kStateClimbing ? kStateClimbing : kStateWalking);
}

NodeStatus AIGoto::Tick(TimeData time)
{
    (void)time;
    if (!m_maker || !m_creature)
        return kFailure;
    const PathContainer* path = m_creature->GetPath();
    if (path && m_creature->GetPositionCell() == path->goal)
        return kSuccess;
    Update();
    const int32_t state = m_creature->GetState();
    if (state == kStatePathEnd || state == kStatePathEndAlt)
    {
        m_creature->SetActivity(0);
        m_creature->SetState(AI::kStateStanding);
        return kSuccess;
    }
    if (!GetRequests().empty())
        return kRunning;
    switch (state)
    {
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
    case 18:
    case 19:
    case 20: return kRunning;
    default: return kFailure;
    }
}
} // namespace Behaviour

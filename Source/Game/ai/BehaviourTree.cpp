// The behaviour-tree nodes.
#include "Source/Game/ai/BehaviourTree.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/StateMachine.h"
#include "Tarnex/src/IEngine.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"

#include <chrono>
#include <cmath>
#include <functional>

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

// The integer part of (base - spread / 2 + r x spread) x 1000 milliseconds; a value from data that
// is no number, or is beyond a year, is held there so the end time stays a number.
int64_t DrawMilliseconds(float base, float spread)
{
    // With base 2, spread 1 and a draw of 0.25 this is 2 - 0.5 + 0.25 = 1.75 seconds, so 1750.
    const float milliseconds = (base - spread * 0.5f + Random::Float() * spread) * 1000.0f;
    // Only NaN differs from itself. Converting it to an integer is undefined, as it is for a value
    // out of range, which the clamp below prevents.
    if (!(milliseconds == milliseconds))
        return 0;
    const float clamped = milliseconds < -3.2e10f ? -3.2e10f : milliseconds > 3.2e10f ? 3.2e10f : milliseconds;
    return static_cast<int64_t>(clamped);
}
} // namespace

int64_t WallClockMs() { return s_clock(); }

int64_t DrawWaitMilliseconds(float base, float spread) { return DrawMilliseconds(base, spread); }

// Null brings back the engine clock. Waits hold absolute end times, so changing the clock while
// nodes wait changes how long they still have to go.
void SetWallClock(WallClock clock) { s_clock = clock ? clock : &EngineClockMs; }

void Node::Finish()
{
    // A node that is not started keeps its earlier finish time, so repeated calls from a parent do
    // no harm to it.
    if (!m_started)
        return;
    m_started = false;
    m_finishTime = WallClockMs();
}

void Node::SetVariable(const std::string& name, const SimpleVariant& value)
{
    // Without a root the value is dropped.
    if (m_root)
        m_root->Variable(name) = value;
}

NodeStatus Node::TickChild(Node& child, TickContext time)
{
    // A child that answers running, running, success is started before the first tick and finished
    // after the third; the next tick would start it again.
    if (!child.IsStarted())
        child.Start();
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
    // The call goes on to the children even if this node was not started, so stopping a branch
    // reaches a child that is still running deep in it.
    Node::Finish();
    for (NodePtr& child : m_children)
        if (child)
            child->Finish();
}

Node* Composite::AddChild(Node* child)
{
    if (!child)
        return nullptr;
    // The list takes ownership of the raw pointer, so the caller must not delete it or give it to
    // another parent.
    child->SetParent(this);
    m_children.emplace_back(child);
    return child;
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

NodeStatus Decorator::TickOwnChild(TickContext time)
{
    if (!m_child)
        return kFailure;
    // Unlike TickChild this neither starts nor finishes the child: the decorator's own Start and
    // Finish pass those on, so the child is restarted only along with its decorator.
    const NodeStatus status = m_child->Tick(time);
    m_child->SetStatus(status);
    return status;
}

NodeStatus Decorator::Tick(TickContext time) { return TickOwnChild(time); }

void Decorator::Finish()
{
    Node::Finish();
    if (m_child)
        m_child->Finish();
}

void Decorator::Start()
{
    Node::Start();
    if (m_child)
        m_child->Start();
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
    // Done once the base holds the child, so the call passes down to it; nodes such as CheckState
    // reach the state machine through this pointer.
    SetRoot(this);
}

NodeStatus Root::Tick(TickContext time)
{
    // No parent runs TickChild on the root, so it starts itself. It does not finish itself, so
    // this happens once until someone calls Finish.
    if (!IsStarted())
        Start();
    if (!GetChild())
        return kFailure;
    time.root = this;
    time.treeRoot = this;
    return TickOwnChild(time);
}

namespace
{
std::vector<NodePtr> Pair(NodePtr first, NodePtr second)
{
    // An initializer list would have to copy its elements, which owning pointers do not allow, so
    // they are moved in one by one.
    std::vector<NodePtr> children;
    children.reserve(2);
    children.push_back(std::move(first));
    children.push_back(std::move(second));
    return children;
}
} // namespace

Sequence::Sequence(NodePtr first, NodePtr second) : Composite("Sequence", Pair(std::move(first), std::move(second))) {}

NodeStatus Sequence::Tick(TickContext time)
{
    // The walk begins at the first child every tick, so a condition placed early is checked again
    // while a later child runs.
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

NodeStatus Parallel::Tick(TickContext time)
{
    int32_t successes = 0;
    int32_t failures = 0;
    // Every child is ticked even when a limit is already reached, and the counts begin at zero
    // each tick, so results from different ticks do not add up.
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
    // Success is tested first: with both limits at 1, one success and one failure give success. A
    // limit of zero or less is switched off.
    if (m_successCount > 0 && successes >= m_successCount)
        return kSuccess;
    if (m_failureCount >= 1 && failures >= m_failureCount)
        return kFailure;
    return kRunning;
}

NodeStatus Action::Tick(TickContext time)
{
    // The plain callable wins over the one with a status; with neither set, the node throws what
    // an empty std::function would.
    if (m_action)
    {
        m_action();
        return kSuccess;
    }
    if (m_tick)
        return m_tick(time);
    throw std::bad_function_call();
}

bool Condition::Holds(TickContext time) const
{
    if (m_timedPredicate)
        return m_timedPredicate(time);
    if (m_predicate)
        return m_predicate();
    throw std::bad_function_call();
}

NodeStatus Condition::Tick(TickContext time) { return Holds(time) ? kSuccess : kFailure; }

// Running in place of failure makes a sequence hold at this node until the predicate is true.
NodeStatus ConditionRun::Tick(TickContext time) { return Holds(time) ? kSuccess : kRunning; }

NodeStatus CheckState::Tick(TickContext time)
{
    (void)time;
    const IStateMachine* machine = GetRoot() ? GetRoot()->GetStateMachine() : nullptr;
    if (!machine)
        return kFailure;
    return machine->IsAnyOf(m_states) ? kSuccess : kFailure;
}

NodeStatus SetState::Tick(TickContext time)
{
    (void)time;
    IStateMachine* machine = GetRoot() ? GetRoot()->GetStateMachine() : nullptr;
    if (!machine)
        return kFailure;
    machine->SetState(m_state);
    return kSuccess;
}

// The end is a point on the clock, so the length of the wait does not depend on how often the node
// is ticked.
void Wait::DrawEndTime() { m_endTime = WallClockMs() + DrawMilliseconds(m_base, m_spread); }

void Wait::Start()
{
    Node::Start();
    DrawEndTime();
}

NodeStatus Wait::Tick(TickContext time)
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

NodeStatus TimeOut::Tick(TickContext time)
{
    // Time running out is a success and the child gets no tick then. Before that, the child's own
    // result ends the node early.
    if (WallClockMs() >= GetEndTime())
        return kSuccess;
    if (!m_child)
        return kRunning;
    const NodeStatus status = m_child->Tick(time);
    m_child->SetStatus(status);
    return status;
}

void TimeOut::Start()
{
    Wait::Start();
    if (m_child)
        m_child->Start();
}

void TimeOut::Finish()
{
    Wait::Finish();
    if (m_child)
        m_child->Finish();
}

void TimeOut::SetRoot(Root* root) { Wait::SetRoot(root); }

void WaitDelta::Start()
{
    Node::Start();
    m_remaining = m_base - m_spread * 0.5f + Random::Float() * m_spread;
}

void WaitDeltaFn::Start()
{
    Node::Start();
    // The length is asked at each start; without a callable it is 0 and the first tick succeeds.
    m_base = m_length ? m_length() : 0.0f;
    m_remaining = m_base;
}

NodeStatus WaitDelta::Tick(TickContext time)
{
    // Counts frame time, not the clock, so it stands still while unticked. From 0.05 with frames
    // of 0.02, the third tick succeeds.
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

void AIGoto::Start()
{
    Node::Start();
    if (!m_maker || !m_creature)
        return;
    // Saved before planning overwrites it, because OnPath needs it to let a climbing creature go
    // on climbing.
    m_savedState = m_creature->GetState();
    m_creature->SetState(kStatePlanning);
    m_creature->SetVelocity(vec2f(0.0f, m_creature->GetVelocity().y));
    CancelRequests();
    const vec2i goal = m_destination ? m_destination() : vec2i(0, 0);
    // Only the low eight bits of the flags reach the request; without a destination callable the
    // goal is cell (0, 0).
    PathInstance* request =
        AddRequest(m_maker.Get(), m_creature->GetPositionCell(), goal, static_cast<uint8_t>(m_requestFlags));
    if (request)
    {
        request->requester = this;
        // The callback holds this node's address, so the node must outlive the pending request.
        request->onFinishedFn = [this](bool found, PathMaker& maker) { OnPath(found, maker); };
    }
}

void AIGoto::OnPath(bool found, PathMaker& maker)
{
    m_creature->SetPathMaker(&maker);
    m_creature->SetPath(maker.GetContainer());
    const PathContainer* path = maker.GetContainer();
    // A search that failed but left two or more points is still followed, as a partial path; with
    // fewer the creature stands.
    if (!path || (!found && path->points.size() < 2))
    {
        m_creature->SetActivity(0);
        m_creature->SetState(AI::kStateStanding);
        return;
    }
    // With nothing to walk, the end state is set at once, and Tick turns it into standing and
    // success.
    if (path->start == path->goal)
        m_creature->SetState(kStatePathEnd);
    else
        m_creature->SetState(m_savedState == kStateClimbing ? kStateClimbing : kStateWalking);
}

NodeStatus AIGoto::Tick(TickContext time)
{
    (void)time;
    if (!m_maker || !m_creature)
        return kFailure;
    const PathContainer* path = m_creature->GetPath();
    // Tested before the state, so reaching the goal cell succeeds whatever state the creature is
    // in.
    if (path && m_creature->GetPositionCell() == path->goal)
        return kSuccess;
    Update();
    // Read after Update, so a state set by OnPath during that call counts in this tick.
    const int32_t state = m_creature->GetState();
    if (state == kStatePathEnd || state == kStatePathEndAlt)
    {
        m_creature->SetActivity(0);
        m_creature->SetState(AI::kStateStanding);
        return kSuccess;
    }
    if (!GetRequests().empty())
        return kRunning;
    // With no request pending, these states count as still under way; any other means the creature
    // stopped short of the goal.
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

// The behaviour-tree library: nodes built in code into a tree under a Root and ticked once a frame
// by their owner. Composites walk their children from the first on every tick; a child is
// prepared before each fresh run and finished when it stops running.
// The base kinds live here; the other composites, the decorators, the variable nodes and the
// animation nodes have headers of their own.
#pragma once

#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/PathCalcContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "core/ReferenceCount.h"
#include "core/SimpleVariant.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AI;
class IStateMachine;

namespace Behaviour
{
enum NodeStatus : int32_t
{
    kSuccess = 1,
    kFailure = 2,
    kRunning = 3,
};

// What every tick gets: the frame time in seconds and two words no node reads.
struct TimeData
{
    float dt = 0.0f;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
};

// The wall clock in milliseconds that the waits and time-outs read (the engine's total time, a
// steady clock without an engine); a program may set its own. Null restores the default.
using WallClock = int64_t (*)();
int64_t WallClockMs();
void SetWallClock(WallClock clock);
// A drawn wait of base - spread / 2 + r x spread seconds (r from Random::Float) in whole
// milliseconds; a value that is no number or beyond a year is held there.
int64_t DrawWaitMilliseconds(float base, float spread);

class Root;

class Node
{
public:
    explicit Node(std::string name) : m_name(std::move(name)) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual NodeStatus Tick(TimeData time)
    {
        (void)time;
        return kSuccess;
    }
    // Clears prepared and notes the wall-clock time; nothing when not prepared.
    virtual void Finish();
    virtual void Prepare() { m_prepared = true; }
    // Makes this node the child's parent; a composite also keeps the child (and owns it from then
    // on); other kinds keep nothing.
    virtual void AddChild(Node* child)
    {
        if (child)
            child->SetParent(this);
    }
    virtual void SetRoot(Root* root) { m_root = root; }
    bool IsPrepared() const { return m_prepared; }

    const std::string& GetName() const { return m_name; }
    Node* GetParent() const { return m_parent; }
    void SetParent(Node* parent) { m_parent = parent; }
    Root* GetRoot() const { return m_root; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    int64_t GetFinishTime() const { return m_finishTime; }
    NodeStatus GetStatus() const { return m_status; }
    void SetStatus(NodeStatus status) { m_status = status; }
    // Finds or inserts the root's variable and assigns the value; nothing without a root.
    void SetVariable(const std::string& name, const SimpleVariant& value);

    // The protocol composites use on a child: prepare it unless prepared, tick it, keep its
    // status and finish it unless it is running.
    static NodeStatus TickChild(Node& child, TimeData time);

private:
    std::string m_name;
    Node* m_parent = nullptr;
    Root* m_root = nullptr;
    bool m_prepared = false;
    bool m_active = true;
    int64_t m_finishTime = 0;
    NodeStatus m_status = kSuccess;
};

using NodePtr = std::unique_ptr<Node>;

// Owns its children, in order.
class Composite : public Node
{
public:
    Composite(std::string name, std::vector<NodePtr> children);
    void Finish() override;
    void AddChild(Node* child) override;
    void SetRoot(Root* root) override;
    const std::vector<NodePtr>& GetChildren() const { return m_children; }

private:
    std::vector<NodePtr> m_children;
};

// Owns one child (may be null), which it ticks directly and prepares and finishes with itself.
class Decorator : public Node
{
public:
    Decorator(std::string name, NodePtr child);
    NodeStatus Tick(TimeData time) override;
    void Finish() override;
    void Prepare() override;
    void SetRoot(Root* root) override;
    Node* GetChild() const { return m_child.get(); }

private:
    NodePtr m_child;
};

// The top of a tree: every node's root, holding the owner's state machine (not owned; may be null).
class Root : public Decorator
{
public:
    Root(std::string name, IStateMachine* stateMachine, NodePtr child);
    // Named "Root".
    Root(NodePtr child, IStateMachine* stateMachine) : Root("Root", stateMachine, std::move(child)) {}
    // Prepares itself (and so the tree) on the first tick, then ticks the child directly.
    NodeStatus Tick(TimeData time) override;
    IStateMachine* GetStateMachine() const { return m_stateMachine; }
    int32_t GetLastResult() const { return m_lastResult; }
    void SetLastResult(int32_t result) { m_lastResult = result; }
    // The tree's variables by name; a missing one is inserted empty.
    SimpleVariant& Variable(const std::string& name) { return m_variables[name]; }
    const std::map<std::string, SimpleVariant>& GetVariables() const { return m_variables; }

private:
    IStateMachine* m_stateMachine = nullptr;
    std::map<std::string, SimpleVariant> m_variables;
    int32_t m_lastResult = 0;
};

// Children in order: running or failure stops the walk with that status; all succeeded: success.
class Sequence : public Composite
{
public:
    using Composite::Composite;
    NodeStatus Tick(TimeData time) override;
};

// Every child every tick: success when the successes reach the success count (above 0), else
// failure when the failures reach the failure count (1 or more), else running.
class Parallel : public Composite
{
public:
    using Composite::Composite;
    NodeStatus Tick(TimeData time) override;
    void SetCounts(int32_t failureCount, int32_t successCount)
    {
        m_failureCount = failureCount;
        m_successCount = successCount;
    }

private:
    int32_t m_failureCount = 1;
    int32_t m_successCount = 1;
};

// Runs its callable and succeeds, or answers the status its ticking callable returns.
class Action : public Node
{
public:
    Action(std::string name, std::function<void()> action) : Node(std::move(name)), m_action(std::move(action)) {}
    Action(std::string name, std::function<NodeStatus(TimeData)> action)
        : Node(std::move(name)), m_tick(std::move(action))
    {
    }
    NodeStatus Tick(TimeData time) override;

private:
    std::function<void()> m_action;
    std::function<NodeStatus(TimeData)> m_tick;
};

// Success or failure by its predicate.
class Condition : public Node
{
public:
    Condition(std::string name, std::function<bool()> predicate)
        : Node(std::move(name)), m_predicate(std::move(predicate))
    {
    }
    Condition(std::string name, std::function<bool(TimeData)> predicate)
        : Node(std::move(name)), m_timedPredicate(std::move(predicate))
    {
    }
    NodeStatus Tick(TimeData time) override;

protected:
    bool Holds(TimeData time) const;

private:
    std::function<bool()> m_predicate;
    std::function<bool(TimeData)> m_timedPredicate;
};

// Success while its predicate holds; running (never failure) while it does not.
class ConditionRun : public Condition
{
public:
    using Condition::Condition;
    NodeStatus Tick(TimeData time) override;
};

// Success when the root's state machine is in one of the states; failure otherwise or without one.
class CheckState : public Node
{
public:
    CheckState(std::string name, std::initializer_list<int32_t> states) : Node(std::move(name)), m_states(states) {}
    CheckState(std::string name, std::vector<int32_t> states) : Node(std::move(name)), m_states(std::move(states)) {}
    CheckState(std::string name, int32_t state) : Node(std::move(name)), m_states{state} {}
    NodeStatus Tick(TimeData time) override;

private:
    std::vector<int32_t> m_states;
};

// Sets the root's state machine to the state and succeeds; failure without one.
class SetState : public Node
{
public:
    SetState(std::string name, int32_t state) : Node(std::move(name)), m_state(state) {}
    NodeStatus Tick(TimeData time) override;

private:
    int32_t m_state = 0;
};

// Running until the wall clock reaches an end time drawn at Prepare: now + (base - spread / 2 +
// r x spread) seconds, r uniform in [0, 1); then success.
class Wait : public Node
{
public:
    Wait(std::string name, float base, float spread) : Node(std::move(name)), m_base(base), m_spread(spread) {}
    NodeStatus Tick(TimeData time) override;
    void Prepare() override;
    int64_t GetEndTime() const { return m_endTime; }

protected:
    void DrawEndTime();

private:
    float m_base = 0.0f;
    float m_spread = 0.0f;
    int64_t m_endTime = 0;
};

// A wait over a child (owned; may be null): success once the time has passed, else the child's
// status (running without a child). The spread is 5 % of the base.
class TimeOut : public Wait
{
public:
    TimeOut(std::string name, float base, NodePtr child);
    NodeStatus Tick(TimeData time) override;
    void Prepare() override;
    void Finish() override;
    void SetRoot(Root* root) override;

private:
    NodePtr m_child;
};

// Running until the frame times add up to base - spread / 2 + r x spread seconds (drawn at
// Prepare), then success.
class WaitDelta : public Node
{
public:
    WaitDelta(std::string name, float base, float spread) : Node(std::move(name)), m_base(base), m_spread(spread) {}
    NodeStatus Tick(TimeData time) override;
    void Prepare() override;
    float GetRemaining() const { return m_remaining; }

protected:
    float m_remaining = 0.0f;
    float m_base = 0.0f;
    float m_spread = 0.0f;
};

// A frame-time wait whose length its callable gives at each Prepare (0 without one).
class WaitDeltaFn : public WaitDelta
{
public:
    WaitDeltaFn(std::string name, std::function<float()> length)
        : WaitDelta(std::move(name), 0.0f, 0.0f), m_length(std::move(length))
    {
    }
    void Prepare() override;

private:
    std::function<float()> m_length;
};

// Walks a creature to a cell with its own path requests: Prepare asks the destination for the cell
// and requests a path (the request flags are its arrival flags); the path found becomes the
// creature's. Success on arrival or at the end of the path, failure when the search fails or the
// creature stopped elsewhere.
class AIGoto : public Node, public PathCalcContainer
{
public:
    // Movement states the node sets and reads (Activities.h).
    static constexpr int32_t kStateWalking = Activities::kStateWalking;
    static constexpr int32_t kStateClimbing = Activities::kStateClimbing;
    static constexpr int32_t kStatePathEnd = Activities::kStateArrived;
    static constexpr int32_t kStatePathEndAlt = Activities::kStatePathBroken;
    static constexpr int32_t kStatePlanning = Activities::kStateWaitingForPath;

    AIGoto(std::string name, AI* creature, Ref<PathMaker> maker, uint32_t requestFlags,
           std::function<vec2i()> destination);
    ~AIGoto() override;
    NodeStatus Tick(TimeData time) override;
    void Prepare() override;

    PathMaker* GetPathMaker() const { return m_maker.Get(); }

private:
    void OnPath(bool found, PathMaker& maker);

    AI* m_creature = nullptr;
    Ref<PathMaker> m_maker;
    uint32_t m_requestFlags = 0;
    std::function<vec2i()> m_destination;
    int32_t m_savedState = 0;
};
} // namespace Behaviour

// The behaviour-tree library: nodes built in code into a tree under a Root and ticked once a frame
// by their owner. Composites walk their children from the first on every tick; a child is
// started before each fresh run and finished when it stops running.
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

class Root;

// What every tick gets: the frame time in seconds and the tree's root twice (the Root writes
// itself into both before it ticks its child; the owner passes null). The node kinds read only
// the frame time.
struct TickContext
{
    float dt = 0.0f;
    Root* root = nullptr;
    Root* treeRoot = nullptr;
};

// The wall clock in milliseconds that the waits and time-outs read (the engine's total time, a
// steady clock without an engine); a program may set its own. Null restores the default.
using WallClock = int64_t (*)();
int64_t WallClockMs();
void SetWallClock(WallClock clock);
// A drawn wait of base - spread / 2 + r x spread seconds (r from Random::Float), its integer part
// in milliseconds; a value that is no number or beyond a year is held there.
int64_t DrawWaitMilliseconds(float base, float spread);

class Node
{
public:
    explicit Node(std::string name) : m_name(std::move(name)) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual NodeStatus Tick(TickContext time)
    {
        (void)time;
        return kSuccess;
    }
    // Clears the started flag and notes the wall-clock time; nothing when not started.
    virtual void Finish();
    virtual void Start() { m_started = true; }
    // Makes this node the child's parent and returns the child; a composite also keeps the child
    // (and owns it from then on); other kinds keep nothing. A child added after the tree was built
    // is given the root with SetRoot.
    virtual Node* AddChild(Node* child)
    {
        if (child)
            child->SetParent(this);
        return child;
    }
    virtual void SetRoot(Root* root) { m_root = root; }
    bool IsStarted() const { return m_started; }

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

    // The protocol composites use on a child: start it unless started, tick it, keep its
    // status and finish it unless it is running.
    static NodeStatus TickChild(Node& child, TickContext time);

private:
    std::string m_name;
    Node* m_parent = nullptr;
    Root* m_root = nullptr;
    bool m_started = false;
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
    Node* AddChild(Node* child) override;
    void SetRoot(Root* root) override;
    const std::vector<NodePtr>& GetChildren() const { return m_children; }

private:
    std::vector<NodePtr> m_children;
};

// Owns one child (may be null), which it ticks directly and starts and finishes with itself.
class Decorator : public Node
{
public:
    Decorator(std::string name, NodePtr child);
    NodeStatus Tick(TickContext time) override;
    void Finish() override;
    void Start() override;
    void SetRoot(Root* root) override;
    Node* GetChild() const { return m_child.get(); }

protected:
    // Ticks the child and keeps its status as the child's last status (the child is neither
    // started nor finished here); failure without a child.
    NodeStatus TickOwnChild(TickContext time);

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
    // Starts itself (and so the tree) on the first tick, then ticks the child directly with itself
    // in the context; failure without a child.
    NodeStatus Tick(TickContext time) override;
    IStateMachine* GetStateMachine() const { return m_stateMachine; }
    int32_t GetLastResult() const { return m_lastResult; }
    void SetLastResult(int32_t result) { m_lastResult = result; }
    // The tree's variables by name; a missing one is inserted empty.
    SimpleVariant& Variable(const std::string& name) { return m_variables[name]; }
    // Gives a variable its value directly (the builders' first values).
    void SetVariable(const std::string& name, const SimpleVariant& value) { m_variables[name] = value; }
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
    // Named "Sequence".
    Sequence(NodePtr first, NodePtr second);
    NodeStatus Tick(TickContext time) override;
};

// Every child every tick: success when the successes reach the success count (above 0), else
// failure when the failures reach the failure count (1 or more), else running.
class Parallel : public Composite
{
public:
    using Composite::Composite;
    Parallel(std::string name, std::vector<NodePtr> children, int32_t failureCount, int32_t successCount)
        : Composite(std::move(name), std::move(children)), m_failureCount(failureCount), m_successCount(successCount)
    {
    }
    NodeStatus Tick(TickContext time) override;
    void SetCounts(int32_t failureCount, int32_t successCount)
    {
        m_failureCount = failureCount;
        m_successCount = successCount;
    }

private:
    int32_t m_failureCount = 1;
    int32_t m_successCount = 1;
};

// Runs its callable and succeeds, or answers the status its ticking callable returns. One built
// without a callable is a programming error: its tick raises std::bad_function_call.
class Action : public Node
{
public:
    Action(std::string name, std::function<void()> action) : Node(std::move(name)), m_action(std::move(action)) {}
    Action(std::string name, std::function<NodeStatus(TickContext)> action)
        : Node(std::move(name)), m_tick(std::move(action))
    {
    }
    NodeStatus Tick(TickContext time) override;

private:
    std::function<void()> m_action;
    std::function<NodeStatus(TickContext)> m_tick;
};

// Success or failure by its predicate; without one its tick raises std::bad_function_call.
class Condition : public Node
{
public:
    Condition(std::string name, std::function<bool()> predicate)
        : Node(std::move(name)), m_predicate(std::move(predicate))
    {
    }
    Condition(std::string name, std::function<bool(TickContext)> predicate)
        : Node(std::move(name)), m_timedPredicate(std::move(predicate))
    {
    }
    NodeStatus Tick(TickContext time) override;

protected:
    bool Holds(TickContext time) const;

private:
    std::function<bool()> m_predicate;
    std::function<bool(TickContext)> m_timedPredicate;
};

// Success while its predicate holds; running (never failure) while it does not.
class ConditionRun : public Condition
{
public:
    using Condition::Condition;
    NodeStatus Tick(TickContext time) override;
};

// Success when the root's state machine is in one of the states; failure otherwise or without one.
class CheckState : public Node
{
public:
    // Named "CheckState".
    explicit CheckState(int32_t state) : Node("CheckState"), m_states{state} {}
    CheckState(std::string name, std::initializer_list<int32_t> states) : Node(std::move(name)), m_states(states) {}
    CheckState(std::string name, std::vector<int32_t> states) : Node(std::move(name)), m_states(std::move(states)) {}
    CheckState(std::string name, int32_t state) : Node(std::move(name)), m_states{state} {}
    NodeStatus Tick(TickContext time) override;

private:
    std::vector<int32_t> m_states;
};

// Sets the root's state machine to the state and succeeds; failure without one.
class SetState : public Node
{
public:
    // Named "SetState".
    explicit SetState(int32_t state) : Node("SetState"), m_state(state) {}
    SetState(std::string name, int32_t state) : Node(std::move(name)), m_state(state) {}
    NodeStatus Tick(TickContext time) override;

private:
    int32_t m_state = 0;
};

// Running until the wall clock reaches an end time drawn at Start: now + (base - spread / 2 +
// r x spread) seconds, r uniform in [0, 1); then success.
class Wait : public Node
{
public:
    Wait(std::string name, float base, float spread) : Node(std::move(name)), m_base(base), m_spread(spread) {}
    NodeStatus Tick(TickContext time) override;
    void Start() override;
    int64_t GetEndTime() const { return m_endTime; }

protected:
    void DrawEndTime();

private:
    float m_base = 0.0f;
    float m_spread = 0.0f;
    int64_t m_endTime = 0;
};

// A wait over a child (owned; may be null): success once the time has passed, else the child's
// status (running without a child). The spread is 5 % of the base. The root stays with the
// time-out: nodes below it have none and must not depend on it.
class TimeOut : public Wait
{
public:
    TimeOut(std::string name, float base, NodePtr child);
    // Named "TimeOut".
    TimeOut(float base, NodePtr child) : TimeOut("TimeOut", base, std::move(child)) {}
    NodeStatus Tick(TickContext time) override;
    void Start() override;
    void Finish() override;
    void SetRoot(Root* root) override;

private:
    NodePtr m_child;
};

// Running until the frame times add up to base - spread / 2 + r x spread seconds (drawn at
// Start), then success.
class WaitDelta : public Node
{
public:
    WaitDelta(std::string name, float base, float spread) : Node(std::move(name)), m_base(base), m_spread(spread) {}
    NodeStatus Tick(TickContext time) override;
    void Start() override;
    float GetRemaining() const { return m_remaining; }

protected:
    float m_remaining = 0.0f;
    float m_base = 0.0f;
    float m_spread = 0.0f;
};

// A frame-time wait whose length its callable gives at each Start (0 without one).
class WaitDeltaFn : public WaitDelta
{
public:
    WaitDeltaFn(std::string name, std::function<float()> length)
        : WaitDelta(std::move(name), 0.0f, 0.0f), m_length(std::move(length))
    {
    }
    void Start() override;

private:
    std::function<float()> m_length;
};

// Walks a creature to a cell with its own path requests: Start asks the destination for the cell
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
    NodeStatus Tick(TickContext time) override;
    void Start() override;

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

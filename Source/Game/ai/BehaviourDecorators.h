// The behaviour-tree decorators: inverting, forcing success, going on in a selector, remembering
// the child's result in the root, and a service that runs a callback at random intervals.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"

namespace Behaviour
{
// Success becomes failure and failure success; any other status is passed through; success
// without a child.
class Inverter : public Decorator
{
public:
    using Decorator::Decorator;
    // Named "Inverter".
    explicit Inverter(NodePtr child) : Decorator("Inverter", std::move(child)) {}
    NodeStatus Tick(TickContext time) override;
};

// Ticks the child when there is one; always success.
class Succes : public Decorator
{
public:
    using Decorator::Decorator;
    // Named "Succes".
    explicit Succes(NodePtr child) : Decorator("Succes", std::move(child)) {}
    NodeStatus Tick(TickContext time) override;
};

// Running while the child runs, else success (also without a child).
class SuccesRunning : public Decorator
{
public:
    using Decorator::Decorator;
    // Named "SuccesRunning".
    explicit SuccesRunning(NodePtr child) : Decorator("SuccesRunning", std::move(child)) {}
    NodeStatus Tick(TickContext time) override;
};

// Ticks the child, then answers so that the parent goes on: failure under a selector, success
// anywhere else.
class Continue : public Decorator
{
public:
    using Decorator::Decorator;
    // Named "Continue".
    explicit Continue(NodePtr child) : Decorator("Continue", std::move(child)) {}
    NodeStatus Tick(TickContext time) override;
};

// Stores the child's status as the root's last result; running stays running, else it answers
// like Continue. Without a child it stores and answers failure, whatever its parent.
class ResultMemory : public Decorator
{
public:
    using Decorator::Decorator;
    NodeStatus Tick(TickContext time) override;
};

// Calls its callback whenever the wall clock reaches the next time, then starts itself again
// (resetting its subtree and drawing the next time); ticks the child every time.
class Service : public Decorator
{
public:
    Service(std::string name, NodePtr child, std::function<void()> callback, float base, float spread)
        : Decorator(std::move(name), std::move(child)), m_callback(std::move(callback)), m_base(base), m_spread(spread)
    {
    }
    NodeStatus Tick(TickContext time) override;
    void Start() override;
    int64_t GetNextTime() const { return m_next; }

private:
    std::function<void()> m_callback;
    float m_base = 0.0f;
    float m_spread = 0.0f;
    int64_t m_next = 0;
};
} // namespace Behaviour

// The behaviour-tree composites beyond the sequence and the parallel: the selector, the sequence
// that resumes where it stopped, and the weighted switch over its cases.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"

namespace Behaviour
{
// Children in order: running or success stops the walk with that status; all failed: failure.
class Selector : public Composite
{
public:
    using Composite::Composite;
    // Named "Selector".
    Selector(NodePtr first, NodePtr second);
    NodeStatus Tick(TickContext time) override;
};

// A sequence that starts at the child that was running at its last tick; Start begins it anew.
class MemSequence : public Composite
{
public:
    using Composite::Composite;
    NodeStatus Tick(TickContext time) override;
    void Start() override;
    size_t GetResumeIndex() const { return m_resume; }

private:
    size_t m_resume = 0;
};

// One case of a weighted switch: its child, its weight and an optional condition (not owned) that
// must succeed for the case to be drawn.
class Case : public Decorator
{
public:
    Case(std::string name, NodePtr child, float weight) : Decorator(std::move(name), std::move(child)), m_weight(weight)
    {
    }
    // Named "Case".
    Case(float weight, NodePtr child) : Case("Case", std::move(child), weight) {}
    float GetWeight() const { return m_weight; }
    Node* GetCondition() const { return m_condition; }
    void SetCondition(Node* condition) { m_condition = condition; }

private:
    float m_weight = 0.0f;
    Node* m_condition = nullptr;
};

// Draws one case per tick by weight among those whose condition holds (no memory of the previous
// draw) and ticks it; failure when no case has a positive weight. The list of offered cases keeps
// its room between ticks, so a steady tree allocates nothing here.
class WeightSwitch : public Composite
{
public:
    using Composite::Composite;
    NodeStatus Tick(TickContext time) override;
    // The case drawn at the last tick, or null.
    Node* GetChosen() const { return m_chosen; }

private:
    Node* m_chosen = nullptr;
    std::vector<std::pair<float, Node*>> m_kept;
};
} // namespace Behaviour

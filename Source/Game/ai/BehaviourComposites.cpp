// The selector, the resuming sequence and the weighted switch.
#include "Source/Game/ai/BehaviourComposites.h"

#include "core/Random.h"

#include <utility>
#include <vector>

namespace Behaviour
{
// Runs child lists through TickChild, which starts a child when needed and finishes it once it no
// longer runs. The selector walks from its first child at every tick and the switch draws anew,
// while the resuming sequence carries its position from one tick to the next. Null children are
// skipped in all three.
Selector::Selector(NodePtr first, NodePtr second) : Composite("Selector", {})
{
    AddChild(first.release());
    AddChild(second.release());
}

NodeStatus Selector::Tick(TickContext time)
{
    for (const NodePtr& child : GetChildren())
    {
        if (!child)
            continue;
        const NodeStatus status = TickChild(*child, time);
        if (status != kFailure)
            return status;
    }
    return kFailure;
}

void MemSequence::Start()
{
    Composite::Start();
    m_resume = 0;
}

NodeStatus MemSequence::Tick(TickContext time)
{
    const std::vector<NodePtr>& children = GetChildren();
    for (size_t i = m_resume; i < children.size(); ++i)
    {
        if (!children[i])
            continue;
        const NodeStatus status = TickChild(*children[i], time);
        // With the second of three children running, the index becomes 1 and the next tick skips
        // the first. Other results leave the index alone; Start sets it back to 0.
        if (status == kRunning)
            m_resume = i;
        if (status != kSuccess)
            return status;
    }
    return kSuccess;
}

NodeStatus WeightSwitch::Tick(TickContext time)
{
    m_chosen = nullptr;
    std::vector<std::pair<float, Node*>>& kept = m_kept;
    kept.clear();
    float sum = 0.0f;
    for (const NodePtr& child : GetChildren())
    {
        auto* option = dynamic_cast<Case*>(child.get());
        if (!option)
            continue;
        // The condition is ticked directly, without Start or Finish, and a running condition
        // counts as not holding.
        if (Node* condition = option->GetCondition(); condition && condition->Tick(time) != kSuccess)
            continue;
        kept.emplace_back(option->GetWeight(), option);
        sum += option->GetWeight();
    }
    // Written as a negation so that a sum that is not a number fails too, before the division.
    if (!(sum > 0.0f))
        return kFailure;
    // Weights 3 and 1 become 0.75 and 0.25; sorted, an r of 0.2 draws the lighter case and 0.5 the
    // heavier.
    for (auto& pair : kept)
        pair.first /= sum;
    // Smallest first, equal weights in child order (an insertion sort: the lists are a few cases).
    for (size_t i = 1; i < kept.size(); ++i)
        for (size_t j = i; j > 0 && kept[j].first < kept[j - 1].first; --j)
            std::swap(kept[j], kept[j - 1]);
    const float r = Random::Float();
    float running = 0.0f;
    for (const auto& [weight, node] : kept)
    {
        running += weight;
        if (running > 0.0f && r < running)
        {
            m_chosen = node;
            break;
        }
    }
    // Rounding can leave the running sum just under 1, so a high r may match nothing; the heaviest
    // case is then taken.
    if (!m_chosen)
    {
        float best = 0.0f;
        for (const auto& [weight, node] : kept)
            if (weight > best)
            {
                best = weight;
                m_chosen = node;
            }
    }
    return m_chosen ? TickChild(*m_chosen, time) : kFailure;
}
} // namespace Behaviour

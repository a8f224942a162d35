// The variable nodes of the behaviour trees.
#include "Source/Game/ai/BehaviourVariables.h"

namespace Behaviour
{
// Checks and changes the root's variables as leaf nodes: each one finishes within a single tick,
// answering success or failure and never running. All of them read the root first and fail without
// one. Both comparing nodes pass their operands through Compare, where an operator outside the
// enum gives false and so a failed node.
bool Compare(const SimpleVariant& a, int32_t op, const SimpleVariant& b)
{
    switch (op)
    {
    case kEqual: return a == b;
    case kLess: return a < b;
    case kGreater: return a > b;
    case kLessOrEqual: return a <= b;
    case kGreaterOrEqual: return a >= b;
    default: return false;
    }
}

NodeStatus CheckVariable::Tick(TickContext time)
{
    (void)time;
    if (!GetRoot())
        return kFailure;
    const SimpleVariant& value = GetRoot()->Variable(m_variable);
    // A given predicate wins; the operator and reference then still hold their defaults and are
    // not read.
    if (m_predicate)
        return m_predicate(value) ? kSuccess : kFailure;
    return Compare(value, m_op, m_reference) ? kSuccess : kFailure;
}

NodeStatus CheckVariables::Tick(TickContext time)
{
    (void)time;
    if (!GetRoot())
        return kFailure;
    // Either lookup inserts a missing name, so two missing variables are compared as two empty
    // values.
    const SimpleVariant first = GetRoot()->Variable(m_first);
    const SimpleVariant& second = GetRoot()->Variable(m_second);
    return Compare(first, m_op, second) ? kSuccess : kFailure;
}

NodeStatus SetVariable::Tick(TickContext time)
{
    (void)time;
    if (!GetRoot())
        return kFailure;
    GetRoot()->Variable(m_variable) = m_value;
    return kSuccess;
}

NodeStatus SetVariableFn::Tick(TickContext time)
{
    (void)time;
    if (!GetRoot())
        return kFailure;
    // Without a callable the variable is not even created, yet the node succeeds.
    if (m_value)
        GetRoot()->Variable(m_variable) = m_value();
    return kSuccess;
}

NodeStatus ResultCondition::Tick(TickContext time)
{
    (void)time;
    // The last result starts at 0, which is no NodeStatus, so neither success nor failure matches
    // until one is set.
    return GetRoot() && GetRoot()->GetLastResult() == m_expected ? kSuccess : kFailure;
}
} // namespace Behaviour

// The behaviour-tree nodes over the root's variables and its remembered result.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"

namespace Behaviour
{
// Operators of the variable checks; any other value never holds.
enum CompareOp : int32_t
{
    kEqual = 1,
    kLess = 2,
    kGreater = 3,
    kLessOrEqual = 4,
    kGreaterOrEqual = 5,
};

// Whether a op b holds; values of different tags never compare.
bool Compare(const SimpleVariant& a, int32_t op, const SimpleVariant& b);

// Success when the variable (made empty when missing) compares with the reference by the operator,
// or satisfies the predicate when one is given; failure without a root.
class CheckVariable : public Node
{
public:
    CheckVariable(std::string name, std::string variable, SimpleVariant reference, int32_t op)
        : Node(std::move(name)), m_variable(std::move(variable)), m_reference(std::move(reference)), m_op(op)
    {
    }
    CheckVariable(std::string name, std::string variable, std::function<bool(const SimpleVariant&)> predicate)
        : Node(std::move(name)), m_variable(std::move(variable)), m_predicate(std::move(predicate))
    {
    }
    // Named "CheckVariable".
    CheckVariable(std::string variable, SimpleVariant reference, int32_t op)
        : CheckVariable("CheckVariable", std::move(variable), std::move(reference), op)
    {
    }
    CheckVariable(std::string variable, std::function<bool(const SimpleVariant&)> predicate)
        : CheckVariable("CheckVariable", std::move(variable), std::move(predicate))
    {
    }
    NodeStatus Tick(TickContext time) override;

private:
    std::string m_variable;
    SimpleVariant m_reference;
    int32_t m_op = kEqual;
    std::function<bool(const SimpleVariant&)> m_predicate;
};

// Compares the first variable with the second by the operator; failure without a root.
class CheckVariables : public Node
{
public:
    CheckVariables(std::string name, std::string first, std::string second, int32_t op)
        : Node(std::move(name)), m_first(std::move(first)), m_second(std::move(second)), m_op(op)
    {
    }
    // Named "CheckVariables".
    CheckVariables(std::string first, std::string second, int32_t op)
        : CheckVariables("CheckVariables", std::move(first), std::move(second), op)
    {
    }
    NodeStatus Tick(TickContext time) override;

private:
    std::string m_first;
    std::string m_second;
    int32_t m_op = kEqual;
};

// The variable takes the value; success, failure without a root.
class SetVariable : public Node
{
public:
    SetVariable(std::string name, std::string variable, SimpleVariant value)
        : Node(std::move(name)), m_variable(std::move(variable)), m_value(std::move(value))
    {
    }
    // Named "SetVariable".
    SetVariable(std::string variable, SimpleVariant value)
        : SetVariable("SetVariable", std::move(variable), std::move(value))
    {
    }
    NodeStatus Tick(TickContext time) override;

private:
    std::string m_variable;
    SimpleVariant m_value;
};

// The variable takes the callable's value (nothing without one); success, failure without a root.
class SetVariableFn : public Node
{
public:
    SetVariableFn(std::string name, std::string variable, std::function<SimpleVariant()> value)
        : Node(std::move(name)), m_variable(std::move(variable)), m_value(std::move(value))
    {
    }
    // Named "SetVariable".
    SetVariableFn(std::string variable, std::function<SimpleVariant()> value)
        : SetVariableFn("SetVariable", std::move(variable), std::move(value))
    {
    }
    NodeStatus Tick(TickContext time) override;

private:
    std::string m_variable;
    std::function<SimpleVariant()> m_value;
};

// Success when the root's last result is the expected status.
class ResultCondition : public Node
{
public:
    ResultCondition(std::string name, int32_t expected) : Node(std::move(name)), m_expected(expected) {}
    NodeStatus Tick(TickContext time) override;

private:
    int32_t m_expected = kSuccess;
};
} // namespace Behaviour

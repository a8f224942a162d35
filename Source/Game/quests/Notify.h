// Notifications that call a member function of a target object after a delay, and the variant
// that carries a list which equal notifications pool.
#pragma once

#include "Source/Game/quests/INotify.h"
#include "core/ReferenceCount.h"

#include <typeinfo>
#include <vector>

// Fires by calling the member function on the target; nothing when either is null. Two are equal
// when they are of the same class with the same function and the same target.
template <class T>
class Notify : public INotify
{
public:
    using Function = void (T::*)();

    Notify(T* target, Function function, float delay) : INotify(delay), m_target(target), m_function(function) {}

    void Fire() override
    {
        if (m_target && m_function)
            (m_target.Get()->*m_function)();
    }
    bool Equals(const INotify& other) const override
    {
        if (typeid(other) != typeid(*this))
            return false;
        const auto& o = static_cast<const Notify&>(other);
        return o.m_function == m_function && o.m_target.Get() == m_target.Get();
    }
    T* GetTarget() const { return m_target.Get(); }

private:
    Ref<T> m_target;
    Function m_function;
};

// A notification whose function takes a list of values; an equal notification that arrives while
// this one waits gives its values to this one's list.
template <class T, class V>
class NotifyData : public INotify
{
public:
    using Function = void (T::*)(const std::vector<V>&);

    NotifyData(T* target, Function function, std::vector<V> values, float delay)
        : INotify(delay), m_target(target), m_function(function), m_values(std::move(values))
    {
    }

    void Fire() override
    {
        if (m_target && m_function)
            (m_target.Get()->*m_function)(m_values);
    }
    bool Equals(const INotify& other) const override
    {
        if (typeid(other) != typeid(*this))
            return false;
        const auto& o = static_cast<const NotifyData&>(other);
        return o.m_function == m_function && o.m_target.Get() == m_target.Get();
    }
    // Any notification of this class gives its values; the queue merges only equal ones.
    bool Merge(INotify& other) override
    {
        if (typeid(other) != typeid(*this))
            return false;
        const auto& o = static_cast<const NotifyData&>(other);
        m_values.insert(m_values.end(), o.m_values.begin(), o.m_values.end());
        return true;
    }
    const std::vector<V>& GetValues() const { return m_values; }

private:
    Ref<T> m_target;
    Function m_function;
    std::vector<V> m_values;
};

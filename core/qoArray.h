// Index-returning dynamic array and the name-indexed array built on it.
#pragma once

#include "core/HashString.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

template <class T>
class qoArray : public std::vector<T>
{
public:
    using Base = std::vector<T>;
    using Base::Base;

    qoArray() = default;
    qoArray(const qoArray&) = default;
    qoArray(qoArray&&) noexcept = default;
    qoArray& operator=(const qoArray&) = default;
    qoArray& operator=(qoArray&&) noexcept = default;
    // Elements are released in order, first to last (clear destroys front to back).
    ~qoArray() { Base::clear(); }

    // Appends value and returns its index (the size before the call).
    int32_t Add(const T& value)
    {
        Base::push_back(value);
        return static_cast<int32_t>(Base::size() - 1);
    }
    // Returns -1 and adds nothing when an equal element is present.
    int32_t AddUnique(const T& value)
    {
        for (const T& e : *this)
            if (e == value)
                return -1;
        return Add(value);
    }
    void AddRange(const std::vector<T>& other) { Base::insert(Base::end(), other.begin(), other.end()); }
};

// Removes the first element equal to value, keeping the order of the others; true when one was
// removed.
template <class T, class A, class U>
bool EraseFirst(std::vector<T, A>& v, const U& value)
{
    auto it = std::find(v.begin(), v.end(), value);
    if (it == v.end())
        return false;
    v.erase(it);
    return true;
}

template <class V>
bool IsValidPtrIndex(const V& v, int index)
{
    return index >= 0 && static_cast<size_t>(index) < v.size();
}

// Values in creation order, found by hashed name; a name met for the first time gets a new
// zero-valued slot. A returned reference is valid until the next slot is appended.
template <class T>
class NameIndexedArray
{
public:
    T& operator[](const HashString& name)
    {
        auto it = m_index.find(name);
        if (it != m_index.end() && it->second >= 0)
            return m_slots[static_cast<size_t>(it->second)];
        int32_t slot = m_slots.Add(T{});
        m_index[name] = slot;
        return m_slots[static_cast<size_t>(slot)];
    }
    // Null when the name has no slot.
    T* Find(const HashString& name)
    {
        auto it = m_index.find(name);
        return (it != m_index.end() && it->second >= 0) ? &m_slots[static_cast<size_t>(it->second)] : nullptr;
    }
    const T* Find(const HashString& name) const { return const_cast<NameIndexedArray*>(this)->Find(name); }

    size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }
    auto begin() { return m_slots.begin(); }
    auto end() { return m_slots.end(); }
    auto begin() const { return m_slots.begin(); }
    auto end() const { return m_slots.end(); }
    qoArray<T>& Slots() { return m_slots; }
    const qoArray<T>& Slots() const { return m_slots; }
    void Clear()
    {
        m_slots.clear();
        m_index.clear();
    }

private:
    qoArray<T> m_slots;
    std::map<HashString, int32_t> m_index;
};

// The integer-keyed form: new slots are copies of a default slot value.
template <class T>
class IntIndexedArray
{
public:
    explicit IntIndexedArray(T defaultValue = T{}) : m_default(std::move(defaultValue)) {}

    T& FindSlot(int32_t key)
    {
        auto it = m_index.find(key);
        if (it != m_index.end() && it->second >= 0)
            return m_slots[static_cast<size_t>(it->second)];
        int32_t slot = m_slots.Add(m_default);
        m_index[key] = slot;
        return m_slots[static_cast<size_t>(slot)];
    }
    size_t size() const { return m_slots.size(); }
    auto begin() { return m_slots.begin(); }
    auto end() { return m_slots.end(); }

private:
    T m_default;
    qoArray<T> m_slots;
    std::map<int32_t, int32_t> m_index;
};

template <class T>
class NamedIndex : public NameIndexedArray<T>
{
public:
    explicit NamedIndex(String name) : m_name(std::move(name)) {}
    const String& Name() const { return m_name; }

private:
    String m_name;
};

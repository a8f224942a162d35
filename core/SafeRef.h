// Safe references: non-owning links that their target clears when it is destroyed.
#pragma once

#include <vector>

class ISafeRef
{
public:
    virtual ~ISafeRef() = default;
    // Called by the target while it is destroyed.
    virtual void Reset() = 0;
};

// Base of every object that safe references may point at.
class SafeRefContainer
{
public:
    SafeRefContainer() = default;
    // A copy is a different object: nobody points at it yet.
    SafeRefContainer(const SafeRefContainer&) {}
    SafeRefContainer& operator=(const SafeRefContainer&) { return *this; }
    virtual ~SafeRefContainer();

    void AddRef(ISafeRef* ref) { m_refs.push_back(ref); }
    // Makes room for this many references, so that the first ones made later (a drawer's in a
    // frame) allocate nothing.
    void ReserveRefs(size_t count) { m_refs.reserve(count); }
    void RemoveRef(ISafeRef* ref);
    const std::vector<ISafeRef*>& GetRefs() const { return m_refs; }

private:
    std::vector<ISafeRef*> m_refs;
};

template <class T>
class SafeRef final : public ISafeRef
{
public:
    explicit SafeRef(T* target = nullptr) : m_target(target)
    {
        if (m_target)
            static_cast<SafeRefContainer*>(m_target)->AddRef(this);
    }
    SafeRef(const SafeRef&) = delete;
    SafeRef& operator=(const SafeRef&) = delete;
    ~SafeRef() override
    {
        if (m_target)
            static_cast<SafeRefContainer*>(m_target)->RemoveRef(this);
    }

    void Reset() override { m_target = nullptr; }
    // Points the reference at another target (null: none), moving its registration.
    void Set(T* target)
    {
        if (target == m_target)
            return;
        if (m_target)
            static_cast<SafeRefContainer*>(m_target)->RemoveRef(this);
        m_target = target;
        if (m_target)
            static_cast<SafeRefContainer*>(m_target)->AddRef(this);
    }
    T* Get() const { return m_target; }
    T* operator->() const { return m_target; }
    explicit operator bool() const { return m_target != nullptr; }

private:
    T* m_target;
};

// Intrusive reference counting: the count base, the owning handle Ref<T> and SharedRef<T>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Base of every object that owns itself through a count. The count starts at 0; the object is
// deleted through its virtual destructor when a release takes the count from 1 to 0. An object
// that was never given to a handle is deleted by its creator.
class ReferenceCount
{
public:
    ReferenceCount() = default;
    // A copy of an object is a new object: it starts without owners.
    ReferenceCount(const ReferenceCount&) {}
    ReferenceCount& operator=(const ReferenceCount&) { return *this; }
    virtual ~ReferenceCount() = default;

    void AddRef() { ++m_count; }
    // Subtracts one and deletes the object when that leaves no owner.
    void Release()
    {
        if (--m_count == 0)
            delete this;
    }
    // Subtracts one without deleting; returns the new count (for owners that delete by hand).
    int32_t DropRef() { return --m_count; }
    int32_t GetRefCount() const { return m_count; }

private:
    int32_t m_count = 0;
};

// One-pointer owning handle over a ReferenceCount object. Works the same whether T reaches its
// count base directly or virtually: the conversion to ReferenceCount* finds it either way.
template <class T>
class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : m_ptr(p) { Acquire(p); }
    Ref(const Ref& o) : m_ptr(o.m_ptr) { Acquire(m_ptr); }
    template <class U>
    Ref(const Ref<U>& o) : m_ptr(o.Get())
    {
        Acquire(m_ptr);
    }
    Ref(Ref&& o) noexcept : m_ptr(std::exchange(o.m_ptr, nullptr)) {}
    ~Ref() { Release(); }

    Ref& operator=(const Ref& o)
    {
        Assign(o.m_ptr);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept
    {
        if (this != &o)
        {
            T* old = std::exchange(m_ptr, std::exchange(o.m_ptr, nullptr));
            ReleasePtr(old);
        }
        return *this;
    }
    Ref& operator=(T* p)
    {
        Assign(p);
        return *this;
    }

    // Counts the new object before releasing the old one, so that assigning from a handle the
    // old object owns stays safe.
    void Assign(T* p)
    {
        if (p == m_ptr)
            return;
        Acquire(p);
        T* old = m_ptr;
        m_ptr = p;
        ReleasePtr(old);
    }
    void AssignVirtualBase(T* p) { Assign(p); }

    void Release()
    {
        T* old = std::exchange(m_ptr, nullptr);
        ReleasePtr(old);
    }
    void ReleaseVirtualBase() { Release(); }
    void Reset() { Release(); }

    T* Get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool IsNull() const { return m_ptr == nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.m_ptr == b.m_ptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.m_ptr == b; }

    // Releases every handle of [first, last) in order.
    template <class It>
    static void ReleaseRange(It first, It last)
    {
        for (; first != last; ++first)
            first->Release();
    }

private:
    static void Acquire(T* p)
    {
        if (p)
            static_cast<ReferenceCount*>(p)->AddRef();
    }
    static void ReleasePtr(T* p)
    {
        if (p)
            static_cast<ReferenceCount*>(p)->Release();
    }

    T* m_ptr = nullptr;
};

namespace RefVector
{
// Removes the handle at index; the later handles move down one place each, order kept.
template <class T>
void EraseAt(std::vector<Ref<T>>& v, size_t index)
{
    if (index < v.size())
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(index));
}
} // namespace RefVector

// Two-pointer handle that counts the owners of an object without a count of its own.
template <class T>
class SharedRef
{
public:
    SharedRef() = default;
    explicit SharedRef(T* object) : m_object(object), m_counter(new ReferenceCount) { m_counter->AddRef(); }
    SharedRef(const SharedRef& o) : m_object(o.m_object), m_counter(o.m_counter)
    {
        if (m_counter)
            m_counter->AddRef();
    }
    ~SharedRef() { Release(); }

    SharedRef& operator=(const SharedRef& o)
    {
        if (this == &o)
            return *this;
        if (o.m_counter)
            o.m_counter->AddRef();
        Release();
        m_object = o.m_object;
        m_counter = o.m_counter;
        return *this;
    }

    // At the last owner the object goes first, then the counter.
    void Release()
    {
        ReferenceCount* counter = std::exchange(m_counter, nullptr);
        T* object = std::exchange(m_object, nullptr);
        if (counter && counter->DropRef() == 0)
        {
            delete object;
            delete counter;
        }
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    int32_t UseCount() const { return m_counter ? m_counter->GetRefCount() : 0; }

private:
    T* m_object = nullptr;
    ReferenceCount* m_counter = nullptr;
};

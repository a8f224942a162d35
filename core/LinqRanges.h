// The kinds of query range: container, array, select, where, order-by, group-by, distinct,
// concat, skip and reverse.
#pragma once

#include "core/LinqRange.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Linq::Implemenatation
{
template <class T>
using SourcePtr = std::unique_ptr<Range<T>>;

[[noreturn]] inline void ThrowEmpty() { throw InvalidOperationException(); }

// Iterates a standard container from its first element. The container must outlive the range
// and must not change while the range is in use.
template <class Container>
class ContainerRange final : public Range<std::remove_reference_t<decltype(*std::begin(std::declval<Container&>()))>>
{
public:
    using Element = std::remove_reference_t<decltype(*std::begin(std::declval<Container&>()))>;
    using Iterator = decltype(std::begin(std::declval<Container&>()));

    explicit ContainerRange(Container& container)
        : m_container(&container), m_end(std::end(container)), m_current(std::begin(container))
    {
    }

    bool Empty() override { return m_current == m_end; }
    Element* PopFront() override
    {
        if (Empty())
            ThrowEmpty();
        Element* e = std::addressof(*m_current);
        ++m_current;
        return e;
    }
    Element* Front() override
    {
        if (Empty())
            ThrowEmpty();
        return std::addressof(*m_current);
    }
    void Reset() override
    {
        m_current = std::begin(*m_container);
        m_end = std::end(*m_container);
    }
    Range<Element>* Clone() const override { return new ContainerRange(*m_container); }

private:
    Container* m_container;
    Iterator m_end;
    Iterator m_current;
};

// Iterates a plain array [begin, end).
template <class T>
class ArrayRange final : public Range<T>
{
public:
    ArrayRange(T* begin, T* end) : m_begin(begin), m_end(end), m_current(begin) {}

    bool Empty() override { return m_current == m_end; }
    T* PopFront() override
    {
        if (Empty())
            ThrowEmpty();
        return m_current++;
    }
    T* Front() override
    {
        if (Empty())
            ThrowEmpty();
        return m_current;
    }
    void Reset() override { m_current = m_begin; }
    Range<T>* Clone() const override { return new ArrayRange(m_begin, m_end); }

private:
    T* m_begin;
    T* m_end;
    T* m_current;
};

// Base of the ranges that build a vector of results at first use and then iterate it.
template <class T, class Stored = std::remove_cv_t<T>>
class BufferedRange : public Range<T>
{
public:
    bool Empty() override
    {
        Build();
        return m_position >= m_items.size();
    }
    T* PopFront() override
    {
        if (Empty())
            ThrowEmpty();
        return &m_items[m_position++];
    }
    T* Front() override
    {
        if (Empty())
            ThrowEmpty();
        return &m_items[m_position];
    }
    // The results are dropped and built again at the next use.
    void Reset() override
    {
        ResetSource();
        m_items.clear();
        m_position = 0;
        m_built = false;
    }

protected:
    virtual void Fill(std::vector<Stored>& items) = 0;
    virtual void ResetSource() = 0;

private:
    void Build()
    {
        if (m_built)
            return;
        m_built = true;
        Fill(m_items);
    }

    std::vector<Stored> m_items;
    size_t m_position = 0;
    bool m_built = false;
};

// Runs the selector on every element left in the source, at first use.
template <class T, class U, class Selector>
class SelectRange final : public BufferedRange<U>
{
public:
    SelectRange(Range<T>* source, Selector selector) : m_source(source), m_selector(std::move(selector)) {}

    Range<U>* Clone() const override { return new SelectRange(m_source->Clone(), m_selector); }

private:
    void Fill(std::vector<U>& items) override
    {
        while (!m_source->Empty())
            items.push_back(m_selector(*m_source->PopFront()));
    }
    void ResetSource() override { m_source->Reset(); }

    SourcePtr<T> m_source;
    Selector m_selector;
};

// Yields the source's elements that satisfy the predicate, without copying them.
template <class T, class Predicate>
class WhereRange final : public Range<T>
{
public:
    WhereRange(Range<T>* source, Predicate predicate) : m_source(source), m_predicate(std::move(predicate)) {}

    bool Empty() override
    {
        Position();
        return m_source->Empty();
    }
    T* Front() override
    {
        Position();
        return m_source->Front();
    }
    T* PopFront() override
    {
        Position();
        T* e = m_source->PopFront();
        SkipRejected();
        return e;
    }
    void Reset() override
    {
        m_source->Reset();
        m_positioned = false;
    }
    Range<T>* Clone() const override { return new WhereRange(m_source->Clone(), m_predicate); }

private:
    void Position()
    {
        if (m_positioned)
            return;
        m_positioned = true;
        SkipRejected();
    }
    void SkipRejected()
    {
        while (!m_source->Empty() && !m_predicate(*m_source->Front()))
            m_source->PopFront();
    }

    SourcePtr<T> m_source;
    Predicate m_predicate;
    bool m_positioned = false;
};

// Compares two elements by one key: negative, zero or positive, direction already applied.
template <class T>
using KeyComparer = std::function<int(const std::remove_cv_t<T>&, const std::remove_cv_t<T>&)>;

template <class T, class KeySelector>
KeyComparer<T> MakeKeyComparer(KeySelector key, bool descending)
{
    return [key = std::move(key), descending](const std::remove_cv_t<T>& a, const std::remove_cv_t<T>& b) {
        const auto ka = key(a);
        const auto kb = key(b);
        int r = ka < kb ? -1 : (kb < ka ? 1 : 0);
        return descending ? -r : r;
    };
}

// Collects the source and sorts it (not stably) by one or more keys, at first use.
template <class T>
class OrderByRange final : public BufferedRange<T>
{
public:
    OrderByRange(Range<T>* source, KeyComparer<T> first) : m_source(source) { m_keys.push_back(std::move(first)); }

    void AddKey(KeyComparer<T> key) { m_keys.push_back(std::move(key)); }

    Range<T>* Clone() const override
    {
        auto* clone = new OrderByRange(m_source->Clone(), m_keys.front());
        for (size_t i = 1; i < m_keys.size(); ++i)
            clone->AddKey(m_keys[i]);
        return clone;
    }

private:
    void Fill(std::vector<std::remove_cv_t<T>>& items) override
    {
        while (!m_source->Empty())
            items.push_back(*m_source->PopFront());
        std::sort(items.begin(), items.end(), [this](const auto& a, const auto& b) {
            for (const auto& key : m_keys)
                if (int r = key(a, b); r != 0)
                    return r < 0;
            return false;
        });
    }
    void ResetSource() override { m_source->Reset(); }

    SourcePtr<T> m_source;
    std::vector<KeyComparer<T>> m_keys;
};

// Collects the source into groups by key at first use, then yields one (key, elements) pair per
// group in ascending key order; inside a group the elements keep their source order.
template <class T, class K, class E, class KeySelector, class ElementSelector>
class GroupByRange final : public Range<std::pair<const K, std::vector<E>>>
{
public:
    using Group = std::pair<const K, std::vector<E>>;

    GroupByRange(Range<T>* source, KeySelector key, ElementSelector element)
        : m_source(source), m_key(std::move(key)), m_element(std::move(element))
    {
    }

    bool Empty() override
    {
        Build();
        return m_current == m_groups.end();
    }
    Group* PopFront() override
    {
        if (Empty())
            ThrowEmpty();
        return &*m_current++;
    }
    Group* Front() override
    {
        if (Empty())
            ThrowEmpty();
        return &*m_current;
    }
    void Reset() override
    {
        m_source->Reset();
        m_groups.clear();
        m_current = m_groups.end();
        m_built = false;
    }
    Range<Group>* Clone() const override { return new GroupByRange(m_source->Clone(), m_key, m_element); }

private:
    void Build()
    {
        if (m_built)
            return;
        m_built = true;
        while (!m_source->Empty())
        {
            const auto& e = *m_source->PopFront();
            m_groups[m_key(e)].push_back(m_element(e));
        }
        m_current = m_groups.begin();
    }

    SourcePtr<T> m_source;
    KeySelector m_key;
    ElementSelector m_element;
    std::map<K, std::vector<E>> m_groups;
    typename std::map<K, std::vector<E>>::iterator m_current = m_groups.end();
    bool m_built = false;
};

// Drops the elements that follow an element with the same key; only neighbours are compared,
// so the source must be ordered by that key.
template <class T, class KeySelector>
class DistinctRange final : public Range<T>
{
public:
    DistinctRange(Range<T>* source, KeySelector key) : m_source(source), m_key(std::move(key)) {}

    bool Empty() override { return m_source->Empty(); }
    T* Front() override { return m_source->Front(); }
    T* PopFront() override
    {
        T* e = m_source->PopFront();
        const auto key = m_key(*e);
        while (!m_source->Empty() && m_key(*m_source->Front()) == key)
            m_source->PopFront();
        return e;
    }
    void Reset() override { m_source->Reset(); }
    Range<T>* Clone() const override { return new DistinctRange(m_source->Clone(), m_key); }

private:
    SourcePtr<T> m_source;
    KeySelector m_key;
};

// The first source's elements, then the second's.
template <class T>
class ConcatRange final : public Range<T>
{
public:
    ConcatRange(Range<T>* first, Range<T>* second) : m_first(first), m_second(second) {}

    bool Empty() override
    {
        if (m_inFirst && m_first->Empty())
            m_inFirst = false;
        return m_inFirst ? false : m_second->Empty();
    }
    T* Front() override
    {
        Empty();
        return m_inFirst ? m_first->Front() : m_second->Front();
    }
    T* PopFront() override
    {
        Empty();
        return m_inFirst ? m_first->PopFront() : m_second->PopFront();
    }
    void Reset() override
    {
        m_first->Reset();
        m_second->Reset();
        m_inFirst = true;
    }
    Range<T>* Clone() const override { return new ConcatRange(m_first->Clone(), m_second->Clone()); }

private:
    SourcePtr<T> m_first;
    SourcePtr<T> m_second;
    bool m_inFirst = true;
};

// Drops up to n elements of the source at first use, then behaves as the source.
template <class T>
class SkipRange final : public Range<T>
{
public:
    SkipRange(Range<T>* source, size_t count) : m_source(source), m_count(count) {}

    bool Empty() override
    {
        Skip();
        return m_source->Empty();
    }
    T* Front() override
    {
        Skip();
        return m_source->Front();
    }
    T* PopFront() override
    {
        Skip();
        return m_source->PopFront();
    }
    void Reset() override
    {
        m_source->Reset();
        m_skipped = false;
    }
    Range<T>* Clone() const override { return new SkipRange(m_source->Clone(), m_count); }

private:
    void Skip()
    {
        if (m_skipped)
            return;
        m_skipped = true;
        for (size_t i = 0; i < m_count && !m_source->Empty(); ++i)
            m_source->PopFront();
    }

    SourcePtr<T> m_source;
    size_t m_count;
    bool m_skipped = false;
};

// Collects the source at first use and yields it from last to first.
template <class T>
class ReverseRange final : public BufferedRange<T>
{
public:
    explicit ReverseRange(Range<T>* source) : m_source(source) {}

    Range<T>* Clone() const override { return new ReverseRange(m_source->Clone()); }

private:
    void Fill(std::vector<std::remove_cv_t<T>>& items) override
    {
        while (!m_source->Empty())
            items.push_back(*m_source->PopFront());
        std::reverse(items.begin(), items.end());
    }
    void ResetSource() override { m_source->Reset(); }

    SourcePtr<T> m_source;
};
} // namespace Linq::Implemenatation

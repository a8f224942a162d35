// Query objects over the lazy ranges: each operation wraps the current range in a new one.
#pragma once

#include "core/LinqRanges.h"

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace Linq
{
// Builds lazy queries over data held elsewhere. From and FromArray wrap that data in a first
// range, and each building call wraps the current range in a new one that pulls from it, so
// elements are read only when the outermost range is. Building calls work on an rvalue query and
// pass its pointer on through Take, so the newest query owns the whole chain and a named query
// needs std::move. Ordering calls return a query that can still add sort keys to its own range.
// ToVector rewinds the chain and runs it.
template <class T>
class LinqOrd;

// Owns one range; the building operations hand it over to the new query, leaving this one empty.
template <class T>
class Linq
{
public:
    using value_type = std::remove_cv_t<T>;

    explicit Linq(Range<T>* range) : m_range(range) {}
    Linq(Linq&& other) noexcept : m_range(std::exchange(other.m_range, nullptr)) {}
    Linq& operator=(Linq&& other) noexcept
    {
        // Without this test, self-assignment would delete the range and then store the dangling
        // pointer again.
        if (this != &other)
        {
            delete m_range;
            m_range = std::exchange(other.m_range, nullptr);
        }
        return *this;
    }
    Linq(const Linq&) = delete;
    Linq& operator=(const Linq&) = delete;
    virtual ~Linq() { delete m_range; }

    Range<T>* GetRange() const { return m_range; }

    template <class Selector>
    auto Select(Selector selector) &&
    {
        using U = std::decay_t<std::invoke_result_t<Selector&, const value_type&>>;
        // The new query's element type is the selector's decayed result, so a selector that
        // returns a reference still yields stored copies.
        return Linq<U>(new Implemenatation::SelectRange<T, U, Selector>(Take(), std::move(selector)));
    }
    template <class Predicate>
    Linq Where(Predicate predicate) &&
    {
        return Linq(new Implemenatation::WhereRange<T, Predicate>(Take(), std::move(predicate)));
    }
    template <class KeySelector>
    LinqOrd<T> OrderBy(KeySelector key) &&;
    template <class KeySelector>
    LinqOrd<T> OrderByDescending(KeySelector key) &&;
    template <class KeySelector, class ElementSelector>
    auto GroupBy(KeySelector key, ElementSelector element) &&
    {
        using K = std::decay_t<std::invoke_result_t<KeySelector&, const value_type&>>;
        using E = std::decay_t<std::invoke_result_t<ElementSelector&, const value_type&>>;
        using R = Implemenatation::GroupByRange<T, K, E, KeySelector, ElementSelector>;
        return Linq<typename R::Group>(new R(Take(), std::move(key), std::move(element)));
    }
    template <class KeySelector>
    auto GroupBy(KeySelector key) &&
    {
        return std::move(*this).GroupBy(std::move(key), [](const value_type& e) { return e; });
    }
    // Only neighbours are compared, so order by the same key first: keys 1, 1, 2, 1 give 1, 2, 1.
    template <class KeySelector>
    Linq Distinct(KeySelector key) &&
    {
        return Linq(new Implemenatation::DistinctRange<T, KeySelector>(Take(), std::move(key)));
    }
    Linq Distinct() &&
    {
        return std::move(*this).Distinct([](const value_type& e) { return e; });
    }
    Linq Concat(Linq&& second) && { return Linq(new Implemenatation::ConcatRange<T>(Take(), second.Take())); }
    Linq Skip(size_t count) && { return Linq(new Implemenatation::SkipRange<T>(Take(), count)); }
    Linq Reverse() && { return Linq(new Implemenatation::ReverseRange<T>(Take())); }

    // Does not use up the query: the range rewinds before reading and is left at its end. A query
    // already handed over gives an empty vector.
    std::vector<value_type> ToVector() { return m_range ? m_range->ToVector() : std::vector<value_type>{}; }

protected:
    Range<T>* Take() { return std::exchange(m_range, nullptr); }

    Range<T>* m_range;
};

// The query returned by the ordering operations; takes further sort keys.
template <class T>
class LinqOrd final : public Linq<T>
{
public:
    // Accepting only an OrderByRange is what makes the static_cast in ThenBy and ThenByDescending
    // valid.
    explicit LinqOrd(Implemenatation::OrderByRange<T>* range) : Linq<T>(range), m_order(range) {}

    // The new key decides only between elements that all earlier keys find equal. The sort runs at
    // first read, so a key added after that counts only once the range is reset.
    template <class KeySelector>
    LinqOrd ThenBy(KeySelector key) &&
    {
        m_order->AddKey(Implemenatation::MakeKeyComparer<T>(std::move(key), false));
        return LinqOrd(static_cast<Implemenatation::OrderByRange<T>*>(this->Take()));
    }
    template <class KeySelector>
    LinqOrd ThenByDescending(KeySelector key) &&
    {
        m_order->AddKey(Implemenatation::MakeKeyComparer<T>(std::move(key), true));
        return LinqOrd(static_cast<Implemenatation::OrderByRange<T>*>(this->Take()));
    }

private:
    // The same object as m_range under its concrete type, kept to reach AddKey; the base class
    // owns and deletes it.
    Implemenatation::OrderByRange<T>* m_order;
};

template <class T>
template <class KeySelector>
LinqOrd<T> Linq<T>::OrderBy(KeySelector key) &&
{
    return LinqOrd<T>(
        new Implemenatation::OrderByRange<T>(Take(), Implemenatation::MakeKeyComparer<T>(std::move(key), false)));
}

template <class T>
template <class KeySelector>
LinqOrd<T> Linq<T>::OrderByDescending(KeySelector key) &&
{
    // The true flag negates each comparison result, so larger keys come first.
    return LinqOrd<T>(
        new Implemenatation::OrderByRange<T>(Take(), Implemenatation::MakeKeyComparer<T>(std::move(key), true)));
}

// A query over a standard container, which must outlive the query and stay unchanged.
template <class Container>
auto From(Container& container)
{
    using R = Implemenatation::ContainerRange<Container>;
    // A const container yields const elements, as the element type is taken from dereferencing its
    // iterator.
    return Linq<typename R::Element>(new R(container));
}

// A query over a plain array of count elements.
template <class T>
Linq<T> FromArray(T* begin, size_t count)
{
    // The array is not copied, so it must outlive the query; a count of 0 gives an empty range.
    return Linq<T>(new Implemenatation::ArrayRange<T>(begin, begin + count));
}
} // namespace Linq

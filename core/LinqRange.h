// The lazy query range interface and the exception for reading past its end.
#pragma once

#include <exception>
#include <type_traits>
#include <vector>

namespace Linq
{
// Thrown (by value) when an empty range is read through Front or PopFront.
class InvalidOperationException : public std::exception
{
public:
    const char* what() const noexcept override { return "Linq::InvalidOperationException: the range is empty"; }
};

// A pull range over elements of type T. Each range owns the range it reads from.
template <class T>
class Range
{
public:
    using value_type = std::remove_cv_t<T>;

    Range() = default;
    Range(const Range&) = delete;
    Range& operator=(const Range&) = delete;
    virtual ~Range() = default;

    virtual bool Empty() = 0;
    // The current element, then moves past it. Throws InvalidOperationException when empty.
    virtual T* PopFront() = 0;
    // The current element without moving. Throws InvalidOperationException when empty.
    virtual T* Front() = 0;
    // Back to the first element.
    virtual void Reset() = 0;
    // A new range of the same kind over a clone of the source, positioned at the start.
    virtual Range* Clone() const = 0;

    // Every element from the start, copied.
    std::vector<value_type> ToVector()
    {
        Reset();
        std::vector<value_type> out;
        while (!Empty())
            out.push_back(*PopFront());
        return out;
    }
};
} // namespace Linq

// Small two-component vector used for sizes, points and parsed attribute pairs.
#pragma once

template <class T>
struct vec2
{
    T x{};
    T y{};

    constexpr vec2() = default;
    constexpr vec2(T x_, T y_) : x(x_), y(y_) {}

    constexpr vec2 operator+(const vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr vec2 operator-(const vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr vec2 operator*(T s) const { return {x * s, y * s}; }
    constexpr bool operator==(const vec2& o) const = default;
    constexpr bool Equals(const vec2& o) const { return *this == o; }
    // Exact comparisons with (0, 0), so -0.0 counts as zero.
    constexpr bool IsZero() const { return x == T{} && y == T{}; }
    constexpr bool IsZeroInt() const { return IsZero(); }
};

using vec2f = vec2<float>;
using vec2i = vec2<int>;

// Integer red, green, blue colour of the world background, lights and tints (0 to 255 nominal).
#pragma once

#include <cstdint>

struct Color3i
{
    int32_t r = 0, g = 0, b = 0;

    constexpr Color3i() = default;
    constexpr Color3i(int32_t red, int32_t green, int32_t blue) : r(red), g(green), b(blue) {}
    constexpr bool operator==(const Color3i&) const = default;

    // Each channel (a + b) / 2.
    static Color3i Average(const Color3i& a, const Color3i& b);
    // Each channel the sum over count colours divided by count; count must be at least 1.
    static Color3i AverageOf(const Color3i* colours, int count);
    // Each channel a * b / 255.
    static Color3i Multiply(const Color3i& a, const Color3i& b);
    // Each channel level * c / 255.
    static Color3i Scale(const Color3i& c, int level);
    // Each channel c / divisor.
    static Color3i Divide(const Color3i& c, int divisor);
    // All three channels become value.
    void Set(int32_t value) { r = g = b = value; }
};

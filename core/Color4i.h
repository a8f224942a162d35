// Integer red, green, blue, alpha colour of the game (0 to 255 nominal).
#pragma once

#include <cstdint>

struct Color4f;

struct Color4i
{
    int32_t r = 0, g = 0, b = 0, a = 0;

    constexpr Color4i() = default;
    constexpr Color4i(int32_t red, int32_t green, int32_t blue, int32_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    constexpr bool operator==(const Color4i&) const = default;

    // Each channel times 255, cut toward zero, clamped to 0..255.
    static Color4i FromColor4f(const Color4f& c);
    // Each channel a * b / 255.
    static Color4i Multiply(const Color4i& a, const Color4i& b);
    // Multiply with the current drawing colour.
    static Color4i MultiplyByDrawColor(const Color4i& c);
};

// Alpha from bits 24-31, red 16-23, green 8-15, blue 0-7.
Color4i ColorFromARGB(uint32_t word);

// Float red, green, blue, alpha colour used for drawing (0 to 1 nominal).
#pragma once

struct Color4i;

struct Color4f
{
    float r = 0, g = 0, b = 0, a = 0;

    constexpr Color4f() = default;
    constexpr Color4f(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    constexpr bool operator==(const Color4f&) const = default;

    // Each channel divided by 255 and clamped to 0..1.
    static Color4f FromColor4i(const Color4i& c);
    // All four channels multiplied by factor and clamped to 0..1.
    static Color4f Scale(const Color4f& c, float factor);
};

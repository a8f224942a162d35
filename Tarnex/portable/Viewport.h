// The viewport that maps the logic resolution onto the window.
#pragma once

#include <cmath>
#include <cstdint>

namespace Tarnex
{
struct Point2i
{
    int32_t x = 0, y = 0;
    constexpr bool operator==(const Point2i&) const = default;
};

struct Viewport
{
    uint16_t x = 0, y = 0, width = 0, height = 0;
    float scale = 1.0f;

    Viewport() = default;
    Viewport(uint16_t w, uint16_t h) : width(w), height(h) {}
    Viewport(uint16_t x_, uint16_t y_, uint16_t w, uint16_t h, float s) : x(x_), y(y_), width(w), height(h), scale(s) {}

    // Rounded half away from zero.
    Point2i WindowToLogic(float wx, float wy) const
    {
        // The offset comes off before the division, so scale must not be zero. With x = 100 and
        // scale = 2, wx = 301 gives 100.5, which rounds to 101.
        return {static_cast<int32_t>(std::lround((wx - x) / scale)),
                static_cast<int32_t>(std::lround((wy - y) / scale))};
    }
    // Undoes WindowToLogic only up to rounding: with that same viewport, logic 101 maps to 302,
    // not back to 301.
    Point2i LogicToWindow(float lx, float ly) const
    {
        return {static_cast<int32_t>(std::lround(lx * scale + x)), static_cast<int32_t>(std::lround(ly * scale + y))};
    }
};
} // namespace Tarnex

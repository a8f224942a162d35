// Rectangle records of the framework: a corner (x, y) and a size (width, height).
#pragma once

#include <cstdint>

// Source rectangles of pictures and clip rectangles, in whole pixels.
struct engRecti
{
    int32_t x = 0, y = 0, w = 0, h = 0;

    constexpr engRecti() = default;
    constexpr engRecti(int32_t x_, int32_t y_, int32_t w_, int32_t h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr bool operator==(const engRecti&) const = default;
};

// Drawing and hit-test rectangles, in screen or layout units.
struct engRectf
{
    float x = 0, y = 0, w = 0, h = 0;

    constexpr engRectf() = default;
    constexpr engRectf(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr bool operator==(const engRectf&) const = default;
};

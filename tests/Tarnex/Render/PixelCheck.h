// Pixel reads of BGRA frames and colour comparisons within a tolerance, shared by the render and
// graphics tests.
#pragma once

#include "Tarnex/portable/Color.h"
#include "Tarnex/src/Render/ITextureData.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace pixeltest
{
inline Tarnex::Color PixelAt(const Tarnex::ITextureData& frame, int x, int y)
{
    const uint8_t* p = frame.GetData() + (size_t(y) * size_t(frame.GetWidth()) + size_t(x)) * 4;
    return {p[2], p[1], p[0], p[3]};
}

// Red, green and blue each within tolerance of the expected colour.
inline ::testing::AssertionResult Near(Tarnex::Color actual, Tarnex::Color expected, int tolerance)
{
    auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
        return ::testing::AssertionFailure()
               << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << "), expected ("
               << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
    return ::testing::AssertionSuccess();
}
} // namespace pixeltest

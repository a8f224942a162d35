// Small numeric operations on numbers and 2D vectors.
#pragma once

#include "core/Vec2.h"

#include <cmath>
#include <cstdint>

// -1, 0 or 1.
constexpr int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
// 1 above 0, -1 below 0, 0 otherwise (also for NaN).
constexpr float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }
// floor(x + 0.5): halves round up, so -0.5 gives 0 and -1.5 gives -1.
inline float RoundFloat(float x) { return std::floor(x + 0.5f); }
inline vec2<int> RoundToVec2i(const vec2<float>& v)
{
    return {static_cast<int>(std::floor(v.x + 0.5f)), static_cast<int>(std::floor(v.y + 0.5f))};
}

// The value truncated toward zero and held within [low, high]; not a number gives 0 held within
// them. Numbers read from saves and data convert to integers through it: the conversion of a float
// outside the int range is undefined.
inline int32_t ClampedInt(double value, int32_t low = INT32_MIN, int32_t high = INT32_MAX)
{
    if (std::isnan(value))
        value = 0.0;
    if (value <= static_cast<double>(low))
        return low;
    if (value >= static_cast<double>(high))
        return high;
    return static_cast<int32_t>(value);
}

// The arithmetic of RGB light values: channels 0 to 255, sums clamped per channel, tints by
// integer division, and the white at which light sums stop.
#pragma once

#include "core/Color3i.h"

#include <algorithm>
#include <cstdint>

namespace LightColour
{
inline constexpr Color3i kWhite{255, 255, 255};
inline constexpr Color3i kBlack{0, 0, 0};

inline int32_t ClampChannel(int32_t v) { return std::clamp(v, 0, 255); }

// a + b per channel, each clamped to 0..255.
inline Color3i Add(const Color3i& a, const Color3i& b)
{
    return {ClampChannel(a.r + b.r), ClampChannel(a.g + b.g), ClampChannel(a.b + b.b)};
}
// Adds colour x weight / 255 (integer division per channel) to sum, clamped.
inline void AddWeighted(Color3i& sum, const Color3i& colour, int32_t weight)
{
    sum.r = ClampChannel(sum.r + colour.r * weight / 255);
    sum.g = ClampChannel(sum.g + colour.g * weight / 255);
    sum.b = ClampChannel(sum.b + colour.b * weight / 255);
}
// a x b / 255 per channel.
inline Color3i Tint(const Color3i& a, const Color3i& b) { return {a.r * b.r / 255, a.g * b.g / 255, a.b * b.b / 255}; }
inline bool IsWhite(const Color3i& c) { return c.r == 255 && c.g == 255 && c.b == 255; }
// Above 254 in every channel: a corner that takes no more light.
inline bool IsSaturated(const Color3i& c) { return c.r > 254 && c.g > 254 && c.b > 254; }
inline int32_t MaxChannel(const Color3i& c) { return std::max(c.r, std::max(c.g, c.b)); }
} // namespace LightColour

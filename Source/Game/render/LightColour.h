// The arithmetic of RGB light values: channels 0 to 255, sums clamped per channel, tints by
// integer division, and the white at which light sums stop.
#pragma once

#include "core/Color3i.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Everything here runs several times per lit point: keep it inline.
#define QM_LIGHT_INLINE [[gnu::always_inline]] inline

namespace LightColour
{
inline constexpr Color3i kWhite{255, 255, 255};
inline constexpr Color3i kBlack{0, 0, 0};

// The colour (r, g, b) made with its first two channels as one word. A colour put together
// channel by channel, where the paths to it join, is written to memory in single channels and
// read back in one word, and the read waits for both writes: the light queries that return one
// from several paths run for nearly every visible cell each frame.
QM_LIGHT_INLINE Color3i Packed(int32_t r, int32_t g, int32_t b)
{
    if constexpr (std::endian::native != std::endian::little)
        return Color3i(r, g, b);
    const uint64_t rg = uint64_t{static_cast<uint32_t>(r)} | uint64_t{static_cast<uint32_t>(g)} << 32;
    static_assert(std::is_trivially_copyable_v<Color3i> && offsetof(Color3i, g) == 4 && offsetof(Color3i, b) == 8);
    Color3i c;
    std::memcpy(static_cast<void*>(&c), &rg, sizeof rg);
    c.b = b;
    return c;
}

QM_LIGHT_INLINE int32_t ClampChannel(int32_t v) { return std::clamp(v, 0, 255); }

// a + b per channel, each clamped to 0..255.
QM_LIGHT_INLINE Color3i Add(const Color3i& a, const Color3i& b)
{
    return Packed(ClampChannel(a.r + b.r), ClampChannel(a.g + b.g), ClampChannel(a.b + b.b));
}
// A light's weight, truncated. Beyond 255 x 255 any colour channel of 1 or more already
// saturates the sum, so weights from absurd data are held there rather than overflowing; a
// weight that is no number adds nothing.
QM_LIGHT_INLINE int32_t Weight(float w)
{
    constexpr float kLimit = 255.0f * 255.0f;
    if (!(w == w))
        return 0;
    return static_cast<int32_t>(std::clamp(w, -kLimit, kLimit));
}
// Adds colour x weight / 255 (integer division per channel) to sum, clamped. Wide arithmetic, so
// that colours read from data cannot overflow.
QM_LIGHT_INLINE void AddWeighted(Color3i& sum, const Color3i& colour, int32_t weight)
{
    const auto add = [weight](int32_t s, int32_t c) {
        return static_cast<int32_t>(std::clamp<int64_t>(s + static_cast<int64_t>(c) * weight / 255, 0, 255));
    };
    sum.r = add(sum.r, colour.r);
    sum.g = add(sum.g, colour.g);
    sum.b = add(sum.b, colour.b);
}
// a x b / 255 per channel.
QM_LIGHT_INLINE Color3i Tint(const Color3i& a, const Color3i& b)
{
    return Packed(a.r * b.r / 255, a.g * b.g / 255, a.b * b.b / 255);
}
QM_LIGHT_INLINE bool IsWhite(const Color3i& c) { return c.r == 255 && c.g == 255 && c.b == 255; }
// Above 254 in every channel: a corner that takes no more light.
QM_LIGHT_INLINE bool IsSaturated(const Color3i& c) { return c.r > 254 && c.g > 254 && c.b > 254; }
QM_LIGHT_INLINE int32_t MaxChannel(const Color3i& c) { return std::max(c.r, std::max(c.g, c.b)); }
} // namespace LightColour

#undef QM_LIGHT_INLINE

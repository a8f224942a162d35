// The engine's colour: four bytes r, g, b, a with the packing orders the engine uses.
#pragma once

#include <cstdint>

namespace Tarnex
{
struct Color
{
    uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Color() = default;
    constexpr Color(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}

    // Red in the low byte, as the bytes are stored.
    static constexpr Color FromStored(uint32_t v)
    {
        return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }
    static constexpr Color FromARGB(uint32_t v)
    {
        return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
    }
    constexpr uint32_t Stored() const { return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(g) << 8 | r; }
    constexpr uint32_t ARGB() const { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
    constexpr uint32_t RGBA() const { return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a; }
    constexpr bool operator==(const Color&) const = default;
};
} // namespace Tarnex

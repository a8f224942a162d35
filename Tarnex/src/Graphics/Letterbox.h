// The logic screen fitted into a window of another size, keeping its aspect ratio and centred.
#pragma once

#include <cstdint>

namespace Tarnex
{
struct Letterbox
{
    float scale = 1.0f;
    uint16_t x = 0, y = 0, width = 0, height = 0;

    // Scale is the smaller of the two ratios window / logic; the spare room of the other axis
    // is split evenly on both sides. Offsets and sizes are truncated.
    static Letterbox Fit(uint16_t windowWidth, uint16_t windowHeight, uint16_t logicWidth, uint16_t logicHeight);
};
} // namespace Tarnex

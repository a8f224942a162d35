// One static light of the world's list: a light block, a window, lava or a lit placed entity.
#pragma once

#include <cstdint>

struct StaticLight
{
    // Kinds: a light block or lit entity; a window, which shines with the world's daylight
    // strength; lava; a lit entity made on a machine without authority. The last two never reveal
    // cells.
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kDaylight = 1;
    static constexpr int32_t kLava = 2;
    static constexpr int32_t kUnowned = 3;

    int32_t x = 0;
    int32_t y = 0;
    // Set the first time a light query reaches the light.
    uint8_t seen = 0;
    // Reach in cells.
    int32_t radius = 0;
    int32_t kind = kNormal;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    float intensity = 0.0f;
    // World position of the light: its cell's centre.
    float centreX = 0.0f;
    float centreY = 0.0f;
};

// The weather's falling pictures: two rain streaks that fade towards their tail, and two soft
// snowflakes.
#pragma once

#include "tools/picturegen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace picturegen
{
// A thin streak of rain, brightest at its head (the bottom), fading to nothing at its tail.
inline Picture RainStreak(int width, int height)
{
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double along = static_cast<double>(y + 1) / height;
            const double across = width > 1 ? 1.0 - std::fabs(x - (width - 1) / 2.0) / width : 1.0;
            p.Set(x, y, 200, 215, 240, static_cast<uint8_t>(std::clamp(255.0 * along * across, 0.0, 255.0)));
        }
    return p;
}

// A round flake, opaque in the middle and soft at the rim.
inline Picture SnowFlake(int size)
{
    Picture p(size, size);
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const double d = std::hypot(x - centre, y - centre) / (size / 2.0);
            const double a = std::clamp(1.0 - d * d, 0.0, 1.0);
            p.Set(x, y, 250, 252, 255, static_cast<uint8_t>(255.0 * a));
        }
    return p;
}

// A tornado's debris: a ragged clump of dust and grit, lighter at its heart, seeded per picture.
inline Picture Debris(int size, uint8_t r, uint8_t g, uint8_t b, unsigned seed)
{
    Picture p(size, size);
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const double angle = std::atan2(y - centre, x - centre);
            // The rim wobbles with the angle, differently for each seed.
            const double rim = 0.75 + 0.25 * std::sin(angle * 3.0 + seed) * std::cos(angle * 2.0 - seed * 0.5);
            const double d = std::hypot(x - centre, y - centre) / (size / 2.0) / rim;
            if (d >= 1.0)
                continue;
            const double light = 1.0 - 0.35 * d;
            p.Set(x, y, static_cast<uint8_t>(r * light), static_cast<uint8_t>(g * light),
                  static_cast<uint8_t>(b * light), static_cast<uint8_t>(std::clamp(255.0 * (1.2 - d), 0.0, 255.0)));
        }
    return p;
}

inline std::vector<Output> WeatherOutputs()
{
    const std::string folder = "gfx/level_tiles/weather/";
    return {
        {folder + "rain_drope.png", RainStreak(2, 24), {}},
        {folder + "rain_drope1.png", RainStreak(3, 18), {}},
        {folder + "snow.png", SnowFlake(8), {}},
        {folder + "snow1.png", SnowFlake(6), {}},
        {"gfx/items/tornado_debris1.png", Debris(12, 150, 130, 105, 1), {}},
        {"gfx/items/tornado_debris2.png", Debris(9, 120, 110, 95, 4), {}},
        {"gfx/items/tornado_debris3.png", Debris(14, 170, 160, 140, 7), {}},
    };
}
} // namespace picturegen

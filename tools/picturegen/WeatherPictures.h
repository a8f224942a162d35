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

inline std::vector<Output> WeatherOutputs()
{
    const std::string folder = "gfx/level_tiles/weather/";
    return {
        {folder + "rain_drope.png", RainStreak(2, 24), {}},
        {folder + "rain_drope1.png", RainStreak(3, 18), {}},
        {folder + "snow.png", SnowFlake(8), {}},
        {folder + "snow1.png", SnowFlake(6), {}},
    };
}
} // namespace picturegen

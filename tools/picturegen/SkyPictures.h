// The pictures of the sky and the time of day: the day and night gradient, whose top row the
// world's day and night cycle samples for the ambient colour.
#pragma once

#include "tools/picturegen/Pictures.h"

#include <vector>

namespace picturegen
{
// 1024 × 1: across the cycle from full day (0) through sunset (255), dusk to night (512), dawn
// (767) and sunrise back to day (1023). The world adds 60 to every channel, so the day's 200s
// become white and the night stays a deep blue.
inline Picture DayNightGradient()
{
    struct Key
    {
        int at;
        double r, g, b;
    };
    static const Key keys[] = {{0, 200, 200, 195},   {200, 210, 170, 110}, {256, 200, 110, 60},
                               {400, 60, 40, 90},    {512, 0, 10, 60},     {640, 20, 25, 80},
                               {767, 190, 120, 110}, {880, 210, 190, 150}, {1023, 200, 200, 195}};
    Picture p(1024, 1);
    for (int x = 0; x < 1024; ++x)
    {
        size_t i = 1;
        while (keys[i].at < x)
            ++i;
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        const double f = double(x - a.at) / double(b.at - a.at);
        p.Set(x, 0, uint8_t(a.r + (b.r - a.r) * f + 0.5), uint8_t(a.g + (b.g - a.g) * f + 0.5),
              uint8_t(a.b + (b.b - a.b) * f + 0.5));
    }
    return p;
}

inline std::vector<Output> SkyOutputs() { return {{"gfx/templates/day_night.png", DayNightGradient(), {}}}; }
} // namespace picturegen

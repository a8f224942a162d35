// The scenery pictures: the background layers behind the sky (rolling hills by day, at sunset and
// by night, and a cloud), the parallax pictures that show through the background caves, and the
// strips of the block borders (grass and the snow on a frozen surface).
#pragma once

#include "tools/picturegen/AtlasPictures.h"
#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace picturegen
{
// 512 × 128: two ranges of hills, the far one paler, over a transparent sky; the strip repeats
// seamlessly (every wave fits the width a whole number of times).
inline Picture Hills(const double farColour[3], const double nearColour[3])
{
    const double pi = 3.14159265358979;
    Picture p(512, 128);
    for (int x = 0; x < 512; ++x)
    {
        const double t = x / 512.0 * 2 * pi;
        const double far = 50 + 18 * std::sin(t * 2 + 0.7) + 9 * std::sin(t * 5 + 1.3);
        const double near = 85 + 14 * std::sin(t * 3 + 2.1) + 6 * std::sin(t * 7);
        for (int y = 0; y < 128; ++y)
        {
            const double shade = 0.92 + 0.08 * Noise(x / 3, y / 3, 11);
            if (y >= near)
                p.Set(x, y, uint8_t(nearColour[0] * shade), uint8_t(nearColour[1] * shade),
                      uint8_t(nearColour[2] * shade));
            else if (y >= far)
                p.Set(x, y, uint8_t(farColour[0] * shade), uint8_t(farColour[1] * shade),
                      uint8_t(farColour[2] * shade));
        }
    }
    return p;
}

// 96 × 40: a soft white cloud of three puffs.
inline Picture Cloud()
{
    Picture p(96, 40);
    const double puffs[3][3] = {{30, 24, 16}, {52, 18, 18}, {72, 25, 14}};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 96; ++x)
        {
            double a = 0;
            for (const auto& q : puffs)
                a = std::max(a, 1.0 - std::hypot(x - q[0], (y - q[1]) * 1.3) / q[2]);
            if (a > 0)
                p.Set(x, y, 250, 250, 255, uint8_t(std::min(1.0, a * 2.5) * 220));
        }
    return p;
}

// 256 × 256: the far wall of a cave, columns of rock in the colour over a darker back.
inline Picture CaveScene(const double colour[3], int seed)
{
    Picture p(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const double column = std::fabs(std::sin((x + 9 * std::sin(y * 0.05 + seed)) * 0.045));
            const double light = 0.35 + 0.45 * column + 0.15 * Noise(x / 4, y / 4, seed);
            p.Set(x, y, uint8_t(std::min(255.0, colour[0] * light)), uint8_t(std::min(255.0, colour[1] * light)),
                  uint8_t(std::min(255.0, colour[2] * light)));
        }
    return p;
}

// 32 × 12: a strip of grass blades standing on its bottom edge (the border draws it over the top
// side of a cell, centred on the edge).
inline Picture GrassStrip(int seed)
{
    Picture p(32, 12);
    for (int x = 0; x < 32; ++x)
    {
        const int blade = 5 + int(6 * Noise(x, 0, seed));
        for (int y = 12 - blade; y < 12; ++y)
        {
            const double light = 0.8 + 0.3 * (12 - y) / 12.0;
            p.Set(x, y, uint8_t(50 * light), uint8_t(160 * light), uint8_t(45 * light));
        }
    }
    return p;
}

// 32 × 10: a cap of snow, thicker in the middle.
inline Picture SnowStrip()
{
    Picture p(32, 10);
    for (int x = 0; x < 32; ++x)
    {
        const int depth = 4 + int(3 * Noise(x / 2, 0, 5));
        for (int y = 10 - depth; y < 10; ++y)
            p.Set(x, y, 240, 245, 255);
    }
    return p;
}

inline std::vector<Output> SceneOutputs()
{
    static const double dayFar[3] = {120, 170, 120}, dayNear[3] = {60, 120, 60}, sunsetFar[3] = {150, 110, 120},
                        sunsetNear[3] = {90, 70, 70}, nightFar[3] = {30, 40, 70}, nightNear[3] = {15, 20, 40},
                        upperCave[3] = {150, 120, 95}, lowerCave[3] = {95, 110, 150};
    std::vector<Output> out;
    const std::string bg = "gfx/level_tiles/BG/";
    out.push_back({bg + "hills_day.png", Hills(dayFar, dayNear), {}});
    out.push_back({bg + "hills_sunset.png", Hills(sunsetFar, sunsetNear), {}});
    out.push_back({bg + "hills_night.png", Hills(nightFar, nightNear), {}});
    out.push_back({bg + "cloud.png", Cloud(), {}});
    out.push_back({"gfx/parallax/cave_upper.png", CaveScene(upperCave, 21), {}});
    out.push_back({"gfx/parallax/cave_lower.png", CaveScene(lowerCave, 34), {}});
    for (int i = 0; i < 3; ++i)
        out.push_back({"gfx/level_tiles/borders/grass" + std::to_string(i) + ".png", GrassStrip(40 + i), {}});
    out.push_back({"gfx/level_tiles/borders/snow.png", SnowStrip(), {}});
    return out;
}
} // namespace picturegen

// The pictures of the desert's special places: the pyramid's guardian spawner (a sandstone
// obelisk), the incubator (an egg cradle over a fire pit), the sphinx altar and the scorpion
// temple, and the icon of the scorpion egg.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <vector>

namespace picturegen
{
inline const uint8_t kSandstone[3] = {214, 184, 120};
inline const uint8_t kDarkSandstone[3] = {160, 128, 72};
inline const uint8_t kSpawnerRuneGlow[3] = {120, 220, 255};

// 60 × 60: a sandstone obelisk with a glowing eye, standing on the bottom edge.
inline Picture PyramidObelisk()
{
    Picture p(60, 60);
    for (int y = 4; y < 60; ++y)
    {
        const double half = 6 + (y - 4) * 14.0 / 56.0;
        for (int x = 0; x < 60; ++x)
            if (std::abs(x + 0.5 - 30) <= half)
            {
                const bool edge = std::abs(x + 0.5 - 30) > half - 1.5 || y == 4;
                const uint8_t* c = edge ? kDarkSandstone : kSandstone;
                p.Set(x, y, c[0], c[1], c[2]);
            }
    }
    Fill(p, 26, 20, 8, 5, kSpawnerRuneGlow, 101, 0.05);
    Frame(p, 26, 20, 8, 5, kBlack);
    return p;
}

// 60 × 120: a stone cradle for an egg on posts over a fire pit.
inline Picture IncubatorCradle()
{
    Picture p(60, 120);
    Fill(p, 6, 104, 48, 16, kStoneGrey, 102, 0.2);
    Frame(p, 6, 104, 48, 16, kBlack);
    Fill(p, 10, 58, 6, 46, kDarkTimber, 103);
    Fill(p, 44, 58, 6, 46, kDarkTimber, 104);
    Fill(p, 6, 50, 48, 10, kStoneGrey, 105, 0.2);
    Frame(p, 6, 50, 48, 10, kBlack);
    for (int y = 88; y < 104; ++y)
        for (int x = 18; x < 42; ++x)
            if (std::abs(x + 0.5 - 30) < (y - 86) * 0.8)
                p.Set(x, y, 255, uint8_t(140 + (y - 88) * 6), 40);
    return p;
}

// 180 × 120: a wide sandstone altar with steps and two rune lamps.
inline Picture SphinxAltar()
{
    Picture p(180, 120);
    Fill(p, 0, 96, 180, 24, kDarkSandstone, 106, 0.15);
    Fill(p, 16, 72, 148, 24, kSandstone, 107, 0.15);
    Fill(p, 36, 48, 108, 24, kSandstone, 108, 0.15);
    for (int y0 : {48, 72, 96})
        Frame(p, y0 == 96 ? 0 : (y0 == 72 ? 16 : 36), y0, y0 == 96 ? 180 : (y0 == 72 ? 148 : 108), 24, kBlack);
    Fill(p, 46, 56, 8, 8, kSpawnerRuneGlow, 109, 0.05);
    Fill(p, 126, 56, 8, 8, kSpawnerRuneGlow, 110, 0.05);
    return p;
}

// 60 × 120: a narrow temple gate of sandstone with a scorpion sign over its door.
inline Picture ScorpioTemple()
{
    Picture p(60, 120);
    Fill(p, 4, 20, 52, 100, kSandstone, 111, 0.15);
    Frame(p, 4, 20, 52, 100, kBlack);
    Fill(p, 0, 10, 60, 12, kDarkSandstone, 112, 0.15);
    Frame(p, 0, 10, 60, 12, kBlack);
    Fill(p, 18, 70, 24, 50, kBlack, 113, 0.0);
    Fill(p, 24, 34, 12, 12, kSpawnerRuneGlow, 114, 0.05);
    Frame(p, 24, 34, 12, 12, kBlack);
    return p;
}

// 40 × 40: a speckled egg.
inline Picture ScorpionEgg()
{
    Picture p(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const double dx = (x + 0.5 - 20) / 13.0, dy = (y + 0.5 - 22) / 17.0;
            const double r = dx * dx + dy * dy;
            if (r > 1.0)
                continue;
            if (r > 0.85)
                p.Set(x, y, 60, 50, 40);
            else if ((x * 7 + y * 13) % 23 == 0)
                p.Set(x, y, 110, 80, 50);
            else
                p.Set(x, y, 235, 220, 190);
        }
    return p;
}

inline std::vector<Output> SpawnerOutputs()
{
    // clang-format off
    std::vector<Output> outputs = {
        {"gfx/items/pyramid_spawner.png", PyramidObelisk(), {}},
        {"gfx/items/incubator.png", IncubatorCradle(), {}},
        {"gfx/items/sphinx_altar.png", SphinxAltar(), {}},
        {"gfx/items/scorpio_temple.png", ScorpioTemple(), {}},
        {"gfx/resources/scorpion_egg.png", ScorpionEgg(), {}},
    };
    // clang-format on
    return outputs;
}
} // namespace picturegen

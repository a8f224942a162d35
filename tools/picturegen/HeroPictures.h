// The hero statues: a figure on a plinth for each hero (tinted by the hero's colour and carrying
// its emblem), the rubble a broken statue leaves, and the statues' resource icons.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace picturegen
{
// 60 × 120: a stone figure standing on a plinth. The emblem over its chest: 0 a pick, 1 a leaf,
// 2 a crescent moon.
inline Picture HeroStatue(const uint8_t tint[3], int emblem, int seed)
{
    Picture p(60, 120);
    Fill(p, 8, 96, 44, 24, kStoneGrey, seed, 0.2);
    Frame(p, 8, 96, 44, 24, kBlack);
    // Body, head and arms of the figure, shaded in the hero's tint.
    Fill(p, 20, 44, 20, 52, tint, seed + 1, 0.25);
    for (int y = 20; y < 44; ++y)
        for (int x = 18; x < 42; ++x)
            if (std::hypot(x + 0.5 - 30, y + 0.5 - 32) <= 11)
                p.Set(x, y, tint[0], tint[1], tint[2]);
    Fill(p, 12, 48, 8, 34, tint, seed + 2, 0.25);
    Fill(p, 40, 48, 8, 34, tint, seed + 3, 0.25);
    Frame(p, 20, 44, 20, 52, kBlack);
    const uint8_t mark[3] = {250, 240, 210};
    for (int y = 56; y < 74; ++y)
        for (int x = 22; x < 38; ++x)
        {
            const double dx = x + 0.5 - 30, dy = y + 0.5 - 65;
            bool on = false;
            if (emblem == 0)
                on = std::abs(dx + dy * 0.6) < 1.5 || (dy < -5 && std::abs(dy + 6) < 1.5 && std::abs(dx) < 7);
            else if (emblem == 1)
                on = std::abs(dx) / 5.0 + std::abs(dy) / 8.0 <= 1.0;
            else
                on = std::hypot(dx, dy) <= 7 && std::hypot(dx - 3, dy - 2) > 6;
            if (on)
                p.Set(x, y, mark[0], mark[1], mark[2]);
        }
    return p;
}

// 60 × 60: the plinth with the rubble of a fallen figure.
inline Picture BrokenStatue()
{
    Picture p(60, 60);
    Fill(p, 8, 36, 44, 24, kStoneGrey, 71, 0.2);
    Frame(p, 8, 36, 44, 24, kBlack);
    const int stones[][3] = {{14, 28, 8}, {26, 26, 10}, {40, 29, 7}, {34, 22, 5}};
    for (const auto& s : stones)
        for (int y = s[1] - s[2]; y < s[1] + s[2]; ++y)
            for (int x = s[0] - s[2]; x < s[0] + s[2]; ++x)
                if (x >= 0 && x < 60 && y >= 0 && y < 60 && std::hypot(x - s[0], (y - s[1]) * 1.4) <= s[2])
                {
                    const double shade = 0.8 + 0.2 * Noise(x, y, 72);
                    p.Set(x, y, uint8_t(kStoneGrey[0] * shade), uint8_t(kStoneGrey[1] * shade),
                          uint8_t(kStoneGrey[2] * shade));
                }
    return p;
}

inline std::vector<Output> HeroOutputs()
{
    struct Hero
    {
        const char* name;
        uint8_t tint[3];
        int emblem;
    };
    const Hero heroes[] = {
        {"statue_delver", {150, 140, 120}, 0},
        {"statue_grovekeeper", {120, 150, 115}, 1},
        {"statue_moonhowler", {125, 125, 150}, 2},
    };
    std::vector<Output> outputs;
    int seed = 80;
    for (const Hero& hero : heroes)
    {
        outputs.push_back(
            {std::string("gfx/items/") + hero.name + ".png", HeroStatue(hero.tint, hero.emblem, seed), {}});
        outputs.push_back(
            {std::string("gfx/resources/") + hero.name + ".png", ResourceIcon(hero.tint, 1, seed + 5), {}});
        seed += 10;
    }
    outputs.push_back({"gfx/items/statue_broken.png", BrokenStatue(), {}});
    return outputs;
}
} // namespace picturegen

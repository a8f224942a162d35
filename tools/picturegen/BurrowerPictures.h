// The pictures of the digging worm and the ent: the worm's ringed segment in a head, a body and a
// tail kind, and the ent's bark trunk, leafy crown and branch arm.
#pragma once

#include "tools/picturegen/BeetlePictures.h"
#include "tools/picturegen/Pictures.h"

#include <vector>

namespace picturegen
{
inline const uint8_t kWormFlesh[3] = {170, 110, 105};
inline const uint8_t kWormDark[3] = {95, 55, 55};
inline const uint8_t kWormPale[3] = {200, 150, 140};
inline const uint8_t kEntBark[3] = {105, 75, 45};
inline const uint8_t kEntBarkDark[3] = {60, 40, 25};
inline const uint8_t kEntLeaf[3] = {70, 125, 55};
inline const uint8_t kEntLeafDark[3] = {40, 80, 35};

// 24 × 24: one round segment; the head has a dark mouth and two eye dots, the body two rings, the
// tail is paler and smaller.
inline Picture WormSegment(int kind)
{
    Picture p(24, 24);
    if (kind == 2)
    {
        Oval(p, 3, 3, 18, 18, kWormPale, kWormDark);
        return p;
    }
    Oval(p, 0, 0, 24, 24, kWormFlesh, kWormDark);
    if (kind == 0)
    {
        Oval(p, 14, 8, 8, 8, kBlack, kWormDark);
        p.Set(10, 6, 0, 0, 0);
        p.Set(10, 17, 0, 0, 0);
    }
    else
        for (int y = 3; y < 21; ++y)
        {
            p.Set(8, y, kWormDark[0], kWormDark[1], kWormDark[2]);
            p.Set(15, y, kWormDark[0], kWormDark[1], kWormDark[2]);
        }
    return p;
}

// 28 × 64: the trunk with its bark lines and two knot eyes.
inline Picture EntTrunk()
{
    Picture p(28, 64);
    Fill(p, 2, 0, 24, 64, kEntBark, 401, 0.1);
    for (int y = 0; y < 64; y += 2)
    {
        if (Noise(6, y, 402) > 0.2)
            p.Set(8, y, kEntBarkDark[0], kEntBarkDark[1], kEntBarkDark[2]);
        if (Noise(18, y, 403) > 0.2)
            p.Set(19, y, kEntBarkDark[0], kEntBarkDark[1], kEntBarkDark[2]);
    }
    Oval(p, 7, 12, 5, 5, kBlack, kEntBarkDark);
    Oval(p, 16, 12, 5, 5, kBlack, kEntBarkDark);
    return p;
}

// 56 × 40: the leafy crown.
inline Picture EntCrown()
{
    Picture p(56, 40);
    Oval(p, 0, 0, 56, 40, kEntLeaf, kEntLeafDark);
    for (int y = 4; y < 36; ++y)
        for (int x = 4; x < 52; ++x)
            if (Noise(x, y, 404) > 0.55)
                p.Set(x, y, kEntLeafDark[0], kEntLeafDark[1], kEntLeafDark[2]);
    Oval(p, 0, 0, 56, 40, kEntLeaf, kEntLeafDark);
    return p;
}

// 30 × 8: a branch arm.
inline Picture EntArm()
{
    Picture p(30, 8);
    Fill(p, 0, 2, 30, 4, kEntBark, 405, 0.1);
    Fill(p, 24, 0, 6, 8, kEntLeaf, 406, 0.1);
    return p;
}

// 60 × 60: the worm's slime over a refilled cell, translucent green drips in a pattern of the seed.
inline Picture WormSlime(int seed)
{
    Picture p(60, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const double n = Noise(x / 3, y / 4, seed);
            if (n > 0.35)
                p.Set(x, y, 120, 170, 70, static_cast<uint8_t>(60 + 80 * (n - 0.35)));
        }
    return p;
}

inline std::vector<Output> BurrowerOutputs()
{
    return {
        {"gfx/spine/worm/head.png", WormSegment(0), {}},
        {"gfx/spine/worm/body.png", WormSegment(1), {}},
        {"gfx/spine/worm/tail.png", WormSegment(2), {}},
        {"gfx/spine/ent/trunk.png", EntTrunk(), {}},
        {"gfx/spine/ent/crown.png", EntCrown(), {}},
        {"gfx/spine/ent/arm.png", EntArm(), {}},
        {"gfx/environment/worm_slime1.png", WormSlime(407), {}},
        {"gfx/environment/worm_slime2.png", WormSlime(408), {}},
    };
}
} // namespace picturegen

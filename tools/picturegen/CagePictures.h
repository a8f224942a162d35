// The pictures of the animal trap, the pet house, the training dummy and the biome crystal.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <vector>

namespace picturegen
{
inline const uint8_t kCageIron[3] = {96, 98, 106};
inline const uint8_t kStraw[3] = {214, 180, 96};
inline const uint8_t kCrystalBlue[3] = {110, 200, 240};

// 60 × 60: a wooden floor with an iron cage of bars and a top rail.
inline Picture AnimalTrap()
{
    Picture p(60, 60);
    Fill(p, 4, 52, 52, 8, kTimber, 71);
    Fill(p, 4, 14, 52, 5, kCageIron, 72, 0.05);
    for (int x = 6; x < 56; x += 9)
        Fill(p, x, 18, 3, 34, kCageIron, 73 + x, 0.05);
    Frame(p, 4, 14, 52, 46, kDarkTimber);
    return p;
}

// The trap's skeleton draws the cage in two parts, the back (floor, back bars, roof, bait) behind a
// caught animal and the front (front bars and the falling door) over it.
inline Picture CageBars(int w, int h, int first, int step, const uint8_t c[3], int seed)
{
    Picture p(w, h);
    for (int x = first; x < w; x += step)
        Fill(p, x, 0, 3, h, c, seed + x, 0.05);
    Fill(p, 0, 0, w, 3, c, seed, 0.05);
    return p;
}

inline Picture CageDoor()
{
    Picture p(44, 34);
    Frame(p, 0, 0, 44, 34, kCageIron);
    for (int y = 8; y < 34; y += 8)
        Fill(p, 0, y, 44, 2, kCageIron, 74 + y, 0.05);
    for (int x = 10; x < 44; x += 11)
        Fill(p, x, 0, 2, 34, kCageIron, 75 + x, 0.05);
    return p;
}

inline std::vector<Output> CageSkeletonOutputs()
{
    const uint8_t backIron[3] = {62, 64, 70};
    Picture roof(56, 6);
    Fill(roof, 0, 0, 56, 6, kDarkTimber, 76);
    Picture floor(52, 8);
    Fill(floor, 0, 0, 52, 8, kTimber, 77);
    Frame(floor, 0, 0, 52, 8, kDarkTimber);
    Picture bait(10, 6);
    Fill(bait, 0, 0, 10, 6, kStraw, 78);
    return {
        {"gfx/spine/animal_trap/floor.png", floor, {}},
        {"gfx/spine/animal_trap/back.png", CageBars(52, 36, 2, 9, backIron, 79), {}},
        {"gfx/spine/animal_trap/roof.png", roof, {}},
        {"gfx/spine/animal_trap/bait.png", bait, {}},
        {"gfx/spine/animal_trap/front.png", CageBars(52, 36, 6, 9, kCageIron, 80), {}},
        {"gfx/spine/animal_trap/door.png", CageDoor(), {}},
    };
}

// 60 × 60: a small timber kennel with a straw floor, a round door and a roof.
inline Picture PetHouse()
{
    Picture p(60, 60);
    Fill(p, 8, 26, 44, 34, kTimber, 81);
    Frame(p, 8, 26, 44, 34, kDarkTimber);
    for (int i = 0; i < 22; ++i)
        Fill(p, 30 - i - 4, 4 + i, 2 * i + 8, 1, kDarkTimber, 82 + i, 0.05);
    for (int y = 36; y < 60; ++y)
        for (int x = 20; x < 40; ++x)
            if ((x - 30) * (x - 30) + (y - 46) * (y - 46) <= 100 || y >= 46)
                p.Set(x, y, 40, 28, 16);
    Fill(p, 20, 56, 20, 4, kStraw, 83);
    return p;
}

// 60 × 120: a straw dummy on a post with a round target on its chest.
inline Picture TrainingDummy()
{
    Picture p(60, 120);
    Fill(p, 27, 60, 6, 60, kDarkTimber, 91);
    Fill(p, 14, 30, 32, 40, kStraw, 92);
    Fill(p, 4, 36, 52, 8, kStraw, 93);
    for (int y = 6; y < 30; ++y)
        for (int x = 18; x < 42; ++x)
            if ((x - 30) * (x - 30) + (y - 18) * (y - 18) <= 121)
                p.Set(x, y, kStraw[0], kStraw[1], kStraw[2]);
    for (int r : {10, 6, 2})
        for (int y = 40; y < 62; ++y)
            for (int x = 20; x < 40; ++x)
                if (std::abs(std::hypot(x - 30.0, y - 50.0) - r) < 1.5)
                    p.Set(x, y, 190, 40, 30);
    return p;
}

// 420 × 780: the seven by thirteen cells of the crystal, a tall faceted blue shard.
inline Picture BiomeCrystal()
{
    Picture p(420, 780);
    for (int y = 0; y < 780; ++y)
        for (int x = 0; x < 420; ++x)
        {
            const double half = 30.0 + 170.0 * std::min(1.0, y / 300.0) - (y > 700 ? (y - 700) * 0.8 : 0.0);
            const double dx = std::abs(x - 210.0);
            if (dx > half)
                continue;
            const int band = static_cast<int>(std::floor((x - 210.0) / 40.0 + y / 120.0));
            const double facet = 0.6 + 0.2 * (((band % 3) + 3) % 3);
            p.Set(x, y, uint8_t(kCrystalBlue[0] * facet), uint8_t(kCrystalBlue[1] * facet),
                  uint8_t(std::min(255.0, kCrystalBlue[2] * (0.8 + 0.2 * facet))));
        }
    return p;
}

inline std::vector<Output> CageOutputs()
{
    return {
        {"gfx/items/animal_trap.png", AnimalTrap(), {}},
        {"gfx/items/pet_house.png", PetHouse(), {}},
        {"gfx/items/training_dummy.png", TrainingDummy(), {}},
        {"gfx/items/biome_crystal.png", BiomeCrystal(), {}},
    };
}
} // namespace picturegen

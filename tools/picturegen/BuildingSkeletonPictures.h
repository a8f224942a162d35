// The pieces of the placed buildings' skeletons: the incubator's stand and embers and the growing
// egg, the lighthouse's base, tower and lamp room in the forest and winter styles (whole and in
// ruins) with its light, the pet house with its pet, the training dummy's post and body, the
// biome crystal with its cracks, and the home's hall with its portal, banner and damage.
#pragma once

#include "tools/picturegen/CagePictures.h"
#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"
#include "tools/picturegen/SkeletonPictures.h"
#include "tools/picturegen/SpawnerPictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace picturegen
{
inline const uint8_t kEmber[3] = {255, 150, 40};
inline const uint8_t kMoss[3] = {70, 120, 50};
inline const uint8_t kSnow[3] = {235, 240, 250};
inline const uint8_t kLighthouseRed[3] = {190, 50, 40};
inline const uint8_t kLighthouseWhite[3] = {225, 220, 205};
inline const uint8_t kLighthouseEdge[3] = {50, 45, 40};
inline const uint8_t kPortalGlow[3] = {150, 210, 255};

// 60 × 120: the incubator's cradle on its posts over an empty fire pit.
inline Picture IncubatorStand()
{
    Picture p(60, 120);
    Fill(p, 6, 104, 48, 16, kStoneGrey, 102, 0.2);
    Frame(p, 6, 104, 48, 16, kBlack);
    Fill(p, 10, 58, 6, 46, kDarkTimber, 103);
    Fill(p, 44, 58, 6, 46, kDarkTimber, 104);
    Fill(p, 6, 50, 48, 10, kStoneGrey, 105, 0.2);
    Frame(p, 6, 50, 48, 10, kBlack);
    return p;
}

// 24 × 12: glowing embers in the fire pit.
inline Picture Embers() { return Ellipse(24, 12, kEmber, kRoofRed); }

// 20 × 16: a dark crack across an egg's shell.
inline Picture EggCrack()
{
    Picture p(20, 16);
    const int ys[] = {8, 4, 10, 3, 9, 5, 11, 6};
    for (int i = 0; i + 1 < 8; ++i)
        for (int x = i * 20 / 7; x <= (i + 1) * 20 / 7 && x < 20; ++x)
        {
            const int y = ys[i] + (ys[i + 1] - ys[i]) * (x - i * 20 / 7) / std::max(1, 20 / 7);
            p.Set(x, std::clamp(y, 0, 15), 60, 40, 25);
        }
    return p;
}

// The lighthouse's plinth, 60 × 40, its top overgrown or snowed over.
inline Picture LighthouseBase(bool winter)
{
    Picture p(60, 40);
    Fill(p, 2, 6, 56, 34, kStoneGrey, 120, 0.2);
    Frame(p, 2, 6, 56, 34, kBlack);
    Fill(p, 2, 2, 56, 6, winter ? kSnow : kMoss, winter ? 121 : 122, 0.1);
    return p;
}

// The lighthouse's tower, 44 × 150 (whole) or 44 × 60 (a broken stump): a tapering striped shaft.
inline Picture LighthouseTower(bool winter, bool ruins)
{
    const int height = ruins ? 60 : 150;
    Picture p(44, height);
    for (int y = 0; y < height; ++y)
    {
        const int fromBottom = height - 1 - y;
        const int half = int(22 - 8 * fromBottom / 150.0);
        const bool stripe = (fromBottom / 25) % 2 == 1;
        for (int x = 22 - half; x < 22 + half; ++x)
        {
            // A stump's top is jagged.
            if (ruins && y < (x * 7) % 12)
                continue;
            const bool edge = x == 22 - half || x == 22 + half - 1;
            const uint8_t* c = edge ? kLighthouseEdge : (stripe ? kLighthouseRed : kLighthouseWhite);
            p.Set(x, y, c[0], c[1], c[2]);
        }
    }
    if (winter)
        for (int y = ruins ? 10 : 0; y < (ruins ? 14 : 4); ++y)
            for (int x = 8; x < 36; ++x)
                p.Set(x, y, kSnow[0], kSnow[1], kSnow[2]);
    return p;
}

// The lamp room on top, 40 × 50: a dark roof over a glazed room.
inline Picture LighthouseLamp(bool winter)
{
    Picture p(40, 50);
    Fill(p, 4, 20, 32, 30, kStoneGrey, 123, 0.1);
    Frame(p, 4, 20, 32, 30, kBlack);
    Fill(p, 9, 24, 22, 20, kGlassLit, 124, 0.05);
    for (int y = 0; y < 20; ++y)
        for (int x = 20 - y; x < 20 + y; ++x)
        {
            const uint8_t* c = winter && y < 8 ? kSnow : kLighthouseEdge;
            p.Set(x, y, c[0], c[1], c[2]);
        }
    return p;
}

// The fallen lamp room, 40 × 16: a heap of stones.
inline Picture LighthouseRubble(bool winter)
{
    Picture p(40, 16);
    for (int i = 0; i < 5; ++i)
    {
        const int x0 = 2 + i * 7, y0 = 4 + (i % 2) * 4;
        Fill(p, x0, y0, 9, 16 - y0, kStoneGrey, 125 + i, 0.25);
        Frame(p, x0, y0, 9, 16 - y0, kBlack);
    }
    if (winter)
        for (int x = 4; x < 36; ++x)
            p.Set(x, 4 + (x / 7 % 2) * 4, kSnow[0], kSnow[1], kSnow[2]);
    return p;
}

// 20 × 14: a small cat curled up.
inline Picture PetCat()
{
    const uint8_t fur[3] = {200, 130, 60}, edge[3] = {90, 50, 20};
    Picture p = Ellipse(20, 14, fur, edge);
    p.Set(15, 1, edge[0], edge[1], edge[2]);
    p.Set(18, 1, edge[0], edge[1], edge[2]);
    p.Set(16, 5, 20, 20, 20);
    return p;
}

// 8 × 60: the dummy's post.
inline Picture DummyPost()
{
    Picture p(8, 60);
    Fill(p, 0, 0, 8, 60, kDarkTimber, 91);
    return p;
}

// 60 × 70: the straw dummy without its post, with a round target on its chest.
inline Picture DummyBody()
{
    Picture p = TrainingDummy();
    Picture body(60, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const uint8_t* c = &p.rgba[(size_t(y) * 60 + size_t(x)) * 4];
            const bool post = x >= 27 && x < 33 && y >= 60;
            if (c[3] != 0 && !post)
                body.Set(x, y, c[0], c[1], c[2], c[3]);
        }
    return body;
}

// A w × h crack in the crystal: a dark zigzag from the top down with a pale rim.
inline Picture CrystalCrack(int w, int h, int seed)
{
    Picture p(w, h);
    double x = w / 2.0;
    for (int y = 0; y < h; ++y)
    {
        x += (Noise(y / 6, seed, seed) - 0.5) * 3.0;
        x = std::clamp(x, 3.0, w - 4.0);
        for (int dx = -2; dx <= 2; ++dx)
        {
            const bool rim = dx == -2 || dx == 2;
            if (rim)
                p.Set(int(x) + dx, y, 200, 240, 255);
            else
                p.Set(int(x) + dx, y, 20, 40, 70);
        }
    }
    return p;
}

// 180 × 120, over the home's hall: the cracks and scorches of a damage stage, more the lower the
// stage (4 a hairline crack, 1 a ruin). Transparent elsewhere.
inline Picture HomeDamage(int stage)
{
    Picture p(180, 120);
    const int cracks = 5 - stage;
    const int starts[4][2] = {{40, 56}, {128, 60}, {90, 22}, {60, 90}};
    for (int c = 0; c < cracks; ++c)
    {
        double x = starts[c][0];
        for (int y = starts[c][1]; y < std::min(118, starts[c][1] + 30 + 8 * cracks); ++y)
        {
            x += (Noise(y / 4, c * 17 + 3, 140 + stage) - 0.5) * 4.0;
            x = std::clamp(x, 2.0, 177.0);
            for (int dx = -1; dx <= 1; ++dx)
                p.Set(int(x) + dx, y, 40, 30, 25);
        }
    }
    // From stage 2 down, soot around the door and the windows; a ruin has its roof holed.
    if (stage <= 2)
        for (int y = 40; y < 104; ++y)
            for (int x = 20; x < 160; ++x)
                if (Noise(x / 3, y / 3, 150 + stage) > (stage == 1 ? 0.68 : 0.82))
                    p.Set(x, y, 30, 25, 20, 200);
    if (stage == 1)
        for (int y = 14; y < 40; ++y)
            for (int x = 70; x < 110; ++x)
                if (std::abs(x - 90) + std::abs(y - 26) < 14)
                    p.Set(x, y, 15, 10, 10);
    return p;
}

// 24 × 34: the banner the home flies once the colony knows its biome.
inline Picture HomeBanner()
{
    const uint8_t green[3] = {60, 140, 70};
    return Polygon(24, 34, {{0, 0}, {24, 0}, {24, 34}, {12, 26}, {0, 34}}, green, kDarkTimber);
}

inline std::vector<Output> BuildingSkeletonOutputs()
{
    std::vector<Output> outputs = {
        {"gfx/spine/incubator/stand.png", IncubatorStand(), {}},
        {"gfx/spine/incubator/embers.png", Embers(), {}},
        {"gfx/spine/egg/egg.png", ScorpionEgg(), {}},
        {"gfx/spine/egg/crack.png", EggCrack(), {}},
        {"gfx/spine/pirate_lighthouse/light.png", Ellipse(60, 60, kGlassLit, kGlassLit), {}},
        {"gfx/spine/pet_house/house.png", PetHouse(), {}},
        {"gfx/spine/pet_house/cat.png", PetCat(), {}},
        {"gfx/spine/training_dummy/post.png", DummyPost(), {}},
        {"gfx/spine/training_dummy/body.png", DummyBody(), {}},
        {"gfx/spine/biome_crystal/crystal.png", BiomeCrystal(), {}},
        {"gfx/spine/biome_crystal/crack1.png", CrystalCrack(40, 260, 131), {}},
        {"gfx/spine/biome_crystal/crack2.png", CrystalCrack(40, 320, 132), {}},
        {"gfx/spine/home/house.png", Home(), {}},
        {"gfx/spine/home/portal.png", Ellipse(36, 52, kPortalGlow, kWhite), {}},
        {"gfx/spine/home/banner.png", HomeBanner(), {}},
    };
    for (int stage = 1; stage <= 4; ++stage)
        outputs.push_back({"gfx/spine/home/damage" + std::to_string(stage) + ".png", HomeDamage(stage), {}});
    for (bool winter : {false, true})
    {
        const std::string style = std::string("gfx/spine/pirate_lighthouse/") + (winter ? "winter_" : "forest_");
        outputs.push_back({style + "base.png", LighthouseBase(winter), {}});
        outputs.push_back({style + "tower.png", LighthouseTower(winter, false), {}});
        outputs.push_back({style + "tower_ruins.png", LighthouseTower(winter, true), {}});
        outputs.push_back({style + "lamp.png", LighthouseLamp(winter), {}});
        outputs.push_back({style + "lamp_ruins.png", LighthouseRubble(winter), {}});
    }
    return outputs;
}
} // namespace picturegen

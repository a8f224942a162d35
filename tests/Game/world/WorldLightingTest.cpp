// The world's lighting as a class of its own: its corner light pass against the same queries
// outside a pass, over a world wider than the pass's tiles with many lights, and a reveal in the
// middle of a pass.
#include "Source/Game/world/WorldLighting.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/StaticLight.h"
#include "tests/Game/world/LitWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr Color3i kWhite{255, 255, 255};
constexpr Color3i kUnlit{1, 1, 1};
constexpr int32_t kWidth = 70, kHeight = 52;

// A 70 x 52 world of 40-unit cells on the shipped blocks, every cell explored.
class WorldLightingTest : public worldtest::LitWorldTest
{
protected:
    void SetUp() override
    {
        LitWorldTest::SetUp();
        MakeLitWorld(kWidth, kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                world.GetCell(x, y)->flags = 0;
    }
    std::vector<Color3i> Corners(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        std::vector<Color3i> out;
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y)
            {
                Color3i c[4];
                world.GetLighting().GetCellCornerLights(CellPos{x, y}, world.GetCellFlags(x, y), c);
                out.insert(out.end(), c, c + 4);
            }
        return out;
    }
    // Every cell's flags, row by row, then each light's seen mark: what a pass may change besides
    // the corners it gives.
    std::vector<int32_t> FlagsAndSeenMarks(const std::vector<StaticLight>& lights)
    {
        std::vector<int32_t> state;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                state.push_back(world.GetCellFlags(x, y));
        for (const StaticLight& light : lights)
            state.push_back(light.seen);
        return state;
    }
};
} // namespace

// A lamp in an unexplored cell gives no light; revealed in the middle of a pass (by a query that
// explores, or by anything else), it lights the cells asked for after it, as outside a pass.
TEST_F(WorldLightingTest, ALampRevealedInThePassLightsTheCellsAfterIt)
{
    WorldLighting& lighting = world.GetLighting();
    world.SetHorizonRow(2);
    world.SetMinimumLight(20);
    StaticLight lamp;
    lamp.x = 30;
    lamp.y = 30;
    lamp.radius = 5;
    lamp.red = lamp.green = lamp.blue = 200;
    lamp.intensity = 1.0f;
    lamp.seen = 1;
    lamp.centreX = 30 * 40.0f + 20.0f;
    lamp.centreY = 30 * 40.0f + 20.0f;
    lighting.GetStaticLights().push_back(lamp);
    lighting.RebuildStaticLightsTree();
    const auto run = [&](bool pass) {
        world.GetCell(30, 30)->flags = CellFlags::kHidden;
        if (pass)
            lighting.BeginCornerLightPass();
        std::vector<Color3i> before = Corners(20, 20, 40, 40);
        world.RevealCells(CellPos{30, 30}, 1);
        std::vector<Color3i> after = Corners(20, 20, 40, 40);
        if (pass)
            lighting.EndCornerLightPass();
        return std::make_pair(before, after);
    };
    const auto plain = run(false);
    const auto shared = run(true);
    EXPECT_EQ(shared.first, plain.first);
    EXPECT_EQ(shared.second, plain.second);
    EXPECT_NE(plain.first, plain.second) << "the revealed lamp shines";
}

// A corner light pass shares the static light of neighbouring cells; over a world wider than the
// pass's tiles, with many lamps of every reach, some on leaf edges, some unexplored, some never
// reached yet, windows, a lamp that takes light away, point lights and daylight over and under
// the horizon, every pass (the first, which explores, and the later ones) gives the corners and
// the explored cells that the same queries give outside a pass, column by column and row by row.
TEST_F(WorldLightingTest, ACornerPassOverManyLightsGivesThePlainValues)
{
    WorldLighting& lighting = world.GetLighting();
    world.SetHorizonRow(12);
    const int16_t stone = static_cast<int16_t>(Block("stone").id);
    uint32_t seed = 11;
    const auto roll = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % n);
    };
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            WorldCell* cell = world.GetCell(x, y);
            cell->front = y > 12 && (x / 5 + y / 4) % 3 != 0 ? stone : -1;
            cell->flags = roll(4) == 0 ? CellFlags::kHidden : 0;
        }
    std::vector<StaticLight>& lights = lighting.GetStaticLights();
    for (int i = 0; i < 90; ++i)
    {
        StaticLight light;
        // Every third lamp on a leaf edge (a multiple of the leaf's width).
        light.x = i % 3 == 0 ? 9 * roll(8) : roll(kWidth);
        light.y = i % 3 == 0 ? 9 * roll(6) : roll(kHeight);
        light.radius = 2 + roll(7);
        light.red = 60 + roll(196);
        light.green = 60 + roll(196);
        light.blue = 60 + roll(196);
        light.intensity = 0.3f + 0.1f * static_cast<float>(roll(8));
        light.kind = i % 10 == 0 ? StaticLight::kDaylight : i % 17 == 0 ? StaticLight::kLava : StaticLight::kNormal;
        light.centreX = static_cast<float>(light.x) * 40.0f + 20.0f;
        light.centreY = static_cast<float>(light.y) * 40.0f + 20.0f;
        light.seen = roll(3) == 0 ? 0 : 1;
        lights.push_back(light);
    }
    lights[5].red = -80;
    lighting.RebuildStaticLightsTree();
    DLightPos red(vec2f(900.0f, 700.0f), 3, 1.0f, Color3i{255, 40, 0}, true);
    DLightPos blue(vec2f(2000.0f, 1500.0f), 4, 0.8f, Color3i{0, 60, 255}, true);
    red.SetActive(true);
    blue.SetActive(true);
    world.SetPointerPosition(500, 400);

    std::vector<uint16_t> flags;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            flags.push_back(world.GetCellFlags(x, y));
    const std::vector<StaticLight> start = lights;
    // Three frames from the starting state, each in a pass or not; the corners of every frame, then
    // the cells' flags and the lights' seen marks at the end.
    const auto frames = [&](bool pass, bool byColumns) {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                world.GetCell(x, y)->flags = flags[static_cast<size_t>(y * kWidth + x)];
        lights = start;
        std::vector<Color3i> out;
        for (int frame = 0; frame < 3; ++frame)
        {
            if (pass)
                lighting.BeginCornerLightPass();
            // The view leaves a margin of the world out, as a drawing pass does.
            const int32_t outer = byColumns ? kWidth - 3 : kHeight - 2, inner = byColumns ? kHeight - 2 : kWidth - 3;
            for (int32_t i = 1; i < outer; ++i)
                for (int32_t j = 2; j < inner; ++j)
                {
                    const int32_t x = byColumns ? i : j, y = byColumns ? j : i;
                    Color3i c[4];
                    lighting.GetCellCornerLights(CellPos{x, y}, world.GetCellFlags(x, y), c);
                    out.insert(out.end(), c, c + 4);
                }
            if (pass)
                lighting.EndCornerLightPass();
        }
        return std::make_pair(out, FlagsAndSeenMarks(lights));
    };
    for (bool byColumns : {true, false})
    {
        const auto plain = frames(false, byColumns);
        const auto shared = frames(true, byColumns);
        ASSERT_EQ(shared.first.size(), plain.first.size());
        size_t differing = 0;
        for (size_t i = 0; i < plain.first.size(); ++i)
            differing += shared.first[i] == plain.first[i] ? 0 : 1;
        EXPECT_EQ(differing, 0u) << (byColumns ? "by columns" : "by rows");
        EXPECT_EQ(shared.second, plain.second) << (byColumns ? "by columns" : "by rows");
    }
    // The scene is lit: lamps shine into many corners, and daylight whitens others.
    const auto lit = frames(false, true).first;
    EXPECT_GT(
        std::count_if(lit.begin(), lit.end(), [](const Color3i& c) { return c != kWhite && c.r > 60 && c != kUnlit; }),
        500);
    EXPECT_GT(std::count(lit.begin(), lit.end(), kWhite), 100);
}

namespace
{
// A lamp of the corner pass cases: its cell, reach, grey level and whether it was seen before.
struct PassLamp
{
    int32_t x, y, radius, level;
    bool seen;
};

// A scene of the corner pass cases: its lamps in list order, the view the passes visit, the cell
// whose corners no lamp reaches (-1 for none), a lamp whose cell is hidden after the second frame
// (-1 for none), and whether lamps light corners below white.
struct PassCase
{
    const char* name;
    std::vector<PassLamp> lamps;
    int32_t x0, y0, x1, y1;
    CellPos dark;
    int32_t hiddenAfterSecondFrame;
    bool lampLit;
};
} // namespace

// Over four frames, a corner light pass gives every corner, every cell's flags and every lamp's
// seen mark that the same queries give outside a pass: with lamps just outside the view reaching
// into it, with many lamps overlapping in daylight and below it, with a cell that no lamp reaches,
// and when the first lamp of white cells is hidden between passes (the next lamp of their queries
// is then explored).
TEST_F(WorldLightingTest, CornerPassCasesGiveThePlainValues)
{
    WorldLighting& lighting = world.GetLighting();
    world.SetHorizonRow(12);
    world.SetMinimumLight(20);
    std::vector<PassLamp> crowd;
    for (int i = 0; i < 16; ++i)
        crowd.push_back(PassLamp{24 + i % 4, 13 + i / 4, 3 + i % 3, 90 + 10 * i, i % 3 != 0});
    const PassCase cases[] = {
        {"lamps at the view's edge",
         {{9, 8, 5, 220, false}, {41, 20, 4, 180, true}, {25, 4, 6, 200, false}, {30, 31, 3, 240, true}},
         10,
         5,
         40,
         30,
         CellPos{-1, -1},
         -1,
         true},
        {"many overlapping lamps", crowd, 14, 3, 44, 28, CellPos{-1, -1}, -1, true},
        {"a cell without a light",
         {{12, 20, 3, 200, true}, {50, 25, 4, 160, false}},
         5,
         8,
         60,
         40,
         CellPos{30, 36},
         -1,
         true},
        {"the first lamp of white cells hidden",
         {{20, 6, 4, 200, true}, {22, 7, 5, 150, false}},
         10,
         1,
         35,
         20,
         CellPos{-1, -1},
         0,
         false},
    };
    for (const PassCase& scene : cases)
    {
        SCOPED_TRACE(scene.name);
        std::vector<StaticLight>& lights = lighting.GetStaticLights();
        lights.clear();
        for (const PassLamp& lamp : scene.lamps)
        {
            StaticLight light;
            light.x = lamp.x;
            light.y = lamp.y;
            light.radius = lamp.radius;
            light.red = light.green = light.blue = lamp.level;
            light.intensity = 1.0f;
            light.centreX = static_cast<float>(lamp.x) * 40.0f + 20.0f;
            light.centreY = static_cast<float>(lamp.y) * 40.0f + 20.0f;
            light.seen = lamp.seen ? 1 : 0;
            lights.push_back(light);
        }
        lighting.RebuildStaticLightsTree();
        const std::vector<StaticLight> start = lights;
        const auto frames = [&](bool pass) {
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    world.GetCell(x, y)->flags = (x * 7 + y * 3) % 5 == 0 ? CellFlags::kHidden : 0;
            for (const PassLamp& lamp : scene.lamps)
                world.GetCell(lamp.x, lamp.y)->flags = 0;
            lights = start;
            std::vector<Color3i> out;
            for (int frame = 0; frame < 4; ++frame)
            {
                if (frame == 2 && scene.hiddenAfterSecondFrame >= 0)
                {
                    const PassLamp& lamp = scene.lamps[static_cast<size_t>(scene.hiddenAfterSecondFrame)];
                    world.GetCell(lamp.x, lamp.y)->flags = CellFlags::kHidden;
                }
                if (pass)
                    lighting.BeginCornerLightPass();
                const std::vector<Color3i> corners = Corners(scene.x0, scene.y0, scene.x1, scene.y1);
                out.insert(out.end(), corners.begin(), corners.end());
                if (pass)
                    lighting.EndCornerLightPass();
            }
            return std::make_pair(out, FlagsAndSeenMarks(lights));
        };
        const auto plain = frames(false);
        const auto shared = frames(true);
        EXPECT_EQ(shared.first, plain.first);
        EXPECT_EQ(shared.second, plain.second);
        // The scene has white corners and lamp-lit ones.
        EXPECT_GT(std::count(plain.first.begin(), plain.first.end(), kWhite), 20);
        if (scene.lampLit)
        {
            EXPECT_GT(std::count_if(plain.first.begin(), plain.first.end(),
                                    [](const Color3i& c) { return c != kWhite && c.r > 60; }),
                      20);
        }
        if (scene.dark.x >= 0)
        {
            // Far from every lamp, the cell's corners are what they are without any lamp.
            Color3i lit[4], unlit[4];
            lighting.BeginCornerLightPass();
            lighting.GetCellCornerLights(scene.dark, world.GetCellFlags(scene.dark.x, scene.dark.y), lit);
            lighting.EndCornerLightPass();
            lights.clear();
            lighting.RebuildStaticLightsTree();
            lighting.GetCellCornerLights(scene.dark, world.GetCellFlags(scene.dark.x, scene.dark.y), unlit);
            EXPECT_TRUE(std::equal(lit, lit + 4, unlit));
        }
        if (scene.hiddenAfterSecondFrame >= 0)
        {
            EXPECT_EQ(lights[1].seen, 1) << "the next lamp of the white cells' queries is explored";
        }
    }
}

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
        std::vector<int32_t> state;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                state.push_back(world.GetCellFlags(x, y));
        for (const StaticLight& light : lights)
            state.push_back(light.seen);
        return std::make_pair(out, state);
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

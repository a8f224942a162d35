// The static lights' tree: its leaves and margins, the light at a point and at a cell's corners,
// hidden and seen lights, daylight-strength lights, and lights on leaf edges counted once.
#include "Source/Game/render/StaticLightsTree.h"
#include "tests/Game/render/FakeLightWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

using lighttest::FakeLightWorld;

namespace
{
StaticLight Light(int32_t x, int32_t y, int32_t radius, float intensity = 1.0f, int32_t kind = StaticLight::kNormal)
{
    StaticLight light;
    light.x = x;
    light.y = y;
    light.radius = radius;
    light.kind = kind;
    light.red = light.green = light.blue = 255;
    light.intensity = intensity;
    // The cell centre in a 40-unit grid.
    light.centreX = static_cast<float>(x) * 40.0f + 20.0f;
    light.centreY = static_cast<float>(y) * 40.0f + 20.0f;
    return light;
}

Color3i Grey(int32_t v) { return Color3i{v, v, v}; }

// The leaf whose light list holds the light index, or null.
const StaticLightsTree::Node* LeafOf(const StaticLightsTree& tree, uint32_t light)
{
    for (const StaticLightsTree::Node& node : tree.GetNodes())
        for (uint32_t i = node.first; node.leaf && i < node.first + node.count; ++i)
            if (tree.GetLightIndices()[i] == light)
                return &node;
    return nullptr;
}

class StaticLightsTreeTest : public ::testing::Test
{
protected:
    Color3i At(float x, float y) { return tree.ColorAt(world, vec2f(x, y)); }

    FakeLightWorld world;
    std::vector<StaticLight> lights;
    StaticLightsTree tree;
};
} // namespace

TEST_F(StaticLightsTreeTest, LeafMarginsGrowWithEveryLight)
{
    lights = {Light(2, 2, 4)};
    tree.Build(&lights, 10, 10);
    ASSERT_EQ(tree.GetNodes().size(), 1u) << "an extent of one leaf is a single leaf";
    EXPECT_EQ(tree.GetNodes()[0].margin, 3);
    lights = {Light(2, 2, 4), Light(3, 3, 4), Light(4, 4, 4)};
    tree.Build(&lights, 10, 10);
    EXPECT_EQ(tree.GetNodes()[0].margin, 5);
    // An inner node takes the largest margin of its children.
    lights = {Light(2, 2, 4), Light(300, 300, 12)};
    tree.Build(&lights, 500, 10);
    EXPECT_EQ(tree.GetNodes()[0].margin, 7);
}

TEST_F(StaticLightsTreeTest, LeavesOfAFiveHundredCellWorld)
{
    lights = {Light(8, 0, 4), Light(7, 0, 4), Light(499, 499, 4)};
    tree.Build(&lights, 500, 10);
    const StaticLightsTree::Node* second = LeafOf(tree, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->right - second->left, 7.8125f);
    EXPECT_FLOAT_EQ(second->left, 8.0f) << "the second leaf of the top row";
    EXPECT_FLOAT_EQ(second->top, 0.0f);
    const StaticLightsTree::Node* first = LeafOf(tree, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->left, 0.0f);
    ASSERT_NE(LeafOf(tree, 2), nullptr) << "the last cell is inside";
    // Empty quarters are dropped: three lights, at most three leaves.
    size_t leaves = 0;
    for (const StaticLightsTree::Node& node : tree.GetNodes())
        leaves += node.leaf ? 1 : 0;
    EXPECT_EQ(leaves, 3u);
}

TEST_F(StaticLightsTreeTest, NoRootForNothingToHold)
{
    tree.Build(&lights, 500, 10);
    EXPECT_FALSE(tree.HasRoot());
    lights = {Light(1, 1, 4)};
    tree.Build(&lights, 0, 10);
    EXPECT_FALSE(tree.HasRoot());
    tree.Build(&lights, 500, 0);
    EXPECT_FALSE(tree.HasRoot()) << "a leaf size below one would split forever";
    EXPECT_EQ(At(60.0f, 60.0f), Grey(0));
}

TEST_F(StaticLightsTreeTest, LightFallsOffWithTheSquaredDistance)
{
    lights = {Light(5, 5, 4)};
    tree.Build(&lights, 20, 10);
    EXPECT_EQ(At(220.0f, 220.0f), Grey(200));
    // 80 units of a 160-unit reach: 200 - 200 / 4.
    EXPECT_EQ(At(300.0f, 220.0f), Grey(150));
    EXPECT_EQ(At(380.0f, 220.0f), Grey(0)) << "the reach itself is outside";
    lights[0].red = 100;
    lights[0].blue = 0;
    EXPECT_EQ(At(220.0f, 220.0f), (Color3i{78, 200, 0}));
}

TEST_F(StaticLightsTreeTest, AHiddenLightIsNotSeenUntilItsCellIsRevealed)
{
    lights = {Light(5, 5, 4), Light(6, 5, 3, 1.0f, StaticLight::kLava)};
    tree.Build(&lights, 20, 10);
    world.hidden = {{5, 5}, {6, 5}};
    EXPECT_EQ(At(220.0f, 220.0f), Grey(0));
    EXPECT_EQ(lights[0].seen, 0);
    EXPECT_TRUE(world.reveals.empty());

    world.hidden.clear();
    EXPECT_EQ(At(220.0f, 220.0f), Grey(255));
    EXPECT_EQ(lights[0].seen, 1);
    EXPECT_EQ(lights[1].seen, 1);
    ASSERT_EQ(world.reveals.size(), 1u) << "lava reveals nothing";
    EXPECT_EQ(world.reveals[0], (std::array<int32_t, 3>{5, 5, 4}));
    At(220.0f, 220.0f);
    EXPECT_EQ(world.reveals.size(), 1u) << "only the first time";
}

TEST_F(StaticLightsTreeTest, WindowsShineWithTheDaylightStrengthOfTheirRow)
{
    // The horizon is row 10: below it the minimum light, above it the ambient light level.
    lights = {Light(5, 11, 4, 1.0f, StaticLight::kDaylight), Light(15, 10, 4, 1.0f, StaticLight::kDaylight)};
    tree.Build(&lights, 20, 10);
    world.ambient = 180;
    EXPECT_EQ(At(220.0f, 460.0f), Grey(35));
    EXPECT_EQ(At(620.0f, 420.0f), Grey(180));
}

TEST_F(StaticLightsTreeTest, TheFirstLightToMakeWhiteEndsTheWalk)
{
    lights = {Light(5, 5, 4, 2.0f), Light(6, 6, 4)};
    tree.Build(&lights, 20, 10);
    EXPECT_EQ(At(220.0f, 220.0f), Grey(255));
    EXPECT_EQ(lights[1].seen, 0) << "never reached";
}

TEST_F(StaticLightsTreeTest, ALightOnALeafEdgeCountsOnce)
{
    // In a 500-cell tree column 31 lies on the edge of two leaves, column 30 inside one.
    lights = {Light(31, 3, 4), Light(30, 20, 4)};
    tree.Build(&lights, 500, 10);
    size_t holders = 0;
    for (uint32_t index : tree.GetLightIndices())
        holders += index == 0 ? 1 : 0;
    EXPECT_EQ(holders, 2u);
    EXPECT_EQ(At(31 * 40.0f + 20.0f, 3 * 40.0f + 20.0f), Grey(200));
    EXPECT_EQ(At(30 * 40.0f + 20.0f, 20 * 40.0f + 20.0f), Grey(200));
    Color3i corners[4] = {};
    tree.ColorAtCellCorners(world, vec2f(31.0f, 3.0f), corners);
    // 800 squared units from its centre: (1 - 800 / 25600) x 200, once.
    EXPECT_EQ(corners[0], Grey(193));
}

TEST_F(StaticLightsTreeTest, CornersOfACellAndItsNeighbour)
{
    // Radius 2 (80 units) from the centre of cell (5, 5): its own corners are 800 squared units
    // away, (1 - 800 / 6400) x 200 = 175; the far corners of cell (6, 5) are 4000 away, 75.
    lights = {Light(5, 5, 2)};
    tree.Build(&lights, 20, 10);
    Color3i own[4] = {};
    tree.ColorAtCellCorners(world, vec2f(5.0f, 5.0f), own);
    for (const Color3i& corner : own)
        EXPECT_EQ(corner, Grey(175));
    Color3i right[4] = {Color3i{255, 255, 255}, Color3i{250, 0, 0}, {}, {}};
    tree.ColorAtCellCorners(world, vec2f(5.6f, 4.7f), right);
    EXPECT_EQ(right[0], Grey(255)) << "a white corner takes nothing";
    EXPECT_EQ(right[1], (Color3i{255, 75, 75}));
    EXPECT_EQ(right[2], Grey(75));
    EXPECT_EQ(right[3], Grey(175));
}

TEST_F(StaticLightsTreeTest, QueriesGiveWhatTheWalkOverTheNodesGives)
{
    // Crowded lights of every radius over a 500-cell tree; for points everywhere, including
    // fractions on leaf and margin edges, the light must be the sum over the leaves that the
    // tree's margin walk reaches, in its order, each light once.
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> place(120, 260), radius(1, 9), channel(0, 255);
    for (int i = 0; i < 400; ++i)
    {
        StaticLight light = Light(place(random), place(random), radius(random), 0.3f + 0.001f * static_cast<float>(i));
        light.red = channel(random);
        light.green = channel(random);
        light.blue = channel(random);
        lights.push_back(light);
    }
    tree.Build(&lights, 500, 10);
    const auto walk = [&](float x, float y) {
        std::vector<const StaticLightsTree::Node*> leaves;
        const auto visit = [&](auto&& self, int32_t index) -> void {
            const StaticLightsTree::Node& n = tree.GetNodes()[static_cast<size_t>(index)];
            const float m = static_cast<float>(n.margin);
            if (x - m > n.right || n.left > x + m || y - m > n.bottom || n.top > y + m)
                return;
            if (n.leaf)
                leaves.push_back(&n);
            for (int32_t child : n.children)
                if (child >= 0)
                    self(self, child);
        };
        visit(visit, 0);
        Color3i sum;
        std::set<uint32_t> used;
        for (const StaticLightsTree::Node* leaf : leaves)
            for (uint32_t i = leaf->first; i < leaf->first + leaf->count; ++i)
            {
                const uint32_t index = tree.GetLightIndices()[i];
                if (!used.insert(index).second)
                    continue;
                const StaticLight& l = lights[index];
                const float reach2 = static_cast<float>(l.radius * 40 * l.radius * 40);
                const float dx = x * 40.0f - l.centreX, dy = y * 40.0f - l.centreY, d2 = dx * dx + dy * dy;
                if (!(d2 < reach2))
                    continue;
                const float f = l.intensity * 200.0f;
                const int32_t w = static_cast<int32_t>(f - f * d2 / reach2);
                sum =
                    Color3i(std::clamp(sum.r + l.red * w / 255, 0, 255), std::clamp(sum.g + l.green * w / 255, 0, 255),
                            std::clamp(sum.b + l.blue * w / 255, 0, 255));
                if (sum == Grey(255))
                    return sum;
            }
        return sum;
    };
    std::uniform_real_distribution<float> anywhere(100.0f, 290.0f);
    for (int i = 0; i < 20000; ++i)
    {
        float x = anywhere(random), y = anywhere(random);
        if (i % 4 == 1)
            x = std::floor(x);
        if (i % 4 == 2)
            y = std::floor(y * 8.0f) / 8.0f;
        ASSERT_EQ(At(x * 40.0f, y * 40.0f), walk(x, y)) << x << ", " << y;
    }
}

TEST_F(StaticLightsTreeTest, CornerQueriesGiveWhatTheWalkOverTheNodesGives)
{
    // Crowded seen lights of every radius; for cells everywhere, from corners already partly lit,
    // the four corners must take what the margin walk's leaves give them, each light once, a
    // saturated corner nothing more, and the walk ends once all four are saturated.
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> place(120, 260), radius(1, 9), channel(0, 255);
    for (int i = 0; i < 400; ++i)
    {
        StaticLight light = Light(place(random), place(random), radius(random), 0.2f + 0.002f * static_cast<float>(i));
        light.red = channel(random);
        light.green = channel(random);
        light.blue = channel(random);
        light.seen = 1;
        lights.push_back(light);
    }
    tree.Build(&lights, 500, 10);
    const auto saturated = [](const Color3i& c) { return c.r > 254 && c.g > 254 && c.b > 254; };
    const auto walk = [&](int32_t cx, int32_t cy, Color3i corners[4]) {
        const float x = static_cast<float>(cx), y = static_cast<float>(cy);
        std::vector<const StaticLightsTree::Node*> leaves;
        const auto visit = [&](auto&& self, int32_t index) -> void {
            const StaticLightsTree::Node& n = tree.GetNodes()[static_cast<size_t>(index)];
            const float m = static_cast<float>(n.margin);
            if (x - m > n.right || n.left > x + m || y - m > n.bottom || n.top > y + m)
                return;
            if (n.leaf)
                leaves.push_back(&n);
            for (int32_t child : n.children)
                if (child >= 0)
                    self(self, child);
        };
        visit(visit, 0);
        constexpr int32_t kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::set<uint32_t> used;
        for (const StaticLightsTree::Node* leaf : leaves)
            for (uint32_t i = leaf->first; i < leaf->first + leaf->count; ++i)
            {
                const uint32_t index = tree.GetLightIndices()[i];
                if (!used.insert(index).second)
                    continue;
                const StaticLight& l = lights[index];
                const float reach2 = static_cast<float>(l.radius * 40 * l.radius * 40);
                const float f = l.intensity * 200.0f;
                for (int k = 0; k < 4; ++k)
                {
                    const float dx = static_cast<float>(cx + kCorners[k][0]) * 40.0f - (l.x * 40.0f + 20.0f);
                    const float dy = static_cast<float>(cy + kCorners[k][1]) * 40.0f - (l.y * 40.0f + 20.0f);
                    const float d2 = dx * dx + dy * dy;
                    if (saturated(corners[k]) || !(d2 < reach2))
                        continue;
                    const int32_t w = static_cast<int32_t>((1.0f - d2 / reach2) * f);
                    Color3i& c = corners[k];
                    c = Color3i(std::clamp(c.r + l.red * w / 255, 0, 255), std::clamp(c.g + l.green * w / 255, 0, 255),
                                std::clamp(c.b + l.blue * w / 255, 0, 255));
                }
                if (std::all_of(corners, corners + 4, saturated))
                    return;
            }
    };
    std::uniform_int_distribution<int32_t> cell(105, 275), start(0, 255);
    for (int i = 0; i < 5000; ++i)
    {
        const int32_t cx = cell(random), cy = cell(random);
        Color3i corners[4], expected[4];
        for (int k = 0; k < 4; ++k)
            corners[k] = i % 5 == 0 ? Grey(255) : Color3i(start(random) / 2, start(random) / 2, start(random) / 2);
        std::copy(corners, corners + 4, expected);
        tree.ColorAtCellCorners(world, vec2f(static_cast<float>(cx), static_cast<float>(cy)), corners);
        walk(cx, cy, expected);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(corners[k], expected[k]) << cx << ", " << cy << " corner " << k;
    }
}

// A corner pass's shared sums give what the corner query gives every cell: crowded lights of every
// radius, some on leaf edges (multiples of the leaf size), some in hidden cells, windows; for every
// cell of a region wider than a tile, from corners already partly lit, min(255, start + sum) is the
// query's corner. Cells whose query visits an unseen light or one that takes light away are left
// to the query, and a white cell only where the first light it reaches is unseen. A reveal makes
// the sums be worked out again.
TEST_F(StaticLightsTreeTest, CornerSumsOfAPassGiveWhatTheCornerQueryGives)
{
    std::mt19937 random(9);
    std::uniform_int_distribution<int32_t> place(100, 180), radius(1, 9), channel(0, 255), percent(0, 99);
    for (int i = 0; i < 300; ++i)
    {
        const bool edge = i % 4 == 0;
        StaticLight light = Light(edge ? 10 * (place(random) / 10) : place(random), place(random), radius(random),
                                  0.2f + 0.003f * static_cast<float>(i), i % 15 == 0 ? StaticLight::kDaylight : 0);
        light.red = channel(random);
        light.green = channel(random);
        light.blue = channel(random);
        light.seen = percent(random) < 97 ? 1 : 0;
        if (percent(random) < 3)
            world.hidden.insert({light.x, light.y});
        lights.push_back(light);
    }
    lights[7].green = -40;
    tree.Build(&lights, 500, 10);
    const auto query = [&](int32_t x, int32_t y, Color3i corners[4]) {
        // The query marks lights seen: it runs on a copy of the list, which it leaves as it was.
        const std::vector<StaticLight> saved = lights;
        tree.ColorAtCellCorners(world, vec2f(static_cast<float>(x), static_cast<float>(y)), corners);
        lights = saved;
    };
    int shared = 0, left = 0;
    std::uniform_int_distribution<int32_t> start(0, 255);
    uint64_t reveals = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        tree.BeginCornerPass(world);
        for (int32_t x = 90; x < 190; ++x)
        {
            // Halfway through the second pass a hidden lamp in the region is revealed.
            if (pass == 1 && x == 140)
                for (const StaticLight& light : lights)
                    if (light.y > 100 && world.hidden.erase({light.x, light.y}) != 0)
                    {
                        ++reveals;
                        break;
                    }
            for (int32_t y = 90; y < 190; ++y)
            {
                Color3i corners[4], expected[4];
                const bool white = (x + y) % 7 == 0;
                for (int k = 0; k < 4; ++k)
                    corners[k] = white ? Grey(255) : Color3i(start(random) / 2, start(random) / 2, start(random) / 2);
                std::copy(corners, corners + 4, expected);
                query(x, y, expected);
                uint8_t sums[4][3];
                if (!tree.CornerSums(world, reveals, x, y, white, sums))
                {
                    ++left;
                    continue;
                }
                ++shared;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(Color3i(std::min(255, corners[k].r + sums[k][0]),
                                      std::min(255, corners[k].g + sums[k][1]),
                                      std::min(255, corners[k].b + sums[k][2])),
                              expected[k])
                        << x << ", " << y << " corner " << k << " pass " << pass;
            }
        }
    }
    EXPECT_EQ(reveals, 1u);
    EXPECT_GT(shared, 15000);
    EXPECT_GT(left, 100) << "unseen lights leave cells to the query";
    EXPECT_LT(left, 6000);
    uint8_t sums[4][3];
    EXPECT_FALSE(tree.CornerSums(world, reveals, 600, 10, false, sums)) << "outside the tree's square";
}

// The sums of a pass are kept for the next while nothing they come from has changed; a light
// changed in place (no new tree, no reveal counted), a light's cell hidden, or a window's daylight
// strength changed between passes gives the next pass's sums anew: every pass matches the query.
TEST_F(StaticLightsTreeTest, CornerSumsKeptFromPassToPassFollowEveryChangeOfTheirLights)
{
    std::mt19937 random(4);
    std::uniform_int_distribution<int32_t> place(100, 150), radius(2, 6);
    for (int i = 0; i < 40; ++i)
    {
        lights.push_back(Light(place(random), place(random), radius(random), 0.3f,
                               i % 10 == 0 ? StaticLight::kDaylight : StaticLight::kNormal));
        lights.back().seen = 1;
    }
    tree.Build(&lights, 500, 10);
    const struct
    {
        const char* change;
        std::function<void()> apply;
    } passes[] = {
        {"none", [] {}},
        {"the same again", [] {}},
        {"a colour in place", [&] { lights[3].red = 20; }},
        {"a strength in place", [&] { lights[5].intensity = 0.9f; }},
        {"a reach in place", [&] { lights[7].radius = 1; }},
        {"a lamp's cell hidden",
         [&] {
             world.hidden.insert({lights[9].x, lights[9].y});
         }},
        {"the daylight", [&] { world.minimum = world.ambient = 90; }},
    };
    for (const auto& pass : passes)
    {
        pass.apply();
        tree.BeginCornerPass(world);
        int shared = 0;
        for (int32_t x = 96; x < 160; ++x)
            for (int32_t y = 96; y < 160; ++y)
            {
                Color3i expected[4] = {Grey(10), Grey(10), Grey(10), Grey(10)};
                const std::vector<StaticLight> saved = lights;
                tree.ColorAtCellCorners(world, vec2f(static_cast<float>(x), static_cast<float>(y)), expected);
                lights = saved;
                uint8_t sums[4][3];
                if (!tree.CornerSums(world, 0, x, y, false, sums))
                    continue;
                ++shared;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(Color3i(std::min(255, 10 + sums[k][0]), std::min(255, 10 + sums[k][1]),
                                      std::min(255, 10 + sums[k][2])),
                              expected[k])
                        << x << ", " << y << " corner " << k << " after " << pass.change;
            }
        EXPECT_GT(shared, 3000) << pass.change;
    }
}

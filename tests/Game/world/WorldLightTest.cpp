// The world's light queries on the shipped blocks: daylight and its tint, the fog-of-war and
// full-light switches, hidden cells, lava, the lamp's static light at points and corners, the
// glow of dropped resources, the point lights and the pointer light.
#include "Source/Game/app/Game.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/StaticLight.h"
#include "core/Config.h"
#include "tests/Game/world/LitWorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr Color3i kWhite{255, 255, 255};
constexpr Color3i kUnlit{1, 1, 1};
constexpr Color3i kBlack{0, 0, 0};

Color3i Grey(int32_t v) { return Color3i{v, v, v}; }

// A 20 x 20 world of 40-unit cells on the shipped blocks: the horizon is row 10, the open sky down
// to it explored as a ready world's is, every cell below hidden.
class WorldLightTest : public worldtest::LitWorldTest
{
protected:
    void SetUp() override
    {
        LitWorldTest::SetUp();
        MakeLitWorld(20, 20);
        for (int32_t y = 0; y <= 10; ++y)
            for (int32_t x = 0; x < 20; ++x)
                Reveal(x, y);
    }
    static vec2f Centre(int32_t x, int32_t y) { return vec2f(x * 40.0f + 20.0f, y * 40.0f + 20.0f); }
    void Reveal(int32_t x, int32_t y) { world.GetCell(x, y)->flags &= static_cast<uint16_t>(~CellFlags::kHidden); }
    // A row of stone that keeps the daylight of the rows above from the rows below.
    void Roof(int32_t y)
    {
        for (int32_t x = 0; x < 20; ++x)
            world.GetCell(x, y)->front = static_cast<int16_t>(Block("stone").id);
    }
    // The shipped block's light at the cell, with the tree rebuilt.
    void BlockLight(const char* block, int32_t x, int32_t y)
    {
        world.AddBlockLight(CellPos{x, y}, Block(block));
        world.RebuildStaticLightsTree();
    }
    std::array<Color3i, 4> Corners(int32_t x, int32_t y, uint16_t flags)
    {
        std::array<Color3i, 4> corners;
        world.GetCellCornerLights(CellPos{x, y}, flags, corners.data());
        return corners;
    }
    Ref<DynamicEntity> Drop(const vec2f& at, bool glow)
    {
        Ref<DynamicEntity> entity = new DynamicEntity();
        entity->SetPosition(at);
        entity->SetGlow(glow);
        world.AddDroppedEntity(entity.Get());
        return entity;
    }
};
} // namespace

TEST_F(WorldLightTest, TheShippedLightBlocksMakeTheirLights)
{
    BlockLight("lamp", 5, 15);
    BlockLight("torch", 2, 3);
    const std::vector<StaticLight>& lights = world.GetStaticLights();
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].radius, 5);
    EXPECT_EQ((Color3i{lights[0].red, lights[0].green, lights[0].blue}), (Color3i{255, 190, 110}));
    EXPECT_FLOAT_EQ(lights[0].intensity, 0.9f);
    EXPECT_EQ(lights[0].kind, StaticLight::kNormal);
    EXPECT_EQ(vec2f(lights[0].centreX, lights[0].centreY), Centre(5, 15));
    EXPECT_EQ(lights[1].radius, 6);
    EXPECT_EQ((Color3i{lights[1].red, lights[1].green, lights[1].blue}), kWhite);
    EXPECT_FLOAT_EQ(lights[1].intensity, 1.0f);
    EXPECT_TRUE(Block("window").HasProperty(Prop_window));
}

TEST_F(WorldLightTest, WithoutFogOfWarEverythingIsWhite)
{
    world.SetFogOfWar(false);
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), CellFlags::kHidden, -1), kWhite);
    EXPECT_EQ(Corners(5, 18, 0), (std::array<Color3i, 4>{kWhite, kWhite, kWhite, kWhite}));
    world.SetFogOfWar(true);
    m_game->SetFullLight(true);
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), 0, -1), kWhite);
    EXPECT_EQ(Corners(5, 18, CellFlags::kHidden), (std::array<Color3i, 4>{kWhite, kWhite, kWhite, kWhite}));
}

TEST_F(WorldLightTest, DaylightIsTintedByTheAmbientColour)
{
    world.SetAmbientColour(Color3i{200, 100, 50});
    EXPECT_EQ(world.GetLightAt(Centre(3, 2), 0, -1), (Color3i{200, 100, 50}));
    world.SetAmbientLight(100);
    EXPECT_EQ(world.GetLightAtCell(CellPos{3, 2}, 0, -1), (Color3i{78, 39, 19}));
    // Under the ground an explored cell lit through an explored neighbour of an open background has
    // the background's colour, black here; a hidden one the minimum light.
    Reveal(5, 18);
    Reveal(5, 19);
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), 0, -1), kBlack);
    world.SetAmbientColour(kWhite);
    EXPECT_EQ(world.GetLightAt(Centre(6, 18), 0, -1), Grey(35));
}

TEST_F(WorldLightTest, AHiddenCellShowsOnlyItsDaylight)
{
    Roof(14);
    BlockLight("lamp", 5, 15);
    Reveal(5, 15);
    Reveal(6, 15);
    EXPECT_EQ(world.GetLightAt(Centre(6, 15), CellFlags::kHidden, -1), kUnlit);
    EXPECT_EQ(Corners(6, 15, CellFlags::kHidden), (std::array<Color3i, 4>{kUnlit, kUnlit, kUnlit, kUnlit}));
    EXPECT_NE(world.GetLightAt(Centre(6, 15), 0, -1), kBlack) << "explored, it shows the lamp";
    // Above the horizon the daylight is brighter than the minimum light.
    world.SetAmbientLight(100);
    BlockLight("torch", 4, 3);
    EXPECT_EQ(world.GetLightAt(Centre(4, 3), CellFlags::kHidden, -1), Grey(100));
    EXPECT_EQ(Corners(4, 3, CellFlags::kHidden), (std::array<Color3i, 4>{Grey(100), Grey(100), Grey(100), Grey(100)}));
}

TEST_F(WorldLightTest, LavaShinesWhiteEvenInDarkness)
{
    const int32_t lava = world.GetLavaIndex();
    ASSERT_GE(lava, 0);
    Reveal(5, 18);
    Reveal(5, 19);
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), 0, lava), kWhite);
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), 0, -1), kBlack) << "no block is not lava";
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), CellFlags::kHidden, lava), kUnlit) << "a hidden cell makes no lava test";
    world.GetCell(5, 18)->front = static_cast<int16_t>(lava);
    EXPECT_EQ(Corners(5, 18, 0), (std::array<Color3i, 4>{kWhite, kWhite, kWhite, kWhite}));
}

TEST_F(WorldLightTest, TheLampLightsPointsAndCorners)
{
    Roof(14);
    BlockLight("lamp", 5, 15);
    Reveal(5, 15);
    // Its daylight comes through an explored neighbour of an open, black background: none.
    Reveal(5, 16);
    // Intensity 0.9: 180 of (255, 190, 110) at the lamp.
    EXPECT_EQ(world.GetLightAt(Centre(5, 15), 0, -1), (Color3i{180, 134, 77}));
    // Its corners lie 800 squared units away in a reach of 200: (1 - 800 / 40000) x 180 = 176.
    const Color3i warm{176, 131, 75};
    EXPECT_EQ(Corners(5, 15, 0), (std::array<Color3i, 4>{warm, warm, warm, warm}));
    // A red point light at the top-left corner adds to that corner alone.
    DLightPos light(vec2f(200.0f, 600.0f), 1, 1.0f, Color3i{255, 0, 0}, true);
    light.SetActive(true);
    EXPECT_EQ(Corners(5, 15, 0), (std::array<Color3i, 4>{Color3i{255, 131, 75}, warm, warm, warm}));
}

TEST_F(WorldLightTest, GlowingDropsLightUpToFourCells)
{
    const vec2f at(300.0f, 500.0f);
    Ref<DynamicEntity> plain = Drop(at, false);
    EXPECT_EQ(world.GetDynamicLightColor(at), kBlack);
    Ref<DynamicEntity> glowing = Drop(at, true);
    EXPECT_EQ(world.GetDynamicLightColor(at), Grey(198));
    // Two cells away (a quarter of the reach squared): 0.78 x 3 / 4 = 0.585.
    EXPECT_EQ(world.GetDynamicLightColor(vec2f(380.0f, 500.0f)), Grey(149));
    EXPECT_EQ(world.GetDynamicLightColor(vec2f(460.0f, 500.0f)), kBlack) << "four cells is outside";
    Ref<DynamicEntity> second = Drop(at, true);
    EXPECT_EQ(world.GetDynamicLightColor(at), kWhite);
    second->SetGlow(false);
    glowing->SetGlow(false);
    EXPECT_EQ(world.GetDynamicLightColor(at), kBlack);
}

TEST_F(WorldLightTest, ThePointerGivesASoftLightTwoCellsWide)
{
    const vec2f pointer(300.0f, 200.0f);
    DynamicLighting::ReleaseInstance();
    EXPECT_EQ(world.GetDynamicLightColor(pointer), kBlack) << "no pointer event yet";
    EXPECT_EQ(DynamicLighting::InstanceIfExists(), nullptr) << "no moving light: the registry is not made";
    world.SetPointerPosition(300, 200);
    EXPECT_EQ(world.GetDynamicLightColor(pointer), Grey(150));
    // A quarter of the reach squared away: 22.5 degrees, (1 - 0.383) x 150.
    EXPECT_EQ(world.GetDynamicLightColor(vec2f(340.0f, 200.0f)), Grey(92));
    EXPECT_EQ(world.GetDynamicLightColor(vec2f(380.0f, 200.0f)), kBlack) << "the edge of two cells";
    m_game->SetPointerLightOff(true);
    EXPECT_EQ(world.GetDynamicLightColor(pointer), kBlack);
}

// Daylight in the ground, on a picture of rows from the top of the world with the horizon at row 2
// (its band reaches row 6; deeper than row 12 only open background records pass light): "." open
// and explored, "t" an explored torch, "S" hidden stone, "H" a hidden open cell, "o" an explored
// open cell. Everything else stays hidden open air.
TEST_F(WorldLightTest, DaylightFallsIntoCavesFromLitNeighbours)
{
    const std::vector<std::string> rows = {
        "..........", //  0 sky
        "..........", //  1
        "..........", //  2 the horizon
        "SSt.SSSSSS", //  3 a cave mouth, a torch in it
        "SSS.SSSHHS", //  4 the mouth goes down; a sealed cave to the right
        "SSS..SSHHS", //  5
        "SSSSSSSHHS", //  6 the band's last row
        "SSSSSSSHHS", //  7
        "SSSSSSSSSS", //  8
        "SSSSSSSSSS", //  9
        "SSSSSSSSSS", // 10
        "SSSSSSSSSS", // 11
        "SSSSSSSSSS", // 12
        "SSSSSSSSSS", // 13
        "SoooSSSSSS", // 14 an explored tunnel deep down
        "SSSSSSSSSS", // 15
    };
    world.SetHorizonRow(2);
    const int16_t stone = static_cast<int16_t>(Block("stone").id);
    const int16_t torch = static_cast<int16_t>(Block("torch").id);
    for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y)
        for (int32_t x = 0; x < 20; ++x)
        {
            const char k = x < 10 ? rows[static_cast<size_t>(y)][static_cast<size_t>(x)] : (y <= 2 ? '.' : 'S');
            WorldCell* cell = world.GetCell(x, y);
            cell->flags = (k == '.' || k == 't' || k == 'o') ? 0 : CellFlags::kHidden;
            cell->front = k == 'S' ? stone : k == 't' ? torch : -1;
        }
    struct Case
    {
        const char* what;
        int32_t x, y;
        Color3i light;
    };
    // clang-format off
    const Case cases[] = {
        {"the cave mouth is lit by the sky above it",             3, 4, Grey(255)},
        {"and down its bend, still in the band",                  4, 5, Grey(255)},
        {"a torch lets the light through",                        2, 4, Grey(255)},
        {"stone beside the open mouth is lit",                    4, 4, Grey(255)},
        {"stone under the surface: one row under a lit cell",     0, 4, Grey(118)},
        {"two rows",                                              0, 5, Grey(59)},
        {"three rows: the minimum light + 1",                     0, 6, Grey(36)},
        {"below the band a hidden cell gets the minimum light",   0, 7, Grey(35)},
        {"the sealed cave under the surface fades like rock",     7, 5, Grey(59)},
        {"no light passes its unexplored cells",                  8, 6, Grey(36)},
        {"deeper down it is dark",                                8, 7, Grey(35)},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(world.GetSkyLightAtCell(CellPos{c.x, c.y}), c.light) << c.what;
    // The lit cell that the fade came from is explored by it; the cells under it and the sealed
    // cave are not.
    EXPECT_FALSE(world.IsCellHidden(0, 3));
    EXPECT_TRUE(world.IsCellHidden(0, 4));
    EXPECT_TRUE(world.IsCellHidden(7, 5));
    EXPECT_TRUE(world.IsCellHidden(7, 4));
    CellPos from;
    ASSERT_TRUE(world.IsCellLitFromNeighbour(CellPos{3, 4}, from));
    EXPECT_EQ(from, (CellPos{2, 3})) << "the row above first, from the left: the torch";
    EXPECT_FALSE(world.IsCellLitFromNeighbour(CellPos{8, 5}, from));

    // Deep down an explored tunnel takes the light of its background where the record is open and
    // lets it through; a closed record lets nothing through.
    BackgroundCell* record = world.GetBackgroundCell(2, 14);
    record->colour = 0xFF102030;
    EXPECT_EQ(world.GetSkyLightAtCell(CellPos{1, 14}), (Color3i{16, 32, 48}));
    record->open = 0;
    EXPECT_EQ(world.GetSkyLightAtCell(CellPos{1, 14}), Grey(35)) << "nothing passes the closed record";
    EXPECT_EQ(world.GetSkyLightAtCell(CellPos{3, 14}), Grey(35));
}

TEST_F(WorldLightTest, AtAPointTheFadeFollowsItsHeightAndExploresTheCell)
{
    // Unexplored stone under an open sky, the horizon at row 2: the stone of row 3 is lit.
    world.SetHorizonRow(2);
    const int16_t stone = static_cast<int16_t>(Block("stone").id);
    for (int32_t y = 3; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
        {
            world.GetCell(x, y)->front = stone;
            world.GetCell(x, y)->flags = CellFlags::kHidden;
        }
    // Cell (2, 4) under the lit row 3: 0.7 x 255 x (1 - the depth below row 3's centre in rows / 3).
    EXPECT_EQ(world.GetSkyLightAt(vec2f(100.0f, 160.0f)), Grey(148)) << "the top of the cell";
    EXPECT_FALSE(world.IsCellHidden(2, 3)) << "the lit cell is explored";
    EXPECT_FALSE(world.IsCellHidden(2, 4)) << "and so is the cell the light fades into";
    EXPECT_TRUE(world.IsCellHidden(2, 5));
    EXPECT_EQ(world.GetSkyLightAt(vec2f(100.0f, 180.0f)), Grey(118)) << "its centre: as the cell's";
    EXPECT_EQ(world.GetSkyLightAt(vec2f(100.0f, 199.0f)), Grey(90)) << "its bottom";
    // Three rows under the lit row: the minimum light + 1, and the cell stays unexplored.
    EXPECT_EQ(world.GetSkyLightAt(vec2f(140.0f, 260.0f)), Grey(36));
    EXPECT_TRUE(world.IsCellHidden(3, 6));
    // Below the band a hidden cell answers the minimum light at once.
    EXPECT_EQ(world.GetSkyLightAt(vec2f(140.0f, 300.0f)), Grey(35));
    // A hidden open cell in the band that the light reaches is explored.
    world.GetCell(6, 3)->front = -1;
    EXPECT_EQ(world.GetSkyLightAt(vec2f(260.0f, 140.0f)), Grey(255));
    EXPECT_FALSE(world.IsCellHidden(6, 3));
}

// The shared forms give the values of the plain ones, with the same cells explored on the way:
// the daylight of a whole cell against the four points GetSkyLightAt is asked for, and the
// corners of every cell in a corner light pass (column by column and row by row) against the same
// queries outside one. The scene has daylight fading into unexplored rock under the horizon, caves,
// lamps whose first light explores cells, point lights (one exploring), a glowing drop and the
// pointer's light, over the whole grid with its edges.
TEST_F(WorldLightTest, SharedFormsGiveThePlainValues)
{
    world.SetHorizonRow(4);
    world.SetAmbientColour(Color3i{230, 210, 190});
    const int16_t stone = static_cast<int16_t>(Block("stone").id);
    uint32_t seed = 7;
    const auto roll = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int32_t y = 5; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
        {
            WorldCell* cell = world.GetCell(x, y);
            const bool cave = (x / 4 + y / 3) % 3 == 0;
            cell->front = cave ? -1 : stone;
            cell->flags = roll(3) == 0 ? 0 : CellFlags::kHidden;
        }
    BlockLight("lamp", 5, 12);
    BlockLight("torch", 14, 7);
    BlockLight("lamp", 0, 19);
    DLightPos red(vec2f(240.0f, 300.0f), 2, 1.0f, Color3i{255, 40, 0}, true);
    DLightPos blue(vec2f(600.0f, 520.0f), 3, 0.8f, Color3i{0, 60, 255}, true);
    red.SetActive(true);
    blue.SetActive(true);
    Ref<DynamicEntity> glow = Drop(vec2f(400.0f, 400.0f), true);
    world.SetPointerPosition(300, 260);

    std::vector<uint16_t> flags;
    const auto snapshot = [&] {
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                out.push_back(world.GetCellFlags(x, y));
        return out;
    };
    const auto restore = [&](const std::vector<uint16_t>& saved, const std::vector<StaticLight>& lights) {
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                world.GetCell(x, y)->flags = saved[static_cast<size_t>(y * 20 + x)];
        world.GetStaticLights() = lights;
    };
    flags = snapshot();
    const std::vector<StaticLight> lights = world.GetStaticLights();

    int32_t uniform = 0, fading = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
        {
            const CellPos cell{x, y};
            const float l = x * 40.0f, t = y * 40.0f;
            const vec2f samples[4] = {{l + 2, t + 2}, {l + 38, t + 2}, {l + 38, t + 38}, {l + 2, t + 38}};
            ASSERT_TRUE(world.SamplesInCell(cell, samples));
            Color3i shared;
            const bool same = world.UniformCellSkyLight(cell, shared);
            const std::vector<uint16_t> after = snapshot();
            restore(flags, lights);
            if (same)
            {
                for (const vec2f& point : samples)
                    EXPECT_EQ(world.GetSkyLightAt(point), shared) << "cell " << x << ", " << y;
                EXPECT_EQ(snapshot(), after) << "cell " << x << ", " << y;
            }
            else
            {
                EXPECT_EQ(after, flags) << "a cell the fade reaches is left as it was: " << x << ", " << y;
            }
            (same ? uniform : fading) += 1;
            restore(flags, lights);
        }
    EXPECT_GT(fading, 10) << "the scene has fading cells";
    EXPECT_GT(uniform, 100);

    const auto corners = [&](bool pass, bool byColumns) {
        restore(flags, lights);
        std::vector<Color3i> out;
        if (pass)
            world.BeginCornerLightPass();
        for (int32_t i = 0; i < 20; ++i)
            for (int32_t j = 0; j < 20; ++j)
            {
                const int32_t x = byColumns ? i : j, y = byColumns ? j : i;
                Color3i c[4];
                world.GetCellCornerLights(CellPos{x, y}, world.GetCellFlags(x, y), c);
                out.insert(out.end(), c, c + 4);
            }
        if (pass)
            world.EndCornerLightPass();
        return std::make_pair(out, snapshot());
    };
    for (bool byColumns : {true, false})
    {
        const auto plain = corners(false, byColumns);
        const auto shared = corners(true, byColumns);
        EXPECT_EQ(shared.first, plain.first) << (byColumns ? "by columns" : "by rows");
        EXPECT_EQ(shared.second, plain.second) << (byColumns ? "by columns" : "by rows");
        EXPECT_NE(plain.second, flags) << "the lights explored cells on the way";
    }
}

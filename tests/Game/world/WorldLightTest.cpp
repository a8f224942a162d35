// The world's light queries on the shipped blocks: daylight and its tint, the fog-of-war and
// full-light switches, hidden cells, lava, the lamp's static light at points and corners, the
// glow of dropped resources, the point lights and the pointer light.
#include "Source/Game/app/Game.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/StaticLight.h"
#include "core/Config.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

using worldtest::WorldDataTest;

namespace
{
constexpr Color3i kWhite{255, 255, 255};
constexpr Color3i kUnlit{1, 1, 1};
constexpr Color3i kBlack{0, 0, 0};

Color3i Grey(int32_t v) { return Color3i{v, v, v}; }

// A 20 x 20 world of 40-unit cells on the shipped blocks: the horizon is row 10, every cell hidden.
class WorldLightTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        EnterShippedContent();
        LoadResourcesAndBlocks();
        world.InitServices();
        world.Create(20, 20);
        new DynamicLighting();
        // The debug switches live on the running game, which makes a world of its own: the
        // world under test stays the current one.
        m_game = new Game();
        CurrentWorld = &world;
    }
    void TearDown() override
    {
        Game::ReleaseInstance();
        // The game read its tuning (cell size among them) into a Config of its own.
        Config::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    static vec2f Centre(int32_t x, int32_t y) { return vec2f(x * 40.0f + 20.0f, y * 40.0f + 20.0f); }
    void Reveal(int32_t x, int32_t y) { world.GetCell(x, y)->flags &= static_cast<uint16_t>(~CellFlags::kHidden); }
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

    Game* m_game = nullptr;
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
    // Under the ground an explored cell of an open background has the background's colour, black
    // here; a hidden one the minimum light.
    Reveal(5, 18);
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), 0, -1), kBlack);
    world.SetAmbientColour(kWhite);
    EXPECT_EQ(world.GetLightAt(Centre(6, 18), 0, -1), Grey(35));
}

TEST_F(WorldLightTest, AHiddenCellShowsOnlyItsDaylight)
{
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
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), 0, lava), kWhite);
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), 0, -1), kBlack) << "no block is not lava";
    EXPECT_EQ(world.GetLightAt(Centre(5, 18), CellFlags::kHidden, lava), kUnlit) << "a hidden cell makes no lava test";
    world.GetCell(5, 18)->front = static_cast<int16_t>(lava);
    EXPECT_EQ(Corners(5, 18, 0), (std::array<Color3i, 4>{kWhite, kWhite, kWhite, kWhite}));
}

TEST_F(WorldLightTest, TheLampLightsPointsAndCorners)
{
    BlockLight("lamp", 5, 15);
    Reveal(5, 15);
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
    EXPECT_EQ(world.GetDynamicLightColor(pointer), kBlack) << "no pointer event yet";
    world.SetPointerPosition(300, 200);
    EXPECT_EQ(world.GetDynamicLightColor(pointer), Grey(150));
    // A quarter of the reach squared away: 22.5 degrees, (1 - 0.383) x 150.
    EXPECT_EQ(world.GetDynamicLightColor(vec2f(340.0f, 200.0f)), Grey(92));
    EXPECT_EQ(world.GetDynamicLightColor(vec2f(380.0f, 200.0f)), kBlack) << "the edge of two cells";
    m_game->SetPointerLightOff(true);
    EXPECT_EQ(world.GetDynamicLightColor(pointer), kBlack);
}

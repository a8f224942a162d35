// The world's ready pass: the derived state it makes over the grid (open cells, grass, lights,
// frozen water, entities standing for blocks, block instances), what the editor's world leaves
// out, and the miner's reward for a world without ore.
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/WorldCreatureSpawn.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
class WorldReadyTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        dir.Write(
            "data/items.xml",
            R"(<items><item name="crate"/><item name="den" spawn="beast"/><item name="shop" properties="shop"/></items>)");
        Blocks(R"(
            <block name="rock" resource="stone"/>
            <block name="soil" properties="dirt"/>
            <block name="ore" properties="resource"/>
            <block name="ice"/>
            <block name="lamp" properties="light=3"/>
            <block name="switchlamp" properties="light=3,switch"/>
            <block name="pane" properties="window=2"/>
            <block name="cratebox" item="crate" properties="table"/>
            <block name="stair" properties="can_fall,intensity=1,cryst_mush_obj"/>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.ClearContents();
        world.Create(8, 8);
        world.SetHorizonRow(4);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        new BlocksManager();
    }
    void TearDown() override
    {
        Store::ClearAchievement("ACH_MINER_MASTER");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        BlocksManager::ReleaseInstance();
        FireManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    void Front(int32_t x, int32_t y, const char* name)
    {
        world.GetCell(x, y)->front = static_cast<int16_t>(Block(name).id);
    }
    // Water of that many fifths in the cell.
    void Fill(int32_t x, int32_t y, int32_t fifths) { Water::SetCellWater(world, CellPos{x, y}, fifths); }
    std::vector<int32_t> LightKinds()
    {
        std::vector<int32_t> kinds;
        for (const StaticLight& light : world.GetStaticLights())
            kinds.push_back(light.kind);
        return kinds;
    }
};

TEST_F(WorldReadyTest, OpenCellsGrassAndEntitiesStandingForBlocks)
{
    Front(1, 3, "soil"); // the cell above is empty: grass
    Front(2, 3, "soil");
    Front(2, 2, "rock"); // covered: no grass
    Front(5, 6, "cratebox");
    Front(6, 5, "stair");
    world.OnWorldReady();
    EXPECT_TRUE(world.IsReady());
    EXPECT_FALSE(world.IsCellHidden(0, 0)) << "open above the horizon";
    EXPECT_TRUE(world.IsCellHidden(0, 6)) << "open below the horizon stays hidden";
    EXPECT_TRUE(world.IsCellHidden(1, 3)) << "a cell with a block stays hidden";
    EXPECT_TRUE(world.TestCellFlags(1, 3, CellFlags::kGrass));
    EXPECT_FALSE(world.TestCellFlags(2, 3, CellFlags::kGrass));
    // The entity block becomes a placed entity holding the block's index; the cell is empty.
    ASSERT_EQ(world.GetItemEntities().size(), 1u);
    const ItemEntity* crate = world.GetItemEntities()[0].Get();
    EXPECT_EQ(crate->GetCellPos(), vec2i(5, 6));
    EXPECT_EQ(crate->GetBlockIndex(), Block("cratebox").id);
    EXPECT_EQ(world.GetFrontBlockIndex(5, 6), -1);
    EXPECT_NE(BlocksManager::Instance()->GetInstanceAt(CellPos{5, 6}), nullptr);
    // A block with keyed values gets its instance; a block that may fall is checked.
    EXPECT_NE(BlocksManager::Instance()->GetInstanceAt(CellPos{6, 5}), nullptr);
    ASSERT_EQ(world.GetCellEffects().size(), 1u);
    EXPECT_EQ(world.GetCellEffects()[0].index, world.CellToIndex(6, 6));
    EXPECT_EQ(world.GetCell(2, 3)->neighbourMask, world.GetSolidNeighbourCode(2, 3));
}

TEST_F(WorldReadyTest, TheEntityAtTheStartGivesTheStartAndHomeCells)
{
    EXPECT_EQ(world.GetHomeCell(), (CellPos{0, 0})) << "none before the world is ready";
    Front(5, 6, "cratebox");
    world.OnWorldReady();
    ASSERT_EQ(world.GetItemEntities().size(), 1u);
    world.SetStartObjectId(world.GetItemEntities()[0]->GetIdentifier());
    world.OnWorldReady();
    EXPECT_EQ(world.GetStartCell(), (CellPos{5, 6}));
    EXPECT_EQ(world.GetHomeCell(), (CellPos{5, 6}));
}

// The pass sets each cell's mask from the grid as it stands when it reaches the cell: a solid
// block that becomes a placed entity (its cell emptied) still counts for the cells before it and
// no longer for the cells after it. Every cell is checked, the grid's edges among them.
TEST_F(WorldReadyTest, MasksFollowTheCellsThePassHasEmptied)
{
    Blocks(R"(<block name="wall" draw_layer="front_a1"/><block name="soil" properties="dirt"/>
              <block name="cratebox" item="crate" draw_layer="front_a1"/>)");
    world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    constexpr int32_t kWidth = 9, kHeight = 7;
    world.ClearContents();
    world.Create(kWidth, kHeight);
    world.SetHorizonRow(0);
    const int16_t kinds[] = {-1, static_cast<int16_t>(Block("wall").id), static_cast<int16_t>(Block("soil").id),
                             static_cast<int16_t>(Block("wall").id), static_cast<int16_t>(Block("cratebox").id)};
    uint32_t seed = 5;
    std::vector<int16_t> before;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            world.GetCell(x, y)->front = kinds[(seed >> 16) % 5];
            before.push_back(world.GetCell(x, y)->front);
        }
    world.OnWorldReady();
    const auto solid = [&](int32_t x, int32_t y, int32_t index) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return false;
        const int32_t at = y * kWidth + x;
        // Cells the pass has passed hold what it left; the others what was loaded.
        const int16_t front = at < index ? world.GetCell(x, y)->front : before[static_cast<size_t>(at)];
        const BlockType* type = world.GetBlockType(front);
        return type && type->drawLayer > 2;
    };
    int32_t emptied = 0, shaped = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const int32_t index = y * kWidth + x;
            constexpr int32_t kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
            uint8_t bits = 0;
            for (int32_t bit = 0; bit < 8; ++bit)
                if (solid(x + kOffsets[bit][0], y + kOffsets[bit][1], index))
                    bits = static_cast<uint8_t>(bits | 1u << bit);
            EXPECT_EQ(world.GetCell(x, y)->neighbourMask, World::MatchNeighbourPattern(bits)) << x << ", " << y;
            emptied += before[static_cast<size_t>(index)] == Block("cratebox").id ? 1 : 0;
            shaped += world.GetCell(x, y)->neighbourMask != 255 ? 1 : 0;
        }
    EXPECT_GT(emptied, 3);
    EXPECT_GT(shaped, 20);
}

TEST_F(WorldReadyTest, WaterAboveTheFrozenLineFreezes)
{
    struct Case
    {
        int32_t y, fifths;
        bool ice;
        int32_t left;
    } cases[] = {
        {2, 4, true, 0},  // above the line: dry, with ice from 4 fifths
        {3, 3, false, 0}, // dry without ice
        {6, 4, false, 4}, // below the line the water stays
    };
    for (const Case& c : cases)
        Fill(1, c.y, c.fifths);
    world.OnWorldReady();
    for (const Case& c : cases)
    {
        EXPECT_EQ(Water::GetWaterLevel(world, CellPos{1, c.y}), c.left) << c.y;
        EXPECT_EQ(world.GetFrontBlockIndex(1, c.y), c.ice ? Block("ice").id : -1) << c.y;
    }
}

TEST_F(WorldReadyTest, LightsAndASwitchedLightUnderWater)
{
    Front(1, 6, "lamp");
    Front(2, 6, "switchlamp");
    Front(3, 6, "switchlamp");
    Fill(3, 6, 3);
    Front(4, 6, "pane");
    world.OnWorldReady();
    EXPECT_EQ(LightKinds(), (std::vector<int32_t>{StaticLight::kNormal, StaticLight::kNormal, StaticLight::kDaylight}));
    EXPECT_EQ(world.GetStaticLights()[0].radius, 3);
    EXPECT_EQ(world.GetStaticLights()[2].radius, 2);
    EXPECT_TRUE(world.TestCellFlags(3, 6, CellFlags::kAlternate)) << "the drowned light is out";
    EXPECT_FALSE(world.TestCellFlags(2, 6, CellFlags::kAlternate));
}

TEST_F(WorldReadyTest, TheEditorsWorldMakesNoSimulationState)
{
    world.SetEditorWorld(true);
    Front(1, 3, "soil");
    Front(6, 5, "stair");
    Front(1, 6, "lamp");
    Fill(1, 2, 4);
    world.OnWorldReady();
    EXPECT_FALSE(world.TestCellFlags(1, 3, CellFlags::kGrass));
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{1, 2}), 4);
    EXPECT_EQ(BlocksManager::Instance()->GetInstanceAt(CellPos{6, 5}), nullptr);
    EXPECT_EQ(world.GetStaticLights().size(), 1u) << "lights are made";
    EXPECT_EQ(world.GetCell(1, 3)->neighbourMask, world.GetSolidNeighbourCode(1, 3));
}

TEST_F(WorldReadyTest, AWorldWithoutOreRewardsTheMiner)
{
    Front(2, 6, "ore");
    world.OnWorldReady();
    EXPECT_FALSE(Store::IsAchievementSet("ACH_MINER_MASTER"));
    world.SetFrontBlock(2, 6, -1, false);
    world.OnWorldReady();
    EXPECT_TRUE(Store::IsAchievementSet("ACH_MINER_MASTER"));
}
} // namespace

// A placed entity whose template names a creature: placed on a cell it is that creature at once;
// read from a world file (an area the generator pastes, say) it stays an entity until the world is
// set up for play, and only then becomes the creature, at the cell it was read with.
TEST_F(WorldReadyTest, AnEntityNamingACreatureBecomesItWhenPlacedOrOnceTheReadWorldIsSetUp)
{
    static std::vector<std::pair<std::string, CellPos>> made;
    made.clear();
    const WorldCreatureSpawn::SpawnFn previous = WorldCreatureSpawn::Get();
    WorldCreatureSpawn::Set([](const String& kind, const CellPos& cell) {
        made.emplace_back(kind.c_str(), cell);
        return true;
    });
    Item* den = world.FindItem(HashString("den"));
    ASSERT_NE(den, nullptr);
    EXPECT_EQ(world.CreateItemEntity(den, CellPos{3, 2}, nullptr, -1), nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].first, "beast");
    EXPECT_EQ(made[0].second, (CellPos{3, 2}));
    EXPECT_TRUE(world.FindEntitiesByTemplate(HashString("den")).empty());

    // Stored as itself (as the editor stores it) and read back: no creature until the set-up.
    world.SetCreatureTemplatesEnabled(false);
    ASSERT_NE(world.CreateItemEntity(den, CellPos{5, 3}, nullptr, -1), nullptr);
    world.SetCreatureTemplatesEnabled(true);
    const std::string path = std::string(dir.Path()) + "/den.map";
    ASSERT_TRUE(world.SaveToFile(path));
    made.clear();
    World loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path, &world));
    EXPECT_TRUE(made.empty()) << "reading makes no creature";
    ASSERT_EQ(loaded.FindEntitiesByTemplate(HashString("den")).size(), 1u);
    loaded.OnWorldReady();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].second, (CellPos{5, 3}));
    EXPECT_TRUE(loaded.FindEntitiesByTemplate(HashString("den")).empty());
    WorldCreatureSpawn::Set(previous);
}

// A saved world keeps no shop cell of its own: reading the world takes the cell of the shop it
// brings (a click there opens the shop in a loaded game), and the corner when it brings none.
TEST_F(WorldReadyTest, AReadWorldTakesItsShopCellFromItsShop)
{
    const std::string withShop = std::string(dir.Path()) + "/shop.map";
    const std::string withoutShop = std::string(dir.Path()) + "/plain.map";
    ASSERT_TRUE(world.SaveToFile(withoutShop));
    ASSERT_NE(world.CreateItemEntity(world.FindItem(HashString("shop")), CellPos{5, 6}, nullptr, -1), nullptr);
    ASSERT_TRUE(world.SaveToFile(withShop));

    World loaded;
    ASSERT_TRUE(loaded.LoadFromFile(withShop, &world));
    EXPECT_EQ(loaded.GetShopCell(), (CellPos{5, 6})) << "before any ready pass";
    ASSERT_TRUE(loaded.LoadFromFile(withoutShop, &world));
    EXPECT_EQ(loaded.GetShopCell(), (CellPos{0, 0})) << "the last world's shop is not kept";
}

// The generator's new world: it is made on a reset world, so a restart or the next level keeps
// nothing of the world played before it.
#include "Source/Game/worldgen/LevelGenerator.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/WorldFallingBlocks.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using worldtest::WorldDataTest;

namespace
{
class LevelGeneratorTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="soil"/><resource name="rubble"/><resource name="coin" properties="money"/>)");
        Blocks(R"(<block name="dirt" resource="soil" properties="dirt,land"/>
            <block name="stone" resource="rubble" properties="stone,land"/>
            <block name="granite" resource="rubble" properties="stone"/>)");
        dir.Write("data/items.xml", R"(<items><item name="home" size="3,2"/><item name="crate"/></items>)");
        dir.Write("levels/1.xml", R"(<level name="One" horizont="30"><params><sizeTemplate value="small"/>
            <caveArea value="5%"/><nosea/></params><blocks/></level>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.SetGameWorld(true);
        Random::Seed(11);
    }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        // The generator builds the level's land outline, which would hide cells from later tests.
        LevelPrism::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    bool Generate(uint32_t seed = 11)
    {
        const LevelConfig level(String("levels/1.xml"));
        LevelGenerator generator;
        generator.SetSeed(seed);
        int32_t status = 0;
        return generator.Generate(&world, "levels/1.xml", status);
    }
    // The placed entities by template name.
    std::map<std::string, int> Placed()
    {
        std::map<std::string, int> counts;
        for (const Ref<ItemEntity>& e : world.GetItemEntities())
            ++counts[std::string(e->GetItem()->name.Text())];
        return counts;
    }
};

TEST_F(LevelGeneratorTest, ANewWorldAfterAPlayedOneHoldsNothingOfIt)
{
    // Even the first world starts from a reset: no coin threshold drawn yet, the dig history on.
    ASSERT_TRUE(Generate());
    EXPECT_EQ(world.GetRunningState().coinThreshold, -1);
    EXPECT_EQ(world.GetRunningState().digHistorySwitch, 1);
    // Play the world: things placed and dropped, a dig under way, a block falling, named areas and
    // marks, the coin and dig counters moved on, the dig history switched off.
    ASSERT_NE(world.CreateItemEntity(world.FindItem(HashString("crate")), CellPos{5, 20}, nullptr, -1), nullptr);
    ASSERT_NE(world.SpawnDroppedResource(world.FindResourceIndex(HashString("soil")), vec2f(200.0f, 800.0f), 0),
              nullptr);
    world.MarkCellForStrike(CellPos{7, 40}, 5.0f);
    WorldFallingBlock fall;
    fall.source = CellPos{9, 40};
    world.GetFallingBlocks().push_back(fall);
    WorldArea area;
    area.name = String("played");
    world.GetAreas().push_back(area);
    world.GetRegionMarks().push_back(RegionMark{});
    world.GetStampPoints().push_back(CellPos{3, 3});
    World::RunningState& running = world.GetRunningState();
    running.coinThreshold = 0;
    running.coinCounter = 12;
    running.digHistorySwitch = 0;
    running.deepDigCount = 4;
    running.digHistory.push_back(WorldDigRecord{7, 1.0f});
    running.timedRemovals.Insert(WorldTimedRemoval{0, world.CellToIndex(4, 40), 0, 9.0f});

    ASSERT_TRUE(Generate());
    EXPECT_FALSE(world.IsResetPending());
    EXPECT_EQ(Placed(), (std::map<std::string, int>{{"home", 1}})) << "only the new start object";
    EXPECT_TRUE(world.GetDroppedEntities().empty());
    EXPECT_TRUE(world.GetCellMarks().empty());
    EXPECT_TRUE(world.GetFallingBlocks().empty());
    for (const WorldArea& a : world.GetAreas())
        EXPECT_TRUE(a.name.empty()) << "only the new world's own plain caves, which have no name";
    EXPECT_TRUE(world.GetRegionMarks().empty());
    EXPECT_TRUE(world.GetStampPoints().empty());
    EXPECT_EQ(running.coinThreshold, -1);
    EXPECT_EQ(running.coinCounter, 0);
    EXPECT_EQ(running.digHistorySwitch, 1);
    EXPECT_EQ(running.deepDigCount, 0);
    EXPECT_TRUE(running.digHistory.empty());
    EXPECT_EQ(running.timedRemovals.size(), 0u);

    // The first dig of the new world draws its coin threshold: no coin falls on it.
    int32_t x = 0, y = 0;
    for (y = 40; y < world.GetHeight() && !world.GetFrontBlock(x, y); ++y)
        ;
    ASSERT_LT(y, world.GetHeight());
    world.CrashBlock(x, y, -1, 1, 0, false, true);
    EXPECT_GE(running.coinThreshold, 20);
    EXPECT_LE(running.coinThreshold, 50);
    for (const Ref<DynamicEntity>& dropped : world.GetDroppedEntities())
        EXPECT_NE(dropped->GetResource(), world.FindResourceIndex(HashString("coin")));
    EXPECT_EQ(running.digHistory.size(), 1u) << "the dig history is on";
}

TEST_F(LevelGeneratorTest, TheHomeStandsOnFlatGroundThatADwarfWalksOntoInEveryWorld)
{
    // Over many worlds the surface rolls, but around the start point it stays flat: the home's
    // cell and the two cells on either side are open and stand on ground, so the unload walk's
    // goal is a cell a dwarf reaches (a floating home or one on a pillar is never reached).
    for (uint32_t seed = 1; seed <= 30; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_TRUE(Generate(seed));
        const CellPos start = world.GetStartCell();
        ASSERT_GT(start.y, 0) << "the start point is on the ground";
        ASSERT_EQ(Placed(), (std::map<std::string, int>{{"home", 1}}));
        EXPECT_EQ(world.GetItemEntities().front()->GetCellPos(), vec2i(start.x, start.y));
        const int32_t clearance = LevelGenerator().GetStartClearance();
        for (int32_t dx = -(clearance - 1); dx < clearance; ++dx)
        {
            EXPECT_LT(world.GetFrontBlockIndex(start.x + dx, start.y), 0) << "open at column offset " << dx;
            EXPECT_GE(world.GetFrontBlockIndex(start.x + dx, start.y + 1), 0) << "ground at column offset " << dx;
        }
        for (int32_t dx = -1; dx <= 1; ++dx)
            EXPECT_LT(world.GetFrontBlockIndex(start.x + dx, start.y - 1), 0) << "the home's space is clear";
    }
}
} // namespace

// Creeping plants: groups that form where plants of a kind touch and merge, the level's most
// groups, spreading times that grow with the group, the pause after a plant goes, the cells they
// may spread to and grow in, and the saved cooldowns.
#include "Source/Game/environment/CreepPlant.h"
#include "Source/Game/environment/CreepPlantsManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// Plants creepers in a walled world and steps CreepPlantsManager by hand to see how they group,
// wait and spread. Plant() fills the cell's front and creates the instance, but grouping happens
// in the manager's next Update, so tests call Update(0.0f) after planting. Time passes only
// through the seconds given to Update. The plants vector holds the instances, and removing one
// changes its group at once, so plants have to go before the manager does.
class CreepPlantsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="leaf"/>)");
        Blocks(R"(<block name="wall"/><block name="ivy" through="true" properties="creep_plant"/>
            <block name="moss" through="true" properties="creep_plant"/><block name="plants" through="true" properties="creep_plant"/>
            <block name="tomb" properties="pyramid_block"/>)");
        // Index() looks block names up in the loaded table, so loading comes before the wall is
        // placed below.
        LoadResourcesAndBlocks();
        world.Create(30, 20);
        world.SetHorizonRow(10);
        for (int32_t x = 0; x < 30; ++x)
            for (int32_t y = 0; y < 20; ++y)
            {
                // Each cell starts as a visible, free wall cell, so a test only has to spoil the
                // cells it is about.
                world.GetCell(CellPos{x, y})->back = static_cast<int16_t>(Index("wall"));
                world.ClearCellFlags(x, y, CellFlags::kHidden);
            }
        // The start cell keeps plants away from it, so it lies clear of the other tests' plants;
        // only the spreading test plants beside it.
        world.SetStartCell(CellPos{25, 2});
        // This value caps the groups of one kind at two; the grouping test's third separate ivy
        // finds no place because of it.
        dir.Write("levels/p.xml", R"(<level name="p"><params><plantHarmlessMaxPoints value="2"/></params></level>)");
        (new LevelConfig())->ReadDescription(String("levels/p.xml"));
        Config* config = Config::Instance();
        // The three settings come back in the checks: 20 s is a group's wait after losing a plant,
        // 45 s the cooldown at a newly grown cell, and 3 the reach of that cooldown in cells.
        config->pausegrownplant = 20.0f;
        config->grownnewplanttime = 45.0f;
        config->grownnewplantdistance = 3;
        objects = std::make_unique<GameObjectManager>();
        manager = new CreepPlantsManager();
        // The process-wide seeding stays out of these tests.
        CreepPlantsManager::SetSeedTimer(1.0e9f);
        Random::Seed(9);
    }
    void TearDown() override
    {
        plants.clear();
        CreepPlantsManager::ReleaseInstance();
        objects.reset();
        Config::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    CreepPlant* Plant(int32_t x, int32_t y, const char* kind = "ivy")
    {
        world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(Index(kind));
        // The vector keeps the reference, so the returned pointer stays good until that entry is
        // removed. Growth of the vector moves the references, not the plants.
        plants.emplace_back(new CreepPlant(&world, CellPos{x, y}, Index(kind)));
        return static_cast<CreepPlant*>(plants.back().Get());
    }

    CreepPlantsManager* manager = nullptr;
    std::unique_ptr<GameObjectManager> objects;
    std::vector<Ref<BlockInstance>> plants;
};

TEST_F(CreepPlantsTest, TouchingPlantsFormGroupsAndMergeIntoTheEarlierGroup)
{
    Plant(3, 3);
    Plant(3, 4);
    Plant(8, 3);
    manager->Update(0.0f);
    // The two touching plants share a group and the one at (8, 3) founds its own, so a single
    // plant is enough for a group.
    ASSERT_EQ(manager->GetGroups().size(), 2u);
    EXPECT_EQ(manager->GetGroups()[0].plants.size(), 2u);
    // The level allows two ivy groups: a third lone ivy joins none; moss has groups of its own.
    CreepPlant* lone = Plant(14, 3);
    Plant(20, 3, "moss");
    manager->Update(0.0f);
    EXPECT_EQ(lone->GetGroupIndex(), -1);
    EXPECT_EQ(manager->GetGroups().size(), 3u);
    // A plant between the two ivy groups merges the later into the earlier.
    Plant(4, 3);
    Plant(5, 3);
    Plant(6, 3);
    Plant(7, 3);
    manager->Update(0.0f);
    // The four new plants bridge the gap from x = 3 to x = 8, which makes 2 + 1 + 4 = 7 ivies in
    // one group. The other group is the moss.
    ASSERT_EQ(manager->GetGroups().size(), 2u);
    const CreepPlantsManager::PlantGroup& merged = manager->GetGroups()[0];
    EXPECT_EQ(merged.kind, Index("ivy"));
    EXPECT_EQ(merged.plants.size(), 7u);
}

TEST_F(CreepPlantsTest, AGroupSpreadsOnceItsTimeIsUpAndWaitsLongerTheBiggerItIs)
{
    Plant(3, 3);
    Plant(3, 4);
    Plant(3, 5);
    manager->Update(0.0f); // the first update only sets the timers
    ASSERT_EQ(manager->GetGroups().size(), 1u);
    EXPECT_FLOAT_EQ(manager->GetGroups()[0].timer, 10.0f);
    // Nine of the ten seconds pass without a spread; the next second uses up the timer exactly,
    // and that already counts.
    manager->Update(9.0f);
    EXPECT_TRUE(manager->GetCooldowns().empty());
    manager->Update(1.0f);
    ASSERT_EQ(manager->GetCooldowns().size(), 1u);
    // The new timer is worked out from the three plants that were there before the spread: 3 * 3 *
    // 10 = 90, where four would give 160.
    EXPECT_FLOAT_EQ(manager->GetGroups()[0].timer, 90.0f) << "3 plants squared times 10";
    const CreepPlantsManager::SpreadCooldown grown = manager->GetCooldowns()[0];
    EXPECT_EQ(world.GetFrontBlockIndex(grown.x, grown.y), Index("ivy"));
    EXPECT_FLOAT_EQ(grown.timer, 45.0f);
    // Three cells straight along the row is still near, while three across and one down is not, so
    // the distance is not taken per axis.
    EXPECT_TRUE(manager->IsNearCooldown(CellPos{grown.x + 3, grown.y}));
    EXPECT_FALSE(manager->IsNearCooldown(CellPos{grown.x + 3, grown.y + 1}));
}

TEST_F(CreepPlantsTest, AGonePlantHoldsItsGroupBack)
{
    Plant(3, 3);
    Plant(3, 4);
    manager->Update(0.0f);
    // This drops the last reference to the plant at (3, 4). Its group shrinks and takes the 20 s
    // pause without another Update.
    plants.pop_back();
    EXPECT_FLOAT_EQ(manager->GetGroups()[0].timer, 20.0f);
    EXPECT_EQ(manager->GetGroups()[0].plants.size(), 1u);
}

TEST_F(CreepPlantsTest, PlantsSpreadOnlyToFreeWallCells)
{
    CreepPlant* plant = Plant(10, 5);
    std::vector<CellPos> cells;
    plant->CollectSpreadCells(cells);
    // Only the four cells sharing an edge count; diagonals are not offered.
    EXPECT_EQ(cells.size(), 4u);
    // Each of the four neighbours is spoiled in a different way, so the empty result below needs
    // all four rules to work. A single unit of water is enough to refuse a cell.
    world.GetCell(CellPos{9, 5})->back = -1;                                    // no wall
    world.GetCell(CellPos{11, 5})->water = 0x01;                                // water
    world.SetCellFlags(10, 4, 0x100);                                           // marked
    world.GetCell(CellPos{10, 6})->front = static_cast<int16_t>(Index("wall")); // taken
    cells.clear();
    plant->CollectSpreadCells(cells);
    EXPECT_TRUE(cells.empty());
    // The start and its neighbours in its row, and rows below the horizon + 3.
    CreepPlant* near = Plant(25, 3);
    cells.clear();
    near->CollectSpreadCells(cells);
    ASSERT_EQ(cells.size(), 3u);
    for (const CellPos& c : cells)
        EXPECT_FALSE(c.x == 25 && c.y == 2);
    CreepPlant* deep = Plant(5, 13);
    cells.clear();
    deep->CollectSpreadCells(cells);
    for (const CellPos& c : cells)
        EXPECT_LE(c.y, 13);
}

TEST_F(CreepPlantsTest, NewPlantsKeepOffDeepWetMarkedAndPyramidCells)
{
    world.GetCell(CellPos{4, 4})->water = 0x0F;
    world.SetCellFlags(5, 4, 0x800);
    world.SetCellFlags(6, 4, 0x8000);
    world.GetCell(CellPos{7, 4})->back = static_cast<int16_t>(Index("tomb"));
    struct Case
    {
        CellPos cell;
        bool allowed;
    };
    // The first cell is the untouched control. Row 16, six below the horizon at 10, is the last
    // one allowed; spreading stops earlier, at row 13.
    const Case cases[] = {{{3, 4}, true},  {{4, 4}, false}, {{5, 4}, false}, {{6, 4}, false},
                          {{7, 4}, false}, {{3, 16}, true}, {{3, 17}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(manager->CanPlaceAt(c.cell), c.allowed) << c.cell.x << "," << c.cell.y;
}

TEST_F(CreepPlantsTest, TheCooldownsRoundTripAndBadRecordsAreRefused)
{
    Plant(3, 3);
    Plant(3, 4);
    manager->Update(0.0f);
    // The first spread comes after 10 s, so this leaves exactly one cooldown to save.
    manager->Update(10.0f);
    MemoryByteStream out;
    ASSERT_TRUE(manager->SaveState(out));
    out.Rewind();
    CreepPlantsManager* loaded = new CreepPlantsManager();
    ASSERT_TRUE(loaded->LoadState(out));
    ASSERT_EQ(loaded->GetCooldowns().size(), 1u);
    EXPECT_FLOAT_EQ(loaded->GetCooldowns()[0].timer, 45.0f);
    EXPECT_TRUE(loaded->GetGroups().empty()) << "groups come back from the plants";
    // The bytes hold one record and a single integer more. A count of 2 runs out of data, and the
    // negative and huge counts have to be refused as well.
    for (const int32_t count : {-1, 2, 1000000})
    {
        testsupport::Bytes b;
        b.I32(count).I32(1).I32(2).F32(3.0f).I32(0x7FFFFFFF);
        MemoryByteStream in(b.v);
        EXPECT_FALSE(loaded->LoadState(in)) << count;
    }
}
} // namespace

// The predator plants' sprouting: the dark, empty wall cells below the horizon that may take one,
// the placement once the timer runs out (the block and its plant), the retry of a refused cell,
// the cells near a recent growth that are passed over, and the plants of a loaded grid.
#include "Source/Game/environment/CreepPlantsManager.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/PredatorPlant.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
class PredatorPlantSpawnTest : public worldtest::WorldDataTest
{
protected:
    static constexpr int32_t kWidth = 30;
    static constexpr int32_t kHeight = 20;
    static constexpr int32_t kHorizon = 10;

    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="leaf"/>)");
        Blocks(R"(<block name="wall"/><block name="rock"/>
            <block name="predator" through="true" properties="predator_plant"/>)");
        LoadResourcesAndBlocks();
        world.Create(kWidth, kHeight);
        world.SetHorizonRow(kHorizon);
        // The lit world of play: the cells show their light, not full white.
        world.SetFogOfWar(true);
        // Rock everywhere in front of the walls: only the cells a test opens are free.
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t y = 0; y < kHeight; ++y)
            {
                world.GetCell(CellPos{x, y})->back = static_cast<int16_t>(Index("wall"));
                world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(Index("rock"));
                world.ClearCellFlags(x, y, CellFlags::kHidden);
            }
        dir.Write("levels/p.xml", R"(<level name="p"><params><plantPredatorSpawnTime value="60"/></params></level>)");
        (new LevelConfig())->ReadDescription(String("levels/p.xml"));
        Config::Instance()->grownnewplantdistance = 3;
        Config::Instance()->grownnewplanttime = 45.0f;
        objects = std::make_unique<GameObjectManager>();
        new BlocksManager();
        plants = new CreepPlantsManager();
        PredatorPlant::ResetSpawning();
        Random::Seed(5);
    }
    void TearDown() override
    {
        PredatorPlant::ResetSpawning();
        CreepPlantsManager::ReleaseInstance();
        BlocksManager::ReleaseInstance();
        objects.reset();
        Config::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    void Open(int32_t x, int32_t y) { world.GetCell(CellPos{x, y})->front = -1; }
    std::vector<CellPos> SpawnCells()
    {
        std::vector<CellPos> cells{CellPos{99, 99}};
        PredatorPlant::CollectSpawnCells(cells);
        return cells;
    }
    static bool Holds(const std::vector<CellPos>& cells, const CellPos& c)
    {
        return std::find(cells.begin(), cells.end(), c) != cells.end();
    }

    std::unique_ptr<GameObjectManager> objects;
    CreepPlantsManager* plants = nullptr;
};
} // namespace

TEST_F(PredatorPlantSpawnTest, OnlyDarkEmptyWallCellsBelowTheHorizonAwayFromBoostsAndLightsQualify)
{
    world.GetBoosts().push_back(WorldBoost{CellPos{15, 16}});
    const struct
    {
        CellPos cell;
        bool taken;
        const char* why;
    } cases[] = {
        {{3, kHorizon}, true, "the horizon row itself"},
        {{3, kHorizon - 1}, false, "above the horizon"},
        {{3, kHeight - 2}, true, "the second-lowest row"},
        {{4, kHeight - 1}, false, "the lowest row"},
        {{15, 12}, false, "4 cells straight above a boost spot"},
        {{19, 17}, true, "(4, 1) cells from a boost spot"},
        {{6, 14}, false, "hidden"},
        {{7, 14}, false, "marked 0x100"},
        {{8, 14}, false, "no wall behind"},
        {{25, 14}, false, "lit by a lamp"},
    };
    for (const auto& c : cases)
        Open(c.cell.x, c.cell.y);
    world.SetCellFlags(6, 14, CellFlags::kHidden);
    world.SetCellFlags(7, 14, 0x100);
    world.GetCell(CellPos{8, 14})->back = -1;
    IVegetationHost::Get()->AddCellLight(world, CellPos{25, 14}, 2, Color3i(255, 255, 255), 1.0f);
    const std::vector<CellPos> cells = SpawnCells();
    for (const auto& c : cases)
        EXPECT_EQ(Holds(cells, c.cell), c.taken) << c.why;
    // Row by row from the top, by column within a row.
    EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end(),
                               [](const CellPos& a, const CellPos& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }));
}

TEST_F(PredatorPlantSpawnTest, WhenTheTimerRunsOutAChosenCellGetsTheBlockAndItsPlant)
{
    Open(12, 14);
    PredatorPlant::SetSpawnTimer(0.5f);
    PredatorPlant::UpdateSpawning(0.25f);
    EXPECT_EQ(world.GetFrontBlockIndex(12, 14), -1) << "the timer still runs";
    PredatorPlant::UpdateSpawning(0.25f);
    EXPECT_EQ(world.GetFrontBlockIndex(12, 14), Index("predator"));
    const Ref<BlockInstance>& made = BlocksManager::Instance()->GetInstanceAt(CellPos{12, 14});
    ASSERT_NE(dynamic_cast<PredatorPlant*>(made.Get()), nullptr);
    EXPECT_TRUE(made->DrawsCell());
    EXPECT_FLOAT_EQ(PredatorPlant::GetSpawnTimer(), 60.0f) << "the level's spawn time";
    // With no free cell left the next period places nothing.
    PredatorPlant::UpdateSpawning(60.0f);
    EXPECT_FLOAT_EQ(PredatorPlant::GetSpawnTimer(), 60.0f);
}

TEST_F(PredatorPlantSpawnTest, ARefusedCellIsTriedAgainInTwoSecondsAndCellsNearARecentGrowthArePassedOver)
{
    // A cell no plant may take (a blocking flag the scan does not look at): a retry in 2 s.
    Open(12, 14);
    world.SetCellFlags(12, 14, 0x800);
    PredatorPlant::SetSpawnTimer(0.0f);
    PredatorPlant::UpdateSpawning(0.1f);
    EXPECT_EQ(world.GetFrontBlockIndex(12, 14), -1);
    EXPECT_FLOAT_EQ(PredatorPlant::GetSpawnTimer(), PredatorPlant::kSpawnRetrySeconds);
    // A cell within "grownnewplantdistance" of a recent growth is never chosen: the other is.
    world.ClearCellFlags(12, 14, 0x800);
    Open(22, 14);
    testsupport::Bytes recent;
    recent.I32(1).I32(13).I32(14).F32(30.0f).I32(CreepPlantsManager::kEndMarker);
    MemoryByteStream in(recent.v);
    ASSERT_TRUE(plants->LoadState(in));
    for (int i = 0; i < 2; ++i)
    {
        PredatorPlant::SetSpawnTimer(0.0f);
        PredatorPlant::UpdateSpawning(0.1f);
    }
    EXPECT_EQ(world.GetFrontBlockIndex(12, 14), -1);
    EXPECT_EQ(world.GetFrontBlockIndex(22, 14), Index("predator"));
}

TEST_F(PredatorPlantSpawnTest, ALoadedGridsPlantsGetTheirInstancesBackOnce)
{
    // The grid read back from a file: the plant's block without its instance.
    world.GetCell(CellPos{12, 14})->front = static_cast<int16_t>(Index("predator"));
    ASSERT_FALSE(BlocksManager::Instance()->GetInstanceAt(CellPos{12, 14}));
    plants->RestorePlants();
    const Ref<BlockInstance> made = BlocksManager::Instance()->GetInstanceAt(CellPos{12, 14});
    ASSERT_NE(dynamic_cast<PredatorPlant*>(made.Get()), nullptr);
    EXPECT_EQ(plants->GetPending().size(), 1u) << "it joins a group at the next update";
    plants->RestorePlants();
    EXPECT_EQ(BlocksManager::Instance()->GetInstanceAt(CellPos{12, 14}).Get(), made.Get()) << "made once";
    EXPECT_EQ(plants->GetPending().size(), 1u);
}

// The dwarf's ways to the storages: searched to the nearest visible warehouses in the job
// manager's dwarf holder (as many as the tuning allows), every result kept whether found or not,
// at most once in 3 s of world clock, earlier searches ended by a refresh and by the dwarf's end,
// and refreshed when the dwarf comes back into play.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class WorkerStoragePathsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone" build="rock"/>)");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        dir.Write("data/items.xml", R"(<items><item name="warehouse" properties="warehouse"/></items>)");
        world.LoadItems(String("data/items.xml"));
        world.Create(20, 12);
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 20; ++x)
            {
                world.GetCell(CellPos{x, y})->flags = 0;
                world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(y >= 9 ? rock : -1);
            }
        Config::Instance()->pathcalcwarehousesmax = 2;
        Config::Instance()->pathcalciterations = 2000;
        manager = AIManager::Instance();
        WorldClock = 50.0f;
    }
    void TearDown() override
    {
        dwarf.reset();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Config::ReleaseInstance();
        world.ClearContents();
        WorldClock = 0.0f;
        WorldDataTest::TearDown();
    }
    Worker& Dwarf(CellPos cell)
    {
        dwarf = std::make_unique<Worker>(String("worker"), &world);
        dwarf->SetCell(cell.x, cell.y);
        manager->AddWorker(dwarf.get());
        return *dwarf;
    }
    void Warehouse(CellPos cell) { world.CreateItemEntity(world.FindItem(HashString("warehouse")), cell, nullptr, -1); }
    std::vector<vec2i> SearchGoals() const
    {
        std::vector<vec2i> goals;
        for (const Ref<PathInstance>& request : manager->GetWorkerPathRequests().GetRequests())
            goals.push_back(request->maker->GetContainer()->goal);
        return goals;
    }
    void StepSearches()
    {
        for (int32_t frame = 0; frame < 20 && manager->HasPendingWorkerPathRequest(dwarf.get()); ++frame)
        {
            PathSearchBudget::Reset();
            manager->GetWorkerPathRequests().Update();
        }
    }

    AIManager* manager = nullptr;
    std::unique_ptr<Worker> dwarf;
};
} // namespace

TEST_F(WorkerStoragePathsTest, TheNearestVisibleWarehousesAreSearchedAndEveryResultIsKept)
{
    Warehouse(CellPos{17, 8});
    Warehouse(CellPos{8, 8});
    Warehouse(CellPos{4, 8});
    Warehouse(CellPos{6, 8});
    world.SetCellFlags(6, 8, CellFlags::kHidden);
    // A wall of rock shuts the nearest warehouse off.
    for (int32_t y = 0; y < 9; ++y)
        world.GetCell(CellPos{9, y})->front = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
    Worker& worker = Dwarf(CellPos{10, 8});
    worker.RefreshStoragePaths();
    EXPECT_EQ(SearchGoals(), (std::vector<vec2i>{vec2i(8, 8), vec2i(4, 8)}))
        << "two searches (the tuning), nearest first, the hidden one left out";
    for (const Ref<PathInstance>& request : manager->GetWorkerPathRequests().GetRequests())
    {
        EXPECT_EQ(request->requester, &worker);
        EXPECT_EQ(request->maker->GetContainer()->start, vec2i(10, 8));
    }
    EXPECT_TRUE(manager->HasPendingWorkerPathRequest(&worker));
    StepSearches();
    EXPECT_FALSE(manager->HasPendingWorkerPathRequest(&worker));
    ASSERT_EQ(worker.GetStoragePaths().size(), 2u) << "a search that found nothing counts as a result too";
    for (const Ref<PathContainer>& path : worker.GetStoragePaths())
        EXPECT_EQ(path->found, 0) << "the wall stands between the dwarf and both";

    // Within 3 s nothing is asked again; after them the old ways go and new searches start.
    WorldClock += 2.0f;
    worker.RefreshStoragePaths();
    EXPECT_EQ(worker.GetStoragePaths().size(), 2u);
    EXPECT_TRUE(SearchGoals().empty());
    WorldClock += 1.5f;
    worker.RefreshStoragePaths();
    EXPECT_TRUE(worker.GetStoragePaths().empty());
    EXPECT_EQ(SearchGoals().size(), 2u);
    // A refresh allowed at once ends the searches still running before it asks anew.
    worker.AllowStoragePathRefresh();
    worker.RefreshStoragePaths();
    EXPECT_EQ(SearchGoals().size(), 2u);
}

TEST_F(WorkerStoragePathsTest, ADwarfThatGoesTakesItsSearchesWithItAndOneBackInPlaySearchesAgain)
{
    Warehouse(CellPos{4, 8});
    Worker& worker = Dwarf(CellPos{10, 8});
    worker.RefreshStoragePaths();
    ASSERT_EQ(SearchGoals().size(), 1u);
    dwarf.reset();
    EXPECT_TRUE(SearchGoals().empty()) << "no search may call back a dwarf that is gone";
    PathSearchBudget::Reset();
    manager->GetWorkerPathRequests().Update();

    Worker& back = Dwarf(CellPos{10, 8});
    back.RefreshStoragePaths();
    StepSearches();
    ASSERT_EQ(back.GetStoragePaths().size(), 1u);
    EXPECT_EQ(back.GetStoragePaths().front()->found, 1);
    // Back in play after 5 s: the ways are searched again, and the next refresh need not wait.
    WorldClock += 5.0f;
    back.ResetBattle();
    EXPECT_TRUE(back.GetStoragePaths().empty());
    EXPECT_EQ(SearchGoals().size(), 1u);
    StepSearches();
    WorldClock += 0.5f;
    back.RefreshStoragePaths();
    EXPECT_TRUE(back.GetStoragePaths().empty()) << "allowed at once";
    StepSearches();
    WorldClock += 0.5f;
    back.RefreshStoragePaths();
    EXPECT_EQ(back.GetStoragePaths().size(), 1u) << "then the 3 s hold again";
    // Back in play within the 3 s: no search yet, but the next refresh need not wait.
    WorldClock += 0.5f;
    back.ResetBattle();
    EXPECT_EQ(back.GetStoragePaths().size(), 1u);
    EXPECT_TRUE(SearchGoals().empty());
    WorldClock += 0.1f;
    back.RefreshStoragePaths();
    EXPECT_TRUE(back.GetStoragePaths().empty());
    EXPECT_EQ(SearchGoals().size(), 1u);
    EXPECT_EQ(back.GetStoragePathRequests(), 4);
}

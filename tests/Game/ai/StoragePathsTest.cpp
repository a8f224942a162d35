// The job manager's storage paths on a small world: the upkeep's searches from each visible
// warehouse to a build, replace or device job (nearest first, the template dwarf as mover, the
// job holder's bound), their results on the job, the arrival rule, the searches of a removed job,
// and the main road: a build order whose material lies in a warehouse is taken by a dwarf with
// empty hands, who fetches the material and builds.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Every test gets the same small world and fresh singletons from SetUp. The fixture owns the
// dwarves; the job manager only holds plain pointers to them, so the order of release in TearDown
// matters.
class StoragePathsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The tests rely on this pairing: stone builds the block rock, which is also the floor,
        // and plank builds boards.
        Resources(R"(<resource name="stone" build="rock"/><resource name="plank" build="boards"/>)");
        Blocks(R"(<block name="rock"/><block name="boards" properties="can_replace"/>)");
        LoadResourcesAndBlocks();
        dir.Write("data/items.xml", R"(<items><item name="warehouse" properties="warehouse"/></items>)");
        world.LoadItems(String("data/items.xml"));
        // Air above a floor of rock from row 9 down.
        world.Create(20, 12);
        rock = world.FindBlockTypeIndex(HashString("rock"));
        // Rows 0 to 8 become air (front -1) and rows 9 to 11 rock, so anything placed in row 8
        // stands on the floor. The flags are cleared too, so a cell is hidden only when a test
        // hides it.
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 20; ++x)
            {
                world.GetCell(CellPos{x, y})->flags = 0;
                world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(y >= 9 ? rock : -1);
            }
        Config* config = Config::Instance();
        config->invalidtasklifetime = 30.0f;
        // The first test compares this value with the step limit of the job holder, so the two
        // have to change together.
        config->pathcalcwarehousesmax = 3;
        config->pathcalciterations = 2000;
        config->givemetaskdistance = 40;
        config->maxinseqdigcount = 8;
        manager = AIManager::Instance();
        manager->GetPresets().GetCurrent().weights = {1, 1, 1, 1, 1, 1, 1, 1, 0};
        // A fixed seed keeps the runs repeatable.
        Random::Seed(5);
        WorldClock = 100.0f;
    }
    void TearDown() override
    {
        // The dwarves go first, while the manager they were added to and the world they point to
        // still exist.
        dwarves.clear();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Config::ReleaseInstance();
        world.ClearContents();
        WorldClock = 0.0f;
        WorldDataTest::TearDown();
    }
    Worker& Dwarf(CellPos cell)
    {
        // Held by unique_ptr, so a reference returned earlier stays valid when the vector grows
        // for another dwarf.
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetBaseCapacity(3);
        dwarf.SetSize(30, 50);
        dwarf.SetWalkSpeed(80);
        dwarf.SetCell(cell.x, cell.y);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    void Warehouse(CellPos cell) { world.CreateItemEntity(world.FindItem(HashString("warehouse")), cell, nullptr, -1); }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // The count is set on the resource and not on a warehouse, so a test may set it before any
    // warehouse stands.
    void SetStock(const char* name, int32_t count) { VoduvResource::Get(Res(name))->SetStockCount(count); }
    CharTask* Job(CellPos cell, uint32_t type, int32_t resource)
    {
        // The job is filled in completely before the manager sees it. This Ref keeps it alive
        // during the hand-over; the pointer returned to the test owns nothing.
        Ref<CharTask> job(new CharTask(cell.x, cell.y, type));
        job->placeResource = resource;
        job->layer = CharTask::kLayerFront;
        job->UpdateCategory();
        manager->AddTaskUnlessPresent(job);
        return job.Get();
    }
    // The searches of the job waiting in the job holder, in the holder's order.
    std::vector<const PathInstance*> SearchesOf(const CharTask* job) const
    {
        std::vector<const PathInstance*> found;
        for (const Ref<PathInstance>& request : manager->GetTaskPathRequests().GetRequests())
            if (request->requester == job)
                found.push_back(request.Get());
        return found;
    }
    // One frame of the running game, the dwarves first (the object manager updates them).
    void Frame(float dt)
    {
        // The search budget counts per frame, so it is renewed before anything in this frame can
        // search. The clock moves next, so dwarves, world and manager all see the same new time.
        PathSearchBudget::Reset();
        WorldClock += dt;
        for (const std::unique_ptr<Worker>& dwarf : dwarves)
            dwarf->Update(dt);
        world.Update(dt);
        manager->Update(dt);
    }

    int32_t rock = -1;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

// Follows one build job through the life of its searches: none at first, asked by the upkeep, run
// by the manager's update, kept on the job, renewed for a new warehouse, ended by removal. Each
// step builds on the state left by the one before, so they can't be reordered.
TEST_F(StoragePathsTest, ABuildJobGetsOneSearchFromEachVisibleWarehouseNearestFirstAndKeepsTheirResults)
{
    SetStock("stone", 5);
    Warehouse(CellPos{2, 8});
    Warehouse(CellPos{15, 8});
    Warehouse(CellPos{10, 8});
    // Three warehouses stand but one is hidden, so two searches are expected. That is below the
    // bound of 3, which shows that hiding, not the bound, left one out.
    world.SetCellFlags(2, 8, CellFlags::kHidden);
    CharTask* job = Job(CellPos{12, 8}, CharTask::kBuild, Res("stone"));
    CharTask* dig = Job(CellPos{5, 9}, CharTask::kDig, -1);
    // Adding a job asks for nothing by itself; the searches come with the upkeep.
    EXPECT_FALSE(manager->HasPendingPathRequest(*job));

    manager->UpkeepTasks();
    const std::vector<const PathInstance*> searches = SearchesOf(job);
    ASSERT_EQ(searches.size(), 2u) << "the hidden warehouse is left out";
    EXPECT_TRUE(manager->HasPendingPathRequest(*job));
    EXPECT_TRUE(SearchesOf(dig).empty()) << "a dig job needs no storage";
    EXPECT_EQ(manager->GetTaskPathRequests().GetStepLimit(), 3) << "the holder's bound is pathcalcwarehousesmax";
    // Nearest first: (10, 8) is 2 cells from the job, (15, 8) 3 cells.
    EXPECT_EQ(searches[0]->maker->GetContainer()->start, vec2i(10, 8));
    EXPECT_EQ(searches[1]->maker->GetContainer()->start, vec2i(15, 8));
    for (const PathInstance* search : searches)
    {
        EXPECT_EQ(search->maker->GetContainer()->goal, vec2i(12, 8));
        // The cast shows which kind of path maker was chosen. Its worker must be the template
        // dwarf, because no real dwarf exists in this test.
        const auto* mover = dynamic_cast<const PathWorker*>(search->maker.Get());
        ASSERT_NE(mover, nullptr) << "the dwarves' strategy";
        EXPECT_EQ(mover->GetWorker(), manager->GetTemplateWorker());
    }

    // The next upkeep asks nothing while the searches run.
    manager->UpkeepTasks();
    EXPECT_EQ(SearchesOf(job).size(), 2u);

    // Only the manager is updated: there are no dwarves, and the world clock stands still. The
    // limit of 20 frames keeps a search that never ends from hanging the test.
    for (int32_t frame = 0; frame < 20 && manager->HasPendingPathRequest(*job); ++frame)
    {
        PathSearchBudget::Reset();
        manager->Update(0.05f);
    }
    // The requests have left the holder by now, so the plain pointers collected in searches must
    // not be used from here on.
    EXPECT_FALSE(manager->HasPendingPathRequest(*job));
    ASSERT_EQ(job->paths.size(), 2u);
    for (const Ref<PathContainer>& path : job->paths)
        EXPECT_EQ(path->found, 1) << "every warehouse stands on the same floor as the job";
    // With a result per storage nothing more is asked.
    manager->UpkeepTasks();
    EXPECT_TRUE(SearchesOf(job).empty());
    EXPECT_EQ(job->paths.size(), 2u);

    // A new warehouse: the job's paths are searched anew, the old ones dropped.
    Warehouse(CellPos{6, 8});
    manager->UpkeepTasks();
    EXPECT_TRUE(job->paths.empty());
    // The three are (10, 8), (15, 8) and the new (6, 8); the warehouse at (2, 8) is still hidden.
    EXPECT_EQ(SearchesOf(job).size(), 3u);

    // A removed job's searches end with it.
    manager->RemoveTask(job);
    EXPECT_FALSE(manager->HasPendingPathRequest(*job));
    EXPECT_TRUE(manager->GetTaskPathRequests().GetRequests().empty());
}

// Calls the request directly with one fixed storage instead of going through the upkeep, so only
// the job's type, material, stock and active flag decide the outcome.
TEST_F(StoragePathsTest, OnlyActiveStorageJobsAskAndTheArrivalRuleFollowsTheBlockAndStock)
{
    Warehouse(CellPos{3, 8});
    struct Case
    {
        const char* what;
        uint32_t type;
        const char* resource;
        int32_t stock;
        bool active;
        bool asks;
        // The arrival value expected on the search: 3 allows the job's own cell or one beside it,
        // 2 only one beside it. The 0 in the cases that ask nothing is never compared.
        uint8_t arrival;
    };
    const std::vector<Case> cases = {
        {"a block from stock: on the cell or beside it", CharTask::kBuild, "stone", 2, true, true, 3},
        {"no stock: beside it", CharTask::kBuild, "stone", 0, true, true, 2},
        {"a replace job from stock", CharTask::kReplace, "plank", 2, true, true, 3},
        {"a device job with a material that builds nothing", CharTask::kServeDevice, "stone", 0, true, true, 2},
        {"a held build job asks nothing", CharTask::kBuild, "stone", 2, false, false, 0},
        {"a craft job asks nothing", CharTask::kCraft, "stone", 2, true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetStock(c.resource, c.stock);
        CharTask* job = Job(CellPos{12, 8}, c.type, Res(c.resource));
        job->SetActive(c.active);
        job->holdTime = 10.0f;
        job->serviceValue = 5;
        std::vector<CellPos> storages{CellPos{3, 8}};
        manager->RequestTaskStoragePaths(*job, storages);
        const std::vector<const PathInstance*> searches = SearchesOf(job);
        ASSERT_EQ(searches.size(), c.asks ? 1u : 0u);
        if (c.asks)
        {
            EXPECT_EQ(searches[0]->maker->GetContainer()->arrival, c.arrival);
        }
        // All cases use the cell (12, 8) and several the type kBuild, so the job must be gone
        // before the next one is added, since the helper adds a job only if none is present.
        manager->RemoveTask(job);
    }
}

TEST_F(StoragePathsTest, TheTemplateDwarfIsAHiddenMoverMadeOnceForTheWorldInUse)
{
    // Made before the dwarf, so that the dwarf enters its list. Finding the dwarf there is what
    // gives the mover's absence a meaning.
    GameObjectManager objects;
    Worker& dwarf = Dwarf(CellPos{4, 8});
    Worker* mover = manager->GetTemplateWorker();
    ASSERT_NE(mover, nullptr);
    const std::vector<GameObject*>& listed = objects.GetObjects();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), mover), listed.end()) << "the object manager leaves it alone";
    EXPECT_NE(std::find(listed.begin(), listed.end(), &dwarf), listed.end());
    // A second call hands back the same mover instead of making another.
    EXPECT_EQ(manager->GetTemplateWorker(), mover);
    EXPECT_EQ(manager->GetWorkers(), std::vector<Worker*>{&dwarf}) << "never in the dwarf list";
    EXPECT_FALSE(EnemyManager::Instance()->IsActive(mover)) << "nothing may attack or click it";
    EXPECT_TRUE(EnemyManager::Instance()->IsActive(&dwarf));
    // It swims when some dwarf of the colony does.
    dwarf.SetCanSwim(false);
    manager->UpkeepTasks();
    EXPECT_FALSE(mover->CanSwim());
    dwarf.SetCanSwim(true);
    manager->UpkeepTasks();
    EXPECT_TRUE(mover->CanSwim());

    // Without a current world there is no mover to hand out. The world is put back before the
    // clean-up below.
    CurrentWorld = nullptr;
    EXPECT_EQ(manager->GetTemplateWorker(), nullptr);
    CurrentWorld = &world;
    // The object manager of this test goes first: it would take the dwarves with it.
    dwarves.clear();
    // The manager is released while the object manager still exists. TearDown releases it once
    // more, which therefore has to work without an instance.
    AIManager::ReleaseInstance();
}

// The dwarf starts at column 7, between the warehouse at 3 and the job at 12, so he has to walk
// away from the job before he can build.
TEST_F(StoragePathsTest, ADwarfWithEmptyHandsTakesABuildOrderFetchesItsMaterialAtTheWarehouseAndBuilds)
{
    // Exactly one stone, so a stock of 0 at the end means that the one block used it up.
    SetStock("stone", 1);
    Warehouse(CellPos{3, 8});
    Worker& dwarf = Dwarf(CellPos{7, 8});
    ASSERT_TRUE(dwarf.GetCarried().empty());
    manager->OrderBuild(12, 8, Res("stone"));
    CharTask* job = manager->FindTask(CellPos{12, 8}, CharTask::kBuild);
    ASSERT_NE(job, nullptr);

    // Fetching and carrying last only for some frames, so both are noted after every frame and
    // kept once seen.
    bool fetched = false;
    bool carried = false;
    // At most 600 frames of 0.05 s, 30 s of game time; the loop stops in the frame in which the
    // block appears.
    for (int32_t frame = 0; frame < 600 && world.GetCell(CellPos{12, 8})->front != rock; ++frame)
    {
        Frame(0.05f);
        fetched = fetched || dwarf.GetActivity() == Worker::kActivityFetchForBuild;
        carried = carried || dwarf.HoldsResource(Res("stone"));
    }
    EXPECT_TRUE(fetched) << "the dwarf went to the warehouse first";
    EXPECT_TRUE(carried) << "and took the stone there";
    EXPECT_EQ(world.GetCell(CellPos{12, 8})->front, rock) << "the block is built";
    // No further frame runs after the block appears, so the stock must be used up and the job
    // removed by that same frame.
    EXPECT_EQ(world.GetStockCount(Res("stone")), 0);
    EXPECT_EQ(manager->FindTask(CellPos{12, 8}, CharTask::kBuild), nullptr);
}

// Dwarves that carry: the claim of a dropped item and its neighbours at the start of the walk, the
// take-over between two collectors, the pick-up (capacity, resource packs, containers), the
// unloading on a warehouse cell, the gathering on the way, the fetch at the warehouse for a device
// and the refill of a device.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/IRefilObject.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Drives the worker's carrying jobs by hand on a small map, with no game loop and no path search
// running. A test places dwarves, items and warehouses, writes the result of a search into the
// worker's planner, puts the dwarf on a cell with an arrived path and then steps the job function
// itself. What it checks afterwards are the claims, the load, the stock and the counters of the
// job. World, AIManager and Config are shared by all steps of a test, so a loop over cases has to
// clear away what the pass before left in them.
class CountingDevice : public IRefilObject
{
public:
    CountingDevice(CellPos at, int32_t room) : cell(at), space(room) {}
    // Returns the units taken, not those refused: with room for 2, an offer of 4 returns 2 and
    // leaves no room, and a further offer returns 0. The resource kind is ignored, so the device
    // takes whatever is brought.
    int32_t Refill(int32_t resource, int32_t count) override
    {
        (void)resource;
        const int32_t taken = std::min(count, space);
        space -= taken;
        return taken;
    }
    CellPos GetRefillCell() const override { return cell; }
    CellPos cell;
    int32_t space;
};

// Keeps the reports in the order they come in, so a test can check the first one by its index.
class QuestRecorder : public RecipeServices
{
public:
    void OnQuestEvent(int32_t code, const std::vector<int32_t>& arguments) override
    {
        events.push_back({code, arguments});
    }
    std::vector<std::pair<int32_t, std::vector<int32_t>>> events;
};

class WorkerCarryTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: the XML for resources and blocks has to be there before it is loaded, the
    // items file has to be written before the world reads it, and the block index of the floor can
    // only be looked up once the blocks are loaded.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The numbers in the properties return in the tests: the satiety of 20 lifts a reserve of
        // 5 to 25, and the bag's capacity of 2 lifts a base of 3 to 5. The ring has no capacity,
        // to show that such an item adds nothing.
        Resources(R"(<resource name="stone" build="rock"/><resource name="plank"/>
            <resource name="honey"/><resource name="jar" properties="container_for=honey"/>
            <resource name="resource_pack" properties="resource_pack"/>
            <resource name="mushroom" application="food" properties="satiety=20"/>
            <resource name="bag" class="item" properties="capacity=2"/><resource name="ring" class="item"/>)");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        dir.Write("data/items.xml", R"(<items><item name="warehouse" properties="warehouse"/></items>)");
        world.LoadItems(String("data/items.xml"));
        world.Create(14, 12);
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        // A floor along row 9, over the whole width of the map; the tests put their dwarves and
        // items on row 8, right above it.
        for (int32_t x = 0; x < 14; ++x)
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(rock);
        Config::Instance()->doagaintime = 2.0f;
        // The reach of a build job for carried resources, as the shipped tuning gives it.
        Config::Instance()->givemetaskdistance = 40;
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        // The dwarves go first, while the manager that was given their addresses and the world
        // they point to still exist. The base class takes its own part down last. The stolen count
        // is static and would otherwise carry over into the next test.
        dwarves.clear();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        Worker::ResetStolenCount();
        WorldDataTest::TearDown();
    }
    Worker& Dwarf(CellPos cell, int32_t capacity = 3)
    {
        // Each dwarf is held by its own pointer, so the reference returned here, and the address
        // given to the manager, stay valid when the vector grows with the next dwarf.
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(cell.x, cell.y);
        dwarf.SetBaseCapacity(capacity);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    int32_t Stock(const char* name) const { return world.GetStockCount(Res(name)); }
    void SetStock(const char* name, int32_t count) { VoduvResource::Get(Res(name))->SetStockCount(count); }
    // A settled drop that the colony knows, at the centre of the cell.
    DynamicEntity* Drop(const char* name, CellPos cell)
    {
        // Cell to world position: half a cell is added before scaling, so cell 6 gives 6.5 cell
        // sizes, the middle of the cell and not its edge.
        const float size = static_cast<float>(world.GetCellSize());
        DynamicEntity* item = world.SpawnDroppedResource(
            Res(name), vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size),
            -1);
        item->Stop();
        item->SetLanded(true);
        item->SetReady(true);
        return item;
    }
    void Warehouse(CellPos cell) { world.CreateItemEntity(world.FindItem(HashString("warehouse")), cell, nullptr, -1); }
    // The offer of the item, its search ended with a path of the length, and the job start.
    static void Collect(Worker& dwarf, DynamicEntity* item, int32_t length = 3)
    {
        // A fatal assertion leaves only this helper and the test goes on, which is why the tests
        // check the claimant or the activity again after the call.
        ASSERT_TRUE(dwarf.TakeCollectTask(item, 0));
        // Every plan the worker queued is marked as done and found, so UpdateJobStart meets a
        // finished search. The length is what a newcomer is measured by when another dwarf already
        // holds the item.
        PathMan* planner = dwarf.GetPathPlanner();
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = 1;
            planner->At(i)->container->length = length;
        }
        dwarf.UpdateJobStart();
    }
    // The dwarf stands at its goal, arrived, and bends down for the items.
    static void PickUpAt(Worker& dwarf, CellPos cell)
    {
        // Cell, path and goal are all the same cell, so the dwarf really stands where its path
        // ends. A collect job is not needed beforehand: a test may set the claims itself, and the
        // pick-up goes by these.
        dwarf.SetCell(cell.x, cell.y);
        dwarf.SetPath(std::vector<vec2i>{vec2i(cell.x, cell.y)}, vec2i(cell.x, cell.y), AI::kArriveOnGoal, true);
        dwarf.SetState(AI::kStateArrived);
        dwarf.DoCollectTask(0.1f);
        dwarf.DoCollectTask(0.1f);
    }

    AIManager* manager = nullptr;
    // Owns the dwarves. Tests that loop over cases clear it at the start of a pass, so that
    // dwarves from the pass before take no part in the next.
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerCarryTest, TheClaimTakesTheItemAndItsNeighboursUpToTheFreeCapacityAndThePickUpFillsTheLoad)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    // One unit in the load from the start leaves room for 2 of 3: one for the target, one for a
    // single neighbour.
    dwarf.GetCarried().push_back(Res("plank"));
    DynamicEntity* target = Drop("stone", CellPos{6, 8});
    DynamicEntity* near = Drop("stone", CellPos{7, 8});
    // As near to the target as the stone at x 7, on its other side. With room for only one of the
    // two, the test fixes that the one at x 7, dropped earlier, is claimed.
    DynamicEntity* third = Drop("stone", CellPos{5, 8});
    DynamicEntity* far = Drop("stone", CellPos{10, 8});
    Collect(dwarf, target);
    ASSERT_EQ(dwarf.GetActivity(), Worker::kActivityCollect);
    ASSERT_NE(dwarf.GetTask(), nullptr);
    EXPECT_EQ(dwarf.GetTask()->GetType(), CharTask::kCollect);
    EXPECT_EQ(target->GetClaimant(), &dwarf);
    EXPECT_EQ(near->GetClaimant(), &dwarf) << "capacity 3 with 1 carried: one neighbour more";
    EXPECT_EQ(third->GetClaimant(), nullptr) << "no room left";
    EXPECT_EQ(far->GetClaimant(), nullptr);

    PickUpAt(dwarf, CellPos{6, 8});
    EXPECT_EQ(dwarf.GetCarried().size(), 3u);
    // A collected item ends in state 3, one left lying stays at 0. The collected entity does not
    // vanish at once but has a short life time left, so its pointer can still be read here.
    EXPECT_EQ(target->GetCollectState(), 3);
    EXPECT_EQ(near->GetCollectState(), 3);
    EXPECT_FLOAT_EQ(target->GetLifeTime(), 0.2f);
    EXPECT_EQ(third->GetCollectState(), 0) << "never claimed, stays";
    EXPECT_EQ(target->GetClaimant(), nullptr);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
}

TEST_F(WorkerCarryTest, ADwarfThatArrivesBesideItsGoalCollectsNothingAndEveryClaimGoes)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    DynamicEntity* target = Drop("stone", CellPos{6, 8});
    Collect(dwarf, target);
    ASSERT_EQ(target->GetClaimant(), &dwarf);
    // PickUpAt would move the dwarf onto the goal, so its steps are written out. The state says
    // arrived, yet the dwarf stands at x 2 and then at x 4, never at the goal's x 6.
    dwarf.SetPath(std::vector<vec2i>{vec2i(6, 8)}, vec2i(6, 8), AI::kArriveOnGoal, true);
    dwarf.SetState(AI::kStateArrived);
    dwarf.DoCollectTask(0.1f);
    dwarf.SetCell(4, 8);
    dwarf.DoCollectTask(0.1f);
    EXPECT_TRUE(dwarf.GetCarried().empty());
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
}

TEST_F(WorkerCarryTest, OfTwoDwarvesHeadingForOneItemTheOneCloseToItKeepsIt)
{
    struct Case
    {
        const char* what;
        // The number of points on the path of the first dwarf when the second one turns up with a
        // path of length 1.
        int32_t remaining;
        bool takenOver;
    };
    const std::vector<Case> cases = {
        {"7 points left: the first keeps it", 7, false},
        {"far away, the newcomer is nearer: taken over", 12, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        DynamicEntity* item = Drop("stone", CellPos{6, 8});
        Worker& first = Dwarf(CellPos{1, 8});
        Collect(first, item);
        ASSERT_EQ(item->GetClaimant(), &first);
        std::vector<vec2i> points;
        // All points are the same cell, since the cases differ only in how many are left.
        for (int32_t i = 0; i < c.remaining; ++i)
            points.emplace_back(1, 8);
        first.SetPath(points, vec2i(6, 8), AI::kArriveOnGoal, true);
        first.SetState(AI::kStateWalking);
        // Runs the worker's checks on the new path without any time passing, before the second
        // dwarf is weighed against it.
        first.UpdateTimersAndChecks(0.0f);

        Worker& second = Dwarf(CellPos{5, 8});
        Collect(second, item, 1);
        if (c.takenOver)
        {
            EXPECT_EQ(item->GetClaimant(), &second);
            EXPECT_EQ(second.GetActivity(), Worker::kActivityCollect);
            EXPECT_EQ(first.GetActivity(), AI::kActivityNone) << "the farther dwarf gives its walk up";
        }
        else
        {
            EXPECT_EQ(item->GetClaimant(), &first);
            EXPECT_EQ(second.GetActivity(), AI::kActivityNone);
            // The dwarf that loses is not simply turned away: it idles, but the item keeps it on
            // its waiting list.
            const std::vector<GameObject*> waiting = item->GetWaiting();
            EXPECT_EQ(waiting, std::vector<GameObject*>{&second});
        }
        // Marks the stone as collected, because the next pass drops a new one on the same cell and
        // the old one must not be up for collecting beside it.
        item->SetCollectState(3);
    }
}

TEST_F(WorkerCarryTest, APackComesWholeBeyondTheCapacityAndAContainerResourceNeedsItsContainerInStock)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    DynamicEntity* pack = Drop("resource_pack", CellPos{2, 8});
    // Five units against a capacity of 3. The pack is taken whole, and the load of 5 then leaves
    // no room for the honey on the same cell.
    pack->SetContents({Res("stone"), Res("stone"), Res("plank"), Res("plank"), Res("stone")});
    DynamicEntity* honey = Drop("honey", CellPos{2, 8});
    pack->SetClaimant(&dwarf);
    honey->SetClaimant(&dwarf);
    SetStock("jar", 0);
    PickUpAt(dwarf, CellPos{2, 8});
    EXPECT_EQ(dwarf.GetCarried().size(), 5u) << "a pack may exceed the capacity";
    EXPECT_TRUE(dwarf.IsPackLoad());
    EXPECT_EQ(dwarf.CountDrawnUnits(), 0u) << "nothing drawn while carrying more than the capacity";
    EXPECT_EQ(honey->GetCollectState(), 0) << "full: the honey stays";
    EXPECT_EQ(honey->GetClaimant(), nullptr);

    Worker& other = Dwarf(CellPos{3, 8});
    // The honey lies one cell to the left of this dwarf. That is no obstacle, as the last pick-up
    // from the same place shows.
    honey->SetClaimant(&other);
    PickUpAt(other, CellPos{3, 8});
    EXPECT_EQ(honey->GetCollectState(), 0) << "no jar in stock: stays";
    EXPECT_TRUE(other.GetCarried().empty());
    SetStock("jar", 2);
    // Claimed anew for each try, since a pick-up gives up the claim even on an item it leaves
    // lying, as checked above for the full dwarf.
    honey->SetClaimant(&other);
    PickUpAt(other, CellPos{3, 8});
    EXPECT_EQ(other.GetCarried(), std::vector<int32_t>{Res("honey")});
    // The jar is kept apart from the load: one of the 2 in stock goes into the packs, while the
    // load and the drawn units count the honey alone.
    EXPECT_EQ(other.GetPacks(), std::vector<int32_t>{Res("jar")});
    EXPECT_EQ(Stock("jar"), 1);
    EXPECT_EQ(other.CountDrawnUnits(), 1u);
}

TEST_F(WorkerCarryTest, UnloadingOnAWarehouseCellKeepsTheBuildsOwnResourceAndGivesTheContainersBack)
{
    Warehouse(CellPos{8, 8});
    Worker& dwarf = Dwarf(CellPos{7, 8});
    // Written straight into the load, past any pick-up, so the stock is untouched and the counts
    // below start from known values.
    dwarf.GetCarried() = {Res("stone"), Res("plank"), Res("plank")};
    dwarf.SetSharedStockLoad(false);
    // The warehouse is the very next cell, which is not enough: the dwarf has to stand on it.
    EXPECT_FALSE(dwarf.UnloadAtWarehouse()) << "not on a warehouse cell";

    // A build job of stone under way.
    SetStock("stone", 1);
    Ref<CharTask> job(new CharTask(10, 8, CharTask::kBuild));
    job->placeResource = Res("stone");
    manager->AddTaskUnlessPresent(job);
    ASSERT_TRUE(dwarf.TakeBuildTaskForCarried());
    ASSERT_EQ(dwarf.GetTask(), job.Get());
    dwarf.SetActivity(Worker::kActivityBuild);
    // Stock 1 plus 1 in hand minus 1 ordered by the job gives 1, so carried units count as
    // available to the colony.
    EXPECT_EQ(manager->AvailableAmount(Res("stone")), 1) << "stock 1, one in hand, one ordered";
    dwarf.SetCell(8, 8);
    EXPECT_TRUE(dwarf.UnloadAtWarehouse());
    // The stone stays in hand because the job under way places stone. Only the two planks go into
    // the stock, and the stone count there stays at 1.
    EXPECT_EQ(dwarf.GetCarried(), std::vector<int32_t>{Res("stone")});
    EXPECT_EQ(Stock("plank"), 2);
    EXPECT_EQ(Stock("stone"), 1);
}

TEST_F(WorkerCarryTest, AHaulerWalkingToTheWarehouseTakesAClaimedItemWithinReachFromItsClaimant)
{
    Worker& collector = Dwarf(CellPos{1, 8});
    DynamicEntity* item = Drop("plank", CellPos{6, 8});
    Collect(collector, item);
    ASSERT_EQ(item->GetClaimant(), &collector);
    // Only two points are left to walk. Between two collectors 7 points left were enough to keep
    // the claim; against a passing hauler even this closeness does not help.
    collector.SetPath(std::vector<vec2i>{vec2i(1, 8), vec2i(2, 8)}, vec2i(6, 8), AI::kArriveOnGoal, true);
    collector.SetState(AI::kStateWalking);
    collector.SetVelocity(vec2f(40.0f, 0.0f));
    collector.UpdateTimersAndChecks(0.0f);

    Worker& hauler = Dwarf(CellPos{5, 8});
    // There is no warehouse and no path in this test. The unload activity and the walking state
    // are enough for one step of DoHaulTask to take the item one cell away.
    hauler.SetActivity(Worker::kActivityUnload);
    hauler.SetState(AI::kStateWalking);
    hauler.DoHaulTask(0.1f);
    EXPECT_EQ(hauler.GetCarried(), std::vector<int32_t>{Res("plank")});
    EXPECT_EQ(item->GetCollectState(), 3);
    EXPECT_EQ(collector.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(collector.GetState(), AI::kStateRefusing) << "the walking collector stops confused";
}

TEST_F(WorkerCarryTest, TheOrderToUnloadWalksToTheNearestWarehouse)
{
    Warehouse(CellPos{11, 8});
    Warehouse(CellPos{4, 8});
    Worker& dwarf = Dwarf(CellPos{2, 8});
    dwarf.GetCarried() = {Res("plank")};
    // The order only starts things off: the activity changes at once, while the dwarf waits for a
    // path and has not moved. The warehouses are 9 and 2 cells away, the farther one created
    // first.
    ASSERT_TRUE(dwarf.CommandUnload(true));
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityUnload);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWaitingForPath);
}

TEST_F(WorkerCarryTest, AFetchForADeviceTakesWhatTheCapacityAndStockAllowAndTheDeviceTakesWhatItCan)
{
    struct Case
    {
        const char* what;
        int32_t stock;
        int32_t deviceRoom;
        // Units still in hand after the refill, followed by the units the job still asks for.
        int32_t left;
        int32_t stillToBring;
        bool jobListed;
    };
    // Both cases fetch 4 units, which lowers the job from 10 to 6 and the stock from 6 to 2. With
    // room for 10 the device takes all 4 and the job stays at 6. With room for 2 it takes 2, and
    // the 2 left in hand raise the job to 8 again.
    const std::vector<Case> cases = {
        {"device needs 10, 6 in stock, capacity 4: takes 4", 6, 10, 0, 6, true},
        {"the device takes 2 of 4: the rest counts back into the job", 6, 2, 2, 8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        Warehouse(CellPos{3, 8});
        SetStock("stone", c.stock);
        Ref<CharTask> job(new CharTask(9, 8, CharTask::kServeDevice));
        job->placeResource = Res("stone");
        // Counts the units nobody has fetched yet. It drops when a dwarf takes them from the
        // warehouse, not when they reach the device, so that what is already on its way is not
        // asked for twice.
        job->serviceValue = 10;
        manager->AddTaskUnlessPresent(job);
        Worker& dwarf = Dwarf(CellPos{1, 8}, 4);
        AIManager::Candidate offer;
        offer.worker = &dwarf;
        offer.task = job;
        offer.goal = job->GetCell();
        // Despite its name this goal is visited first: the plan at index 0 leads to the warehouse,
        // the one at index 1 from there to the device.
        offer.secondGoal = CellPos{3, 8};
        ASSERT_TRUE(dwarf.TakeTask(offer));
        PathMan* planner = dwarf.GetPathPlanner();
        ASSERT_EQ(planner->Count(), 2u);
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = 1;
        }
        // Held by reference so that both paths outlive their place in the planner, and comparing
        // addresses later on still tells which of them the dwarf walks.
        const Ref<PathContainer> toStore = planner->At(0)->container;
        const Ref<PathContainer> onward = planner->At(1)->container;
        dwarf.UpdateJobStart();
        ASSERT_EQ(dwarf.GetActivity(), Worker::kActivityFetchForBuild);
        EXPECT_EQ(dwarf.GetPath(), toStore.Get()) << "first to the warehouse";
        // At the warehouse.
        dwarf.SetCell(3, 8);
        dwarf.SetPath(std::vector<vec2i>{vec2i(3, 8)}, vec2i(3, 8), AI::kArriveOnGoal, true);
        dwarf.SetState(AI::kStateArrived);
        dwarf.DoHaulTask(0.1f);
        ASSERT_EQ(dwarf.GetActivity(), Worker::kActivityRefill);
        EXPECT_EQ(dwarf.GetPath(), onward.Get()) << "on along the kept way";
        EXPECT_EQ(dwarf.GetCarried().size(), 4u);
        EXPECT_EQ(Stock("stone"), c.stock - 4);
        EXPECT_EQ(job->serviceValue, 6);
        EXPECT_TRUE(dwarf.GetResourcesToFetch().empty());

        // At the device.
        CountingDevice device(CellPos{9, 8}, c.deviceRoom);
        dwarf.SetCell(9, 8);
        dwarf.SetPath(std::vector<vec2i>{vec2i(9, 8)}, vec2i(9, 8), AI::kArriveOnGoal, true);
        dwarf.SetState(AI::kStateArrived);
        dwarf.DoRefillTask(0.1f);
        EXPECT_EQ(dwarf.GetCarried().size(), static_cast<size_t>(c.left));
        EXPECT_EQ(job->serviceValue, c.stillToBring);
        const auto& tasks = manager->GetTasks();
        // The job stays listed in both cases since units are still missing, 6 or 8, but the dwarf
        // is released from it.
        EXPECT_EQ(std::find(tasks.begin(), tasks.end(), job) != tasks.end(), c.jobListed);
        EXPECT_EQ(dwarf.GetTask(), nullptr);
        // The next pass adds a fresh job for the same cell, which must not meet this one in the
        // list.
        manager->RemoveTask(job.Get());
    }
}

TEST_F(WorkerCarryTest, ArrivingWhereNoDeviceStandsTheDwarfPlansItsWayAgain)
{
    Ref<CharTask> job(new CharTask(9, 8, CharTask::kServeDevice));
    job->placeResource = Res("stone");
    // One job serves both cases and no device is ever built on its cell, so the refill finds
    // nothing to fill.
    manager->AddTaskUnlessPresent(job);
    struct Case
    {
        const char* what;
        bool assigned;
        int32_t activity;
    } cases[] = {
        {"its assignment is taken again", true, Worker::kActivityWalkToJob},
        {"without an assignment there is nothing to plan: it idles", false, AI::kActivityNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        Worker& dwarf = Dwarf(CellPos{9, 8}, 4);
        dwarf.GetCarried() = {Res("stone")};
        if (c.assigned)
        {
            AIManager::Candidate offer;
            offer.worker = &dwarf;
            offer.task = job;
            offer.goal = job->GetCell();
            // The load is already in hand, so the offer names no warehouse as a second goal.
            offer.hasResources = true;
            dwarf.TakeTask(offer);
        }
        // The qualified call runs the SetActivity of AI itself, so nothing a Worker version may do
        // touches the assignment just taken.
        dwarf.AI::SetActivity(Worker::kActivityRefill);
        dwarf.SetPath(std::vector<vec2i>{vec2i(9, 8)}, vec2i(9, 8), AI::kArriveOnGoal, true);
        dwarf.SetState(AI::kStateArrived);
        dwarf.DoRefillTask(0.1f);
        EXPECT_EQ(dwarf.GetActivity(), c.activity);
    }
    manager->RemoveTask(job.Get());
}

TEST_F(WorkerCarryTest, CapacityGrowsWithTheHandItemsThatHaveCapacity)
{
    Worker& dwarf = Dwarf(CellPos{2, 8}, 3);
    EXPECT_EQ(dwarf.GetCarryCapacity(), 3);
    dwarf.SetSlotItem(6, Res("bag"));
    dwarf.SetSlotItem(7, Res("ring"));
    // Base 3 plus 2 from the bag; the ring in the other slot adds nothing.
    EXPECT_EQ(dwarf.GetCarryCapacity(), 5);
    dwarf.GetCarried().assign(5, Res("bag"));
    EXPECT_FALSE(dwarf.CanCollectMore());
    dwarf.GetCarried().pop_back();
    EXPECT_TRUE(dwarf.CanCollectMore());
    // With 4 of 5 units carried there is still room, so the refusal comes from the creature alone.
    dwarf.SetCarriedCreature(7);
    EXPECT_FALSE(dwarf.CanCollectMore()) << "a creature in tow";
}

TEST_F(WorkerCarryTest, CarriedUnitsStackUpAlongTheSlotTiltedAwayFromTheFacing)
{
    Worker& dwarf = Dwarf(CellPos{2, 8}, 3);
    dwarf.GetCarried() = {Res("stone"), Res("plank")};
    dwarf.AI::SetFacing(1);
    std::vector<Worker::CarriedUnitPlace> places = dwarf.PlaceCarriedUnits(vec2f(100.0f, 50.0f), 0.0f);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1].resource, Res("plank"));
    // Each unit sits 7 higher than the one before, and up means a smaller y: from a slot at y 50
    // the first is at 43 and the second at 36.
    EXPECT_NEAR(places[0].position.y, 43.0f, 1e-4f);
    EXPECT_NEAR(places[1].position.y, 36.0f, 1e-4f);
    EXPECT_FLOAT_EQ(places[0].tilt, 15.0f);
    EXPECT_FALSE(places[0].mirrored);
    dwarf.AI::SetFacing(-1);
    places = dwarf.PlaceCarriedUnits(vec2f(100.0f, 50.0f), 90.0f);
    // The offset turns with the slot: 7 upwards becomes 7 to the right at 90 degrees, so x goes
    // from 100 to 107 and y stays at 50. The tilt does not take up the angle; only its sign
    // follows the facing.
    EXPECT_NEAR(places[0].position.x, 107.0f, 1e-3f) << "turned with the slot";
    EXPECT_NEAR(places[0].position.y, 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(places[0].tilt, -15.0f);
    EXPECT_TRUE(places[0].mirrored);
    // Four units against a capacity of 3: the whole load disappears, not just the unit too many.
    dwarf.GetCarried().assign(4, Res("stone"));
    EXPECT_TRUE(dwarf.PlaceCarriedUnits(vec2f(0.0f, 0.0f), 0.0f).empty()) << "overloaded: nothing shown";
}

TEST_F(WorkerCarryTest, AHungryCollectorEatsOneFoodOfItsLoadAndReportsEveryUnitItDidNotEat)
{
    QuestRecorder quests;
    Reciper::SetServices(&quests);
    // Becomes the cool-down after a meal, checked as 30 below. TearDown releases the Config, so
    // the value does not reach other tests.
    Config::Instance()->eatbetweentime = 30.0f;
    struct Case
    {
        float satiety;
        float cooldown;
        bool eats;
        size_t reported;
    };
    // Fed: nothing eaten, nothing reported. Hungry: the first mushroom is eaten and the cool-down
    // keeps the second in the load with the stone, both reported; a running cool-down eats none.
    for (const Case& c : {Case{20.0f, 0.0f, false, 0u}, Case{5.0f, 0.0f, true, 2u}, Case{5.0f, 3.0f, false, 3u}})
    {
        SCOPED_TRACE(testing::Message() << c.satiety << " " << c.cooldown);
        // The recorder lives through all the cases, so it is emptied before each one for the
        // counts to hold.
        quests.events.clear();
        Worker& dwarf = Dwarf(CellPos{4, 8});
        dwarf.SetSatiety(30);
        dwarf.SetSatietyReserve(c.satiety);
        dwarf.SetEatCooldown(c.cooldown);
        // The stone is dropped first and is expected as the first report, whether a mushroom was
        // eaten or not.
        for (const char* name : {"stone", "mushroom", "mushroom"})
            Drop(name, CellPos{4, 8})->SetClaimant(&dwarf);
        PickUpAt(dwarf, CellPos{4, 8});
        EXPECT_EQ(dwarf.GetCarried().size(), c.eats ? 2u : 3u);
        EXPECT_EQ(dwarf.GetMealHistory().size(), c.eats ? 1u : 0u);
        if (c.eats)
        {
            // Reserve 5 plus the 20 of one mushroom. A second would have made it 45, so the value
            // also shows that only one was eaten.
            EXPECT_FLOAT_EQ(dwarf.GetSatietyReserve(), 25.0f);
            EXPECT_FLOAT_EQ(dwarf.GetEatCooldown(), 30.0f);
            EXPECT_EQ(dwarf.GetState(), Worker::kStateEating) << "the meal's state stays";
        }
        ASSERT_EQ(quests.events.size(), c.reported);
        for (const auto& event : quests.events)
            EXPECT_EQ(event.first, 12);
        if (c.reported > 0)
        {
            // A report carries the resource index and then the x and y of the dwarf's cell.
            EXPECT_EQ(quests.events[0].second, (std::vector<int32_t>{Res("stone"), 4, 8}));
        }
    }
    // The recorder is a local of this test, so the registered pointer has to be cleared before it
    // goes out of scope.
    Reciper::SetServices(nullptr);
}

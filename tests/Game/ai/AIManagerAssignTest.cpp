// The job manager's assignment pass on a small world with a seeded generator: who counts as free,
// the category draw, extinguish and device-service jobs, the hand-over rule, the upper-row rule,
// the dig streak, the craft-order rotation, dropped items at the stock cap and in siege mode,
// and skill reservation.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ColonyDebugLog.h"
#include "Source/Game/ai/ITaskCarrier.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/GameSettings.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
class AIManagerAssignTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone" build="rock"/><resource name="stew" application="food"/>
                     <resource name="gem" shop_cost="9"/><resource name="stone_dagger"/>
                     <resource name="hearthlink_warehouse" build="rock"/>)");
        Blocks(R"(<block name="rock"/><block name="oak" properties="tree"/>)");
        dir.Write("data/items.xml", R"(<items>
            <item name="stove" properties="device,kitchen"/><item name="bench" properties="device,workbench"/>
            <item name="store" properties="warehouse"/>
            <item name="hearthlink_warehouse" properties="hearthlink_warehouse"/></items>)");
        dir.Write(Skills::kFile, R"(<skills><skill name="cook" title="Cook" properties="cook=1"/>
                     <skill name="logger" title="Logger" properties="logger=1"/></skills>)");
        Skills::LoadDefinitions();
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        // Air above a floor of rock from row 9 down.
        world.Create(24, 12);
        rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 24; ++x)
            {
                world.GetCell(CellPos{x, y})->flags = 0;
                world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(y >= 9 ? rock : -1);
            }
        Config* config = Config::Instance();
        config->invalidtasklifetime = 30.0f;
        config->maxinseqdigcount = 8;
        config->skilltaskmincount = 3;
        config->givemetaskdistance = 40;
        config->itemscollectdistance = 20;
        manager = AIManager::Instance();
        Weights({1, 1, 1, 1, 1, 1, 1, 1, 0});
        AIManager::RecentVoduvProducts().clear();
        Random::Seed(7);
    }
    void TearDown() override
    {
        dwarves.clear();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    void Weights(const std::array<float, 9>& weights) { manager->GetPresets().GetCurrent().weights = weights; }
    Worker& Dwarf(CellPos cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        // The shipped dwarf's capacity: room to carry what it collects.
        dwarf.SetBaseCapacity(3);
        dwarf.SetCell(cell.x, cell.y);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    CharTask* Job(CellPos cell, uint32_t type, int32_t resource = -1)
    {
        Ref<CharTask> job(new CharTask(cell.x, cell.y, type));
        job->placeResource = resource;
        job->removeBlock = type == CharTask::kDig ? rock : -1;
        job->category = -1;
        job->UpdateCategory();
        manager->AddTaskUnlessPresent(job);
        return job.Get();
    }
    DynamicEntity* Drop(const char* resource, CellPos cell)
    {
        Ref<DynamicEntity> item(new DynamicEntity(Res(resource)));
        item->SetCell(vec2i(cell.x, cell.y));
        item->SetLanded(true);
        item->SetReady(true);
        world.AddDroppedEntity(item.Get());
        return item.Get();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    static bool Took(const Worker& dwarf) { return dwarf.GetActivity() == Worker::kActivityWalkToJob; }
    static CharTask* Offered(const Worker& dwarf)
    {
        const ExPair* pair = dwarf.GetAssignment();
        return pair ? pair->task.Get() : nullptr;
    }
    size_t CandidatesOf(const Worker& dwarf) const
    {
        size_t n = 0;
        for (const TaskCandidate& c : manager->GetTaskCandidates())
            n += c.dwarf == &dwarf ? 1 : 0;
        return n;
    }

    int32_t rock = -1;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(AIManagerAssignTest, OnlyFreeDwarvesGetCandidatesAndNoWeightMeansNoWork)
{
    struct Case
    {
        const char* what;
        bool held;
        int32_t activity;
        int32_t state;
        std::array<float, 9> weights;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"an idle dwarf", false, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 0}, true},
        {"a held dwarf", true, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 0}, false},
        {"a fighting dwarf", false, 25, 0, {1, 1, 1, 1, 1, 1, 1, 1, 0}, false},
        {"a dwarf waiting for its path", false, 0, 31, {1, 1, 1, 1, 1, 1, 1, 1, 0}, false},
        {"a digging dwarf", false, 0, 2, {1, 1, 1, 1, 1, 1, 1, 1, 0}, false},
        {"every weight 0: not even the extinguish job", false, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Weights(c.weights);
        Worker& dwarf = Dwarf(CellPos{3, 8});
        dwarf.SetHeld(c.held);
        dwarf.AI::SetActivity(c.activity);
        dwarf.AI::SetState(c.state);
        Job(CellPos{5, 9}, CharTask::kDig);
        Job(CellPos{6, 8}, CharTask::kExtinguish);
        manager->CollectCandidates();
        EXPECT_EQ(CandidatesOf(dwarf) > 0, c.offered);
        manager->ResetForStartMenu();
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(AIManagerAssignTest, EachPassOffersTheJobsOpenAtItsStartWhateverOpenedOrClosedThemSince)
{
    // The job's state changes between passes as a hold's end, a drag or a hand-over changes it:
    // straight in the job, with nothing else told.
    struct Case
    {
        const char* what;
        void (*change)(CharTask&);
        bool offered;
    };
    const std::vector<Case> cases = {
        {"held", [](CharTask& j) { j.SetActive(false); }, false},
        {"its hold over", [](CharTask& j) { j.SetActive(true); }, true},
        {"a mark of a drag in progress", [](CharTask& j) { j.SetNewMark(true); }, false},
        {"the drag ended", [](CharTask& j) { j.SetNewMark(false); }, true},
        {"dropped by a taken order", [](CharTask& j) { j.dropped = 1; }, false},
        {"no longer dropped", [](CharTask& j) { j.dropped = 0; }, true},
    };
    // Each closing is seen by a pass before the opening that follows it.
    Worker& dwarf = Dwarf(CellPos{3, 8});
    CharTask* job = Job(CellPos{5, 9}, CharTask::kDig);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change(*job);
        manager->CollectCandidates();
        EXPECT_EQ(CandidatesOf(dwarf), c.offered ? 1u : 0u);
    }
}

TEST_F(AIManagerAssignTest, TheDrawnCategoryDecidesTheJobsButExtinguishAlwaysQualifies)
{
    // Only digging has weight: the extinguish job comes along, the build job does not.
    Weights({1, 0, 0, 0, 0, 0, 0, 0, 0});
    Worker& dwarf = Dwarf(CellPos{3, 8});
    CharTask* dig = Job(CellPos{8, 9}, CharTask::kDig);
    CharTask* fire = Job(CellPos{12, 8}, CharTask::kExtinguish);
    Job(CellPos{4, 8}, CharTask::kCraft);
    manager->CollectCandidates();
    std::vector<const CharTask*> offered;
    for (const TaskCandidate& c : manager->GetTaskCandidates())
        offered.push_back(c.task.Get());
    EXPECT_EQ(offered, (std::vector<const CharTask*>{dig, fire})) << "sorted by distance, the craft job left out";
    EXPECT_EQ(manager->GetTaskCandidates()[0].key, 26);
    EXPECT_EQ(CandidatesOf(dwarf), 2u);
}

TEST_F(AIManagerAssignTest, ADeviceServiceJobNeedsDemand)
{
    Worker& dwarf = Dwarf(CellPos{3, 8});
    dwarf.GetCarried().push_back(Res("stone"));
    CharTask* none = Job(CellPos{6, 8}, CharTask::kServeDevice, Res("stone"));
    CharTask* some = Job(CellPos{7, 8}, CharTask::kServeDevice, Res("stone"));
    some->serviceValue = 1;
    Weights({0, 0, 0, 0, 0, 0, 0, 1, 0});
    ASSERT_EQ(none->category, some->category);
    manager->CollectCandidates();
    ASSERT_EQ(manager->GetTaskCandidates().size(), 1u);
    const TaskCandidate& c = manager->GetTaskCandidates()[0];
    EXPECT_EQ(c.task.Get(), some);
    EXPECT_EQ(c.carried, 1) << "the dwarf carries the resource";
    EXPECT_EQ(c.storage, (CellPos{0, 0}));
}

TEST_F(AIManagerAssignTest, AJobChangesHandsOnlyWhenItsDwarfIsMoreThanTwiceAsFar)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        CellPos job;
        CellPos present;
        bool handedOver;
    };
    // The new dwarf stands at (3, 8).
    const std::vector<Case> cases = {
        {"a dig job whose dwarf is 50 away, key 2", CharTask::kDig, {4, 9}, {11, 8}, true},
        {"a dig job whose dwarf is 2 away, key 2: stays", CharTask::kDig, {4, 9}, {5, 8}, false},
        {"a dig job whose dwarf is 4 away, twice the key: stays", CharTask::kDig, {4, 9}, {4, 7}, false},
        {"a dig job whose dwarf is 5 away, just over twice the key", CharTask::kDig, {4, 9}, {6, 8}, true},
        {"a dig job whose dwarf is twice the key away, 10 for key 5: stays", CharTask::kDig, {5, 9}, {8, 8}, false},
        {"a craft job never changes hands", CharTask::kCraft, {5, 8}, {20, 8}, false},
        {"a fishing job never changes hands", CharTask::kFishing, {5, 8}, {20, 8}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& present = Dwarf(c.present);
        present.AI::SetState(Worker::kStateWalking);
        Worker& fresh = Dwarf(CellPos{3, 8});
        CharTask* job = Job(c.job, c.type);
        job->worker = &present;
        manager->AssignTasks();
        EXPECT_EQ(Took(fresh), c.handedOver);
        EXPECT_EQ(Offered(fresh) == job, c.handedOver);
        manager->ResetForStartMenu();
        manager->RemoveWorker(&present);
        manager->RemoveWorker(&fresh);
    }
}

TEST_F(AIManagerAssignTest, TheUpperOfTwoNearbyDigJobsComesFirstWhateverTheKeys)
{
    // A shaft at (5, 9) opens the lower job at (5, 10) to a dwarf.
    world.GetCell(CellPos{5, 9})->front = -1;
    Worker& dwarf = Dwarf(CellPos{7, 8});
    CharTask* upper = Job(CellPos{4, 9}, CharTask::kDig);
    CharTask* lower = Job(CellPos{5, 10}, CharTask::kDig);
    CharTask* far = Job(CellPos{16, 9}, CharTask::kDig);
    manager->CollectCandidates();
    const std::vector<TaskCandidate>& list = manager->GetTaskCandidates();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].task.Get(), upper);
    EXPECT_EQ(list[0].key, 10) << "the upper job keeps its own key";
    EXPECT_EQ(list[1].task.Get(), lower);
    EXPECT_EQ(list[1].key, 8);
    EXPECT_EQ(list[2].task.Get(), far) << "a job farther away keeps its place by key";
    manager->AssignTasks();
    EXPECT_EQ(Offered(dwarf), upper);
}

TEST_F(AIManagerAssignTest, ThroughPortalsEachDwarfsJobsCostWhatTheirOwnEvaluationSays)
{
    // The pass reads the portals once and each dwarf's nearest portal once; every job key must
    // still be the cost the dwarf's own evaluation of that job gives (plus its skill bonus).
    class Portals final : public ITaskPortals
    {
    public:
        void CollectPortalCells(std::vector<CellPos>& out) const override
        {
            out.insert(out.end(), cells.begin(), cells.end());
        }
        std::vector<CellPos> cells{{1, 8}, {22, 8}, {12, 3}};
    } portals;
    ITaskPortals::Install(&portals);
    Worker& near = Dwarf(CellPos{2, 8});
    Worker& middle = Dwarf(CellPos{11, 8});
    Worker& far = Dwarf(CellPos{21, 8});
    for (int32_t x = 0; x < 24; x += 3)
        Job(CellPos{x, 9}, CharTask::kDig);
    manager->CollectCandidates();
    const std::vector<TaskCandidate> list = manager->GetTaskCandidates();
    ITaskPortals::Install(nullptr);
    size_t checked = 0;
    for (const TaskCandidate& c : list)
    {
        ASSERT_NE(c.task, nullptr);
        ITaskPortals::Install(&portals);
        CharTask probe(c.task->cell.x, c.task->cell.y, CharTask::kDig);
        ASSERT_TRUE(manager->EvaluateJobCost(*c.dwarf, probe, {}));
        ITaskPortals::Install(nullptr);
        EXPECT_EQ(c.key - c.skillBonus, probe.cost) << "job at " << c.task->cell.x;
        ++checked;
    }
    EXPECT_EQ(checked, 3u * 8u) << "every dwarf is offered every job";
    (void)near, (void)middle, (void)far;
}

TEST_F(AIManagerAssignTest, SeededWorldsKeepEveryUpperRowPairAndTheKeyOrderOfTheRest)
{
    // Rock scattered over the air above the floor; every rock a dig job; three dwarves.
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        manager->ResetForStartMenu();
        Random::Seed(seed);
        for (int32_t y = 2; y < 9; ++y)
            for (int32_t x = 0; x < 24; ++x)
                world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(Random::Int(3) == 0 ? rock : -1);
        for (int32_t y = 2; y < 9; ++y)
            for (int32_t x = 0; x < 24; ++x)
                if (world.GetCell(CellPos{x, y})->front >= 0)
                    Job(CellPos{x, y}, CharTask::kDig);
        if (dwarves.empty())
            for (int32_t x : {2, 11, 20})
                Dwarf(CellPos{x, 1});
        manager->CollectCandidates();
        const std::vector<TaskCandidate>& list = manager->GetTaskCandidates();
        ASSERT_FALSE(list.empty());
        const auto named = [](const TaskCandidate& upper, const TaskCandidate& lower) {
            const int32_t dx = upper.cell.x - lower.cell.x;
            const int32_t dy = upper.cell.y - lower.cell.y;
            return upper.cell.y < lower.cell.y && dx * dx + dy * dy <= 4;
        };
        int32_t lastKey = INT32_MIN;
        for (size_t i = 0; i < list.size(); ++i)
        {
            bool hasLower = false;
            for (size_t j = 0; j < list.size(); ++j)
                if (named(list[i], list[j]))
                {
                    hasLower = true;
                    EXPECT_LT(i, j) << "upper (" << list[i].cell.x << ", " << list[i].cell.y << ") after lower ("
                                    << list[j].cell.x << ", " << list[j].cell.y << ")";
                }
            if (!hasLower)
            {
                EXPECT_LE(lastKey, list[i].key) << "candidates without a job below them stay in key order";
                lastKey = list[i].key;
            }
        }
    }
}

TEST_F(AIManagerAssignTest, ADwarfThatDugItsStreakTakesNoDigJob)
{
    Worker& dwarf = Dwarf(CellPos{3, 8});
    CharTask* fire = Job(CellPos{12, 8}, CharTask::kExtinguish);
    Job(CellPos{4, 9}, CharTask::kDig);
    Weights({1, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 8; ++i)
    {
        dwarf.SetActivity(Worker::kActivityDig);
        dwarf.StartActivity();
    }
    dwarf.AI::SetActivity(0);
    dwarf.AI::SetState(0);
    manager->AssignTasks();
    EXPECT_EQ(Offered(dwarf), fire) << "the nearer dig job is passed over";
}

TEST_F(AIManagerAssignTest, AFullDwarfThatFoundNoWayToUnloadWorksLikeAnyOtherWhileItWaits)
{
    // No store to carry the load to: the unload order fails and waits "doagaintime". While that
    // unload delay runs the full dwarf takes work like any other, instead of holding its load
    // and every job for good.
    Config::Instance()->doagaintime = 5.0f;
    Worker& dwarf = Dwarf(CellPos{3, 8});
    for (int i = 0; i < 3; ++i)
        dwarf.GetCarried().push_back(Res("stone"));
    ASSERT_FALSE(dwarf.CanCarryMoreUnits());
    CharTask* dig = Job(CellPos{5, 9}, CharTask::kDig);
    Weights({1, 0, 0, 0, 0, 0, 0, 0, 0});
    manager->AssignTasks();
    EXPECT_FALSE(Took(dwarf)) << "a full dwarf first goes to unload";
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone) << "the unload order found no store";
    ASSERT_GT(dwarf.GetUnloadDelay(), 0.0f);
    manager->AssignTasks();
    EXPECT_TRUE(Took(dwarf));
    EXPECT_EQ(Offered(dwarf), dig);
}

TEST_F(AIManagerAssignTest, WithoutItsOwnWarehouseANetworkedDwarfDigsButPicksUpNothing)
{
    // A game of the second network layer on this machine's client (the host is one too): until
    // the player's own warehouse stands, its dwarves collect no drops, yet empty hands are no
    // full load: the dwarf takes the dig job rather than going to unload for good.
    struct SecondLayer : GameSession::ISource
    {
        int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
        GameSession::Peers GetPeers() const override { return {}; }
        bool IsBiomeLevel() const override { return false; }
        bool IsFullLight() const override { return false; }
        bool IsPointerLightOff() const override { return false; }
        bool IsCrasherMode() const override { return false; }
    } source;
    GameSession::SetSource(&source);
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetOwnSharedWarehouse(false);
    Worker& dwarf = Dwarf(CellPos{3, 8});
    DynamicEntity* stone = Drop("stone", CellPos{4, 8});
    Weights({0, 0, 1, 0, 0, 0, 0, 0, 0});
    manager->CollectCandidates();
    const bool dropOffered = !manager->GetTaskCandidates().empty();
    EXPECT_TRUE(dwarf.CanCarryMoreUnits()) << "nothing in its hands";
    CharTask* dig = Job(CellPos{5, 9}, CharTask::kDig);
    Weights({1, 0, 0, 0, 0, 0, 0, 0, 0});
    manager->AssignTasks();
    const bool tookDig = Took(dwarf) && Offered(dwarf) == dig;

    // With the warehouse built the same drop is offered.
    NetworkHelper::SetOwnSharedWarehouse(true);
    manager->ResetForStartMenu();
    manager->RemoveWorker(&dwarf);
    Worker& other = Dwarf(CellPos{3, 8});
    Weights({0, 0, 1, 0, 0, 0, 0, 0, 0});
    manager->CollectCandidates();
    const bool offeredWithWarehouse =
        manager->GetTaskCandidates().size() == 1 && manager->GetTaskCandidates()[0].item.Get() == stone;
    NetworkHelper::SetOwnSharedWarehouse(false);
    NetworkHelper::SetHlkClientExists(false);
    GameSession::SetSource(nullptr);
    EXPECT_FALSE(dropOffered) << "no warehouse of its own: the drop stays";
    EXPECT_TRUE(tookDig) << "the dig job is taken";
    EXPECT_TRUE(offeredWithWarehouse);
    EXPECT_EQ(CandidatesOf(other), 1u);
}

TEST_F(AIManagerAssignTest, WithTheDebugSwitchAnIdleDwarfAndAnUncollectedDropSayWhyOnce)
{
    testsupport::CoreLogCapture log;
    ColonyDebugLog::SetEnabled(true);
    const auto count = [&log](const char* text) {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    // A dwarf idle a while beside a job on hold: one line, not one a pass.
    Worker& dwarf = Dwarf(CellPos{3, 8});
    dwarf.SetStandingTime(3.0f);
    CharTask* dig = Job(CellPos{5, 9}, CharTask::kDig);
    manager->HoldTask(dig, 0);
    Weights({1, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 3; ++i)
        manager->AssignTasks();
    EXPECT_EQ(count("stands idle and takes none of the 1 jobs: 1 on hold"), 1) << ::testing::PrintToString(log.lines);
    // Just stopped: not yet.
    dwarf.SetStandingTime(0.5f);
    log.lines.clear();
    manager->AssignTasks();
    EXPECT_EQ(count("stands idle"), 0);

    // The no way to unload: a full dwarf with no store says so once.
    Config::Instance()->doagaintime = 5.0f;
    for (int i = 0; i < 3; ++i)
        dwarf.GetCarried().push_back(Res("stone"));
    dig->active = 1;
    manager->AssignTasks();
    manager->AssignTasks();
    EXPECT_EQ(count("finds no way to a warehouse"), 1) << ::testing::PrintToString(log.lines);
    dwarf.GetCarried().clear();
    dwarf.AbortTask();
    dwarf.AI::SetActivity(0);
    dwarf.AI::SetState(0);

    // A drop at the stock's cap: nobody may collect it, and the line says why.
    DynamicEntity* stone = Drop("stone", CellPos{2, 8});
    VoduvResource::Get(Res("stone"))->SetStockCount(GameSettings::GetMaxResourcesCount());
    (void)stone;
    log.lines.clear();
    manager->CollectCandidates();
    manager->CollectCandidates();
    EXPECT_EQ(count("no dwarf may collect the dropped item at (2, 8): its resource's stock is at the cap"), 1)
        << ::testing::PrintToString(log.lines);
    ColonyDebugLog::SetEnabled(false);
}

TEST_F(AIManagerAssignTest, CraftOrdersRotateAndAHandedOutJobTakesItsGroupWithIt)
{
    world.CreateItemEntity(world.FindItem(HashString("stove")), CellPos{4, 8}, nullptr, -1);
    world.CreateItemEntity(world.FindItem(HashString("stove")), CellPos{10, 8}, nullptr, -1);
    std::vector<AIManager::VoduvOrder>& queue = manager->GetVoduvOrders();
    queue.push_back({.workplace = Prop_kitchen, .resource = Res("stew"), .group = 11});
    queue.push_back({.workplace = Prop_workbench, .resource = Res("stone"), .group = 12});
    manager->CollectCandidates();
    // Two stoves give two jobs of group 11; the bench order finds no workplace and is not served.
    ASSERT_EQ(manager->GetTasks().size(), 2u);
    for (const Ref<CharTask>& job : manager->GetTasks())
    {
        EXPECT_EQ(job->type, CharTask::kCraft);
        EXPECT_EQ(job->objectId, 11u);
        EXPECT_EQ(job->workplace, Prop_kitchen);
    }
    EXPECT_EQ(AIManager::RecentVoduvProducts(), (std::vector<int32_t>{Res("stew")}));

    Worker& dwarf = Dwarf(CellPos{3, 8});
    manager->AssignTasks();
    ASSERT_EQ(manager->GetTasks().size(), 1u) << "the group's other job is removed";
    EXPECT_EQ(Offered(dwarf), manager->GetTasks()[0].Get());
}

TEST_F(AIManagerAssignTest, RecentProductsPutOrdersServedLongAgoFirstAndStayBounded)
{
    world.CreateItemEntity(world.FindItem(HashString("stove")), CellPos{4, 8}, nullptr, -1);
    std::vector<int32_t>& recent = AIManager::RecentVoduvProducts();
    for (int32_t i = 0; i < 25; ++i)
        recent.push_back(100 + i);
    std::vector<AIManager::VoduvOrder>& queue = manager->GetVoduvOrders();
    // Product 101 was served after 103: the order of 103 comes first; 50 was never served.
    queue.push_back({.workplace = Prop_kitchen, .resource = 101, .group = 1});
    queue.push_back({.workplace = Prop_kitchen, .resource = 103, .group = 2});
    queue.push_back({.workplace = Prop_kitchen, .resource = 50, .group = 3, .started = 1});
    manager->CollectCandidates();
    // One stove: the first order in the sorted order gets the only job.
    ASSERT_EQ(manager->GetTasks().size(), 1u);
    EXPECT_EQ(manager->GetTasks()[0]->objectId, 3u);
    EXPECT_EQ(manager->GetTasks()[0]->type, CharTask::kCraftStarted);
    // Each served order enters at the front; the last one empties the list first.
    EXPECT_EQ(recent, (std::vector<int32_t>{101}));
    queue.clear();
    for (int32_t i = 0; i < 30; ++i)
        queue.push_back({.workplace = Prop_kitchen, .resource = 200 + i, .group = static_cast<uint64_t>(1000 + i)});
    queue.push_back({.workplace = Prop_kitchen, .resource = 999, .group = 3});
    recent.assign(30, 7);
    manager->CollectCandidates();
    EXPECT_LE(recent.size(), AIManager::kRecentProductsMax);
}

TEST_F(AIManagerAssignTest, DroppedItemsAreOfferedFadedAtTheCapOrRefusedInSiege)
{
    Weights({0, 0, 1, 0, 0, 0, 0, 0, 0});
    Worker& dwarf = Dwarf(CellPos{3, 8});
    DynamicEntity* gem = Drop("gem", CellPos{4, 8});
    DynamicEntity* stone = Drop("stone", CellPos{2, 8});
    VoduvResource::Get(Res("stone"))->SetStockCount(GameSettings::GetMaxResourcesCount());
    manager->CollectCandidates();
    ASSERT_EQ(manager->GetTaskCandidates().size(), 1u);
    const TaskCandidate& c = manager->GetTaskCandidates()[0];
    EXPECT_EQ(c.item.Get(), gem);
    EXPECT_EQ(c.key, 1 + 5 - 15) << "distance, the collect penalty, the value of the gem";
    EXPECT_EQ(stone->GetCollectState(), 3) << "the stone at the cap fades";

    manager->SetSiegeMode(true);
    world.SetStartCell(CellPos{20, 8});
    manager->CollectCandidates();
    EXPECT_TRUE(manager->GetTaskCandidates().empty());
    EXPECT_TRUE(dwarf.IsCollectExcluded(CellPos{4, 8})) << "the refusal is remembered for 5 s";
    manager->SetSiegeMode(false);
    manager->AssignTasks();
    EXPECT_TRUE(manager->GetTaskCandidates().empty()) << "still excluded";
}

TEST_F(AIManagerAssignTest, APassListsNothingOfTheLastPassAndLetsGoOfItemsNoLongerListed)
{
    // The records of a pass are made over those of the one before: a drop's record where a job's
    // was, a job's where a drop's was, and fewer records than before.
    Weights({0, 0, 1, 0, 0, 0, 0, 0, 0});
    Worker& dwarf = Dwarf(CellPos{3, 8});
    Ref<DynamicEntity> gem(Drop("gem", CellPos{4, 8}));
    // Fresh drops are offered within a cell or so of the dwarf only.
    Ref<DynamicEntity> stone(Drop("stone", CellPos{2, 8}));
    const int32_t unlisted = gem->GetRefCount();
    manager->CollectCandidates();
    ASSERT_EQ(manager->GetTaskCandidates().size(), 2u);
    EXPECT_EQ(gem->GetRefCount(), unlisted + 1) << "the pass's record holds the item";

    GameObject::Destroy(gem.Get());
    GameObject::Destroy(stone.Get());
    CharTask* dig = Job(CellPos{5, 9}, CharTask::kDig);
    Weights({1, 0, 0, 0, 0, 0, 0, 0, 0});
    manager->CollectCandidates();
    ASSERT_EQ(manager->GetTaskCandidates().size(), 1u);
    const TaskCandidate& job = manager->GetTaskCandidates()[0];
    EXPECT_EQ(job.task.Get(), dig);
    EXPECT_EQ(job.item.Get(), nullptr) << "nothing of the drop's record before it";
    EXPECT_EQ(job.dwarf, static_cast<ITaskWorker*>(&dwarf));
    EXPECT_EQ(job.cell, (CellPos{5, 9}));
    EXPECT_EQ(gem->GetRefCount(), unlisted) << "an item no longer listed is let go";
    EXPECT_EQ(stone->GetRefCount(), unlisted);

    dig->active = 0;
    Ref<DynamicEntity> fresh(Drop("stone", CellPos{4, 8}));
    Weights({0, 0, 1, 0, 0, 0, 0, 0, 0});
    manager->CollectCandidates();
    ASSERT_EQ(manager->GetTaskCandidates().size(), 1u);
    const TaskCandidate& drop = manager->GetTaskCandidates()[0];
    EXPECT_EQ(drop.item.Get(), fresh.Get());
    EXPECT_EQ(drop.task.Get(), nullptr) << "nothing of the job's record before it";
    EXPECT_EQ(drop.storage, (CellPos{0, 0}));
    EXPECT_EQ(drop.skillBonus, 0);
    EXPECT_EQ(drop.carried, 0);
    EXPECT_EQ(drop.valid, 1);

    // A pass that ends early (no free dwarf) lists nothing and holds nothing.
    dwarf.AI::SetState(AI::kStateWaitingForPath);
    manager->CollectCandidates();
    EXPECT_TRUE(manager->GetTaskCandidates().empty());
    EXPECT_EQ(fresh->GetRefCount(), unlisted);
}

TEST_F(AIManagerAssignTest, ADropForbiddenToTheDwarfOrNearAMonsterIsNotOffered)
{
    Weights({0, 0, 1, 0, 0, 0, 0, 0, 0});
    Worker& dwarf = Dwarf(CellPos{3, 8});
    DynamicEntity* gem = Drop("gem", CellPos{4, 8});
    gem->scratch.push_back(dwarf.GetTransform()->GetId());
    manager->CollectCandidates();
    EXPECT_TRUE(manager->GetTaskCandidates().empty()) << "the dwarf must not collect it";
    gem->scratch.clear();

    Battle monster(String(), &world);
    monster.SetCell(6, 8);
    monster.SetTypeCode(IEnemyBase::kCategoryMonster);
    EnemyManager::Instance()->AddActive(&monster);
    manager->CollectCandidates();
    EXPECT_TRUE(manager->GetTaskCandidates().empty()) << "a monster two cells away";
    EXPECT_TRUE(dwarf.IsCollectExcluded(CellPos{4, 8}));
    EnemyManager::Instance()->RemoveActive(&monster);
}

TEST_F(AIManagerAssignTest, ADrawnCategoryWithoutJobsStillReachesNearDropsByTheReachWeight)
{
    Weights({1, 0, 0.5f, 0, 0, 0, 0, 0, 1});
    Worker& dwarf = Dwarf(CellPos{3, 8});
    Job(CellPos{14, 9}, CharTask::kDig);
    DynamicEntity* near = Drop("stone", CellPos{4, 8});
    manager->CollectCandidates();
    bool offered = false;
    for (const TaskCandidate& c : manager->GetTaskCandidates())
        offered = offered || (c.item.Get() == near && c.dwarf == &dwarf);
    EXPECT_TRUE(offered);
}

// A dwarf drawn for digging with no dig job open lets no job of another category in by distance,
// yet a build job of another category still has its way from a storage weighed for it, as before:
// one that no storage reaches is put on hold; a plain job of another category is left as it was.
TEST_F(AIManagerAssignTest, WithNothingToReachFromABuildJobOfAnotherCategoryIsStillWeighed)
{
    Weights({1, 0, 0, 0, 0, 0, 0, 0, 1});
    Worker& dwarf = Dwarf(CellPos{3, 8});
    // Digging is present (an idle dig job counts) but none is open.
    CharTask* dig = Job(CellPos{8, 9}, CharTask::kDig);
    dig->active = 0;
    CharTask* build = Job(CellPos{6, 8}, CharTask::kBuild, Res("stone"));
    ASSERT_EQ(build->category, TaskPresets::kBuildCategory);
    CharTask* craft = Job(CellPos{4, 8}, CharTask::kCraft);
    ASSERT_EQ(craft->category, TaskPresets::kProduceOther);
    manager->CollectCandidates();
    EXPECT_EQ(CandidatesOf(dwarf), 0u);
    EXPECT_FALSE(build->active) << "no storage reaches the build job: it waits on hold";
    EXPECT_TRUE(craft->active);
}

// Every free dwarf of a pass is offered a job the first found within reach; the next pass asks
// the cells again: a job walled in since is put on hold and offered to nobody.
TEST_F(AIManagerAssignTest, AJobsReachHoldsForOnePassOnly)
{
    Weights({1, 0, 0, 0, 0, 0, 0, 0, 0});
    Worker& first = Dwarf(CellPos{3, 8});
    Worker& second = Dwarf(CellPos{13, 8});
    CharTask* dig = Job(CellPos{8, 9}, CharTask::kDig);
    manager->CollectCandidates();
    EXPECT_EQ(CandidatesOf(first), 1u);
    EXPECT_EQ(CandidatesOf(second), 1u);
    // Rock fills the air around the job: no cell beside it is left to stand in.
    for (int32_t y = 7; y <= 8; ++y)
        for (int32_t x = 7; x <= 9; ++x)
            world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(rock);
    manager->CollectCandidates();
    EXPECT_EQ(CandidatesOf(first), 0u);
    EXPECT_EQ(CandidatesOf(second), 0u);
    EXPECT_FALSE(dig->active) << "nobody reaches it: it waits on hold";
}

// The drop's reach is weighed against the largest costs of the drawn category's own jobs: a nearby
// job of another category that the drawn one lets in, at its raised cost, opens no way to a drop.
TEST_F(AIManagerAssignTest, ANearbyJobOfAnotherCategoryOpensNoWayToADrop)
{
    // Digging weighs 100, making things 0.3, collecting 0.2; the reach weight is 1000.
    Weights({100, 0, 0.2f, 0, 0.3f, 0, 0, 0, 1000});
    Worker& dwarf = Dwarf(CellPos{3, 8});
    CharTask* dig = Job(CellPos{8, 9}, CharTask::kDig);
    CharTask* craft = Job(CellPos{4, 8}, CharTask::kCraft);
    ASSERT_EQ(craft->category, TaskPresets::kProduceOther);
    // 50 away: digging's own largest cost (26) does not reach it; the craft job's raised cost (about
    // 997) would, at the lower gap of its weight.
    DynamicEntity* far = Drop("stone", CellPos{10, 7});
    // An old drop: a fresh one is only for the dwarves right beside it.
    far->Update(DynamicEntity::kFreshSeconds);
    ASSERT_LE(far->GetFreshTime(), 0.0f);
    far->SetCell(vec2i(10, 7));
    far->SetLanded(true);
    manager->CollectCandidates();
    std::vector<const TaskCandidate*> mine;
    for (const TaskCandidate& c : manager->GetTaskCandidates())
        if (c.dwarf == &dwarf)
            mine.push_back(&c);
    ASSERT_EQ(mine.size(), 2u) << "digging is drawn: the dig job and the craft job it lets in";
    EXPECT_EQ(mine[0]->task.Get(), dig);
    EXPECT_EQ(mine[0]->key, 26);
    EXPECT_EQ(mine[1]->task.Get(), craft);
    EXPECT_EQ(mine[1]->key, static_cast<int32_t>(1.0f * 10.0f * (100.0f - 0.3f)))
        << "1 away, times 10 times the gap of the weights";
    for (const TaskCandidate* c : mine)
        EXPECT_NE(c->item.Get(), far);

    // Nearer, within digging's own reach (26000 >= 998 x 26), the drop comes in at its scaled
    // distance, plus the collect penalty.
    far->SetCell(vec2i(8, 7));
    manager->CollectCandidates();
    bool offered = false;
    for (const TaskCandidate& c : manager->GetTaskCandidates())
        if (c.item.Get() == far)
        {
            offered = true;
            EXPECT_EQ(c.key, static_cast<int32_t>((100.0f - 0.2f) * 10.0f * 26.0f) + 5 - 3);
        }
    EXPECT_TRUE(offered);
}

TEST_F(AIManagerAssignTest, TheSkillOfTheJobLowersTheKeyByTheSquareOfTwiceTheFitness)
{
    Worker& cook = Dwarf(CellPos{3, 8});
    ASSERT_TRUE(cook.GetSkills().AddOrImproveByFlag(208, 10.0f));
    CharTask* job = Job(CellPos{5, 8}, CharTask::kCraft, Res("stew"));
    job->workplace = Prop_kitchen;
    Weights({0, 0, 0, 0, 0, 0, 1, 0, 0});
    manager->CollectCandidates();
    ASSERT_EQ(manager->GetTaskCandidates().size(), 1u);
    const int32_t f = static_cast<int32_t>(cook.GetSkillEfficiency(208) * 100.0f);
    ASSERT_GT(f, 0);
    EXPECT_EQ(manager->GetTaskCandidates()[0].key, 4 - (2 * f) * (2 * f));
}

TEST_F(AIManagerAssignTest, EachDigJobsBonusFollowsTheSkillOfItsOwnBlock)
{
    // A logger, no miner: felling a tree lowers the key, digging rock does not. Trees and rock
    // alternate along the floor, so that the dwarf's shuffled jobs change block from one to the
    // next.
    const int32_t oak = world.FindBlockTypeIndex(HashString("oak"));
    ASSERT_GE(oak, 0);
    Worker& logger = Dwarf(CellPos{3, 8});
    ASSERT_TRUE(logger.GetSkills().AddOrImproveByFlag(203, 10.0f));
    const int32_t f = static_cast<int32_t>(logger.GetSkillEfficiency(203) * 100.0f);
    ASSERT_GT(f, 0);
    ASSERT_EQ(static_cast<int32_t>(logger.GetSkillEfficiency(204) * 100.0f), 0);
    std::vector<CharTask*> trees;
    for (int32_t x = 1; x < 12; ++x)
    {
        CharTask* job = Job(CellPos{x, 9}, CharTask::kDig);
        if (x % 2 == 0)
        {
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(oak);
            job->removeBlock = oak;
            trees.push_back(job);
        }
    }
    manager->CollectCandidates();
    const std::vector<TaskCandidate>& list = manager->GetTaskCandidates();
    ASSERT_EQ(list.size(), 11u);
    for (const TaskCandidate& c : list)
    {
        const bool tree = std::find(trees.begin(), trees.end(), c.task.Get()) != trees.end();
        EXPECT_EQ(c.skillBonus, tree ? -((2 * f) * (2 * f)) : 0) << "job at " << c.cell.x;
    }
}

TEST_F(AIManagerAssignTest, ASkilledJobIsReservedForTheSpecialist)
{
    Worker& plain = Dwarf(CellPos{3, 8});
    Worker& cook = Dwarf(CellPos{20, 8});
    CharTask* job = Job(CellPos{4, 8}, CharTask::kCraft, Res("stew"));
    job->workplace = Prop_kitchen;
    ASSERT_EQ(AIManager::GetTaskSkill(*job), 208);
    // Few orders of the workplace: anyone may cook.
    EXPECT_TRUE(manager->CheckSkillReservation(&plain, job));
    for (int i = 0; i < 3; ++i)
        manager->GetVoduvOrders().push_back(
            {.workplace = Prop_kitchen, .resource = Res("stew"), .group = static_cast<uint64_t>(i + 1)});
    // Nobody has the skill: anyone may.
    EXPECT_TRUE(manager->CheckSkillReservation(&plain, job));
    ASSERT_TRUE(cook.GetSkills().AddOrImproveByFlag(208, 10.0f));
    EXPECT_FALSE(manager->CheckSkillReservation(&plain, job));
    EXPECT_EQ(cook.GetReservedTask(), job);
    EXPECT_TRUE(manager->CheckSkillReservation(&cook, job));
}

TEST_F(AIManagerAssignTest, GetTaskSkillFollowsTheJobAndWorkplace)
{
    struct Case
    {
        uint32_t type;
        int32_t workplace;
        int32_t skill;
    };
    const std::vector<Case> cases = {
        {CharTask::kDig, 0, 204},
        {CharTask::kFishing, 0, 205},
        {CharTask::kCraft, Prop_kitchen, 208},
        {CharTask::kCraft, Prop_lab, 211},
        {CharTask::kCraft, Prop_library, 211},
        {CharTask::kCraft, Prop_workshop, 398},
        {CharTask::kCraft, Prop_smithy, 209},
        {CharTask::kCraft, Prop_workbench, 210},
        {CharTask::kCraft, Prop_millstone, 212},
        {CharTask::kCraft, 0, 0},
        {CharTask::kBuild, 0, 0},
    };
    for (const Case& c : cases)
    {
        CharTask job(1, 1, c.type);
        job.workplace = c.workplace;
        job.removeBlock = rock;
        EXPECT_EQ(AIManager::GetTaskSkill(job), c.skill) << c.type << " " << c.workplace;
    }
}

TEST_F(AIManagerAssignTest, OnASecondLayerClientTheOwnWarehouseIsTheOnlyStorageAndDevicesCountNearTheColony)
{
    struct SecondLayer : GameSession::ISource
    {
        int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
        GameSession::Peers GetPeers() const override { return {}; }
        bool IsBiomeLevel() const override { return false; }
        bool IsFullLight() const override { return false; }
        bool IsPointerLightOff() const override { return false; }
        bool IsCrasherMode() const override { return false; }
    } source;
    const auto place = [this](const char* item, CellPos cell) {
        return world.CreateItemEntity(world.FindItem(HashString(item)), cell, nullptr, -1);
    };
    const auto storages = [this]() {
        std::vector<CellPos> cells;
        AIManager::CollectStorageCells(world, cells);
        return cells;
    };
    const auto kitchens = [this]() {
        std::vector<CellPos> cells;
        manager->FindWorkplaceCells(Prop_kitchen, cells);
        return cells;
    };
    place("store", CellPos{12, 8});
    place("stove", CellPos{4, 8});
    place("stove", CellPos{20, 8});
    ItemEntity* foreign = place("stove", CellPos{6, 8});
    foreign->SetFlag(1);
    Worker& dwarf = Dwarf(CellPos{3, 8});

    // Alone: the warehouse stores, and a stove another machine controls is not the colony's.
    const std::vector<CellPos> aloneStorages = storages();
    const std::vector<CellPos> aloneKitchens = kitchens();

    GameSession::SetSource(&source);
    NetworkHelper::SetHlkClientExists(true);
    // No warehouse of its own yet: nothing to fetch from, but the warehouse itself is built without
    // a fetch; a stone wall waits.
    const std::vector<CellPos> clientStorages = storages();
    const std::vector<CellPos> clientKitchens = kitchens();
    VoduvResource::Get(Res("hearthlink_warehouse"))->SetStockCount(1);
    VoduvResource::Get(Res("stone"))->SetStockCount(1);
    // Replace jobs: the pass's storage rules are those of build jobs.
    CharTask* warehouse = Job(CellPos{8, 8}, CharTask::kReplace, Res("hearthlink_warehouse"));
    Job(CellPos{9, 8}, CharTask::kReplace, Res("stone"));
    Weights({1, 1, 1, 1, 1, 1, 1, 1, 0});
    manager->CollectCandidates();
    const std::vector<TaskCandidate> offers = manager->GetTaskCandidates();
    // Once built, it is the only storage.
    place("hearthlink_warehouse", CellPos{16, 8});
    const std::vector<CellPos> homeStorages = storages();
    const bool stillFree = AIManager::PlacesMissingHomeObject(*warehouse);
    NetworkHelper::SetHlkClientExists(false);
    GameSession::SetSource(nullptr);

    EXPECT_EQ(aloneStorages, (std::vector<CellPos>{{12, 8}}));
    EXPECT_EQ(aloneKitchens, (std::vector<CellPos>{{4, 8}, {20, 8}}));
    EXPECT_TRUE(clientStorages.empty());
    // Near one of its dwarves (squared distance up to 64) only; the other machine's stove counts.
    EXPECT_EQ(clientKitchens, (std::vector<CellPos>{{4, 8}, {6, 8}}));
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].dwarf, static_cast<ITaskWorker*>(&dwarf));
    EXPECT_EQ(offers[0].task.Get(), warehouse);
    EXPECT_EQ(offers[0].carried, 1);
    EXPECT_EQ(offers[0].storage, (CellPos{0, 0}));
    EXPECT_EQ(offers[0].key, 25) << "the way to the job's cell";
    EXPECT_EQ(homeStorages, (std::vector<CellPos>{{16, 8}}));
    EXPECT_FALSE(stillFree);
}

// As many imps as free dwarves leave the drops to the imps while a dwarf has jobs of its own; a
// yeti carries too but does not count, and fewer imps than free dwarves leave the drops open.
TEST_F(AIManagerAssignTest, EnoughImpsLeaveTheDropsToThemWhileADwarfHasJobs)
{
    struct Carrier final : ITaskCarrier
    {
        bool imp = true;
        bool IsFreeForCarry() const override { return false; }
        int32_t CarryCollectState() const override { return 0; }
        CellPos CarrierCell() const override { return CellPos{0, 0}; }
        void TakeCarryJob(DynamicEntity*, const CellPos&) override {}
        bool IsImpCarrier() const override { return imp; }
    };
    const struct
    {
        int32_t imps;
        bool yeti;
        int32_t dwarves;
        bool offered;
        const char* what;
    } rows[] = {{0, false, 1, true, "no imps"},
                {1, false, 1, false, "one imp for the one free dwarf"},
                {1, true, 1, true, "a yeti is no imp"},
                {1, false, 2, true, "one imp for two free dwarves"}};
    // Digging is all but always drawn; the reach weight lets the near drop in beside it.
    Weights({1, 0, 0.000001f, 0, 0, 0, 0, 0, 1});
    Job(CellPos{8, 9}, CharTask::kDig);
    DynamicEntity* near = Drop("stone", CellPos{4, 8});
    for (const auto& row : rows)
    {
        std::vector<Carrier> carriers(static_cast<size_t>(row.imps));
        for (Carrier& carrier : carriers)
        {
            carrier.imp = !row.yeti;
            ITaskCarrier::Join(&carrier);
        }
        Worker& dwarf = Dwarf(CellPos{3, 8});
        for (int32_t i = 1; i < row.dwarves; ++i)
            Dwarf(CellPos{3 + i, 8});
        manager->CollectCandidates();
        bool offered = false;
        for (const TaskCandidate& c : manager->GetTaskCandidates())
            offered = offered || (c.item.Get() == near && c.dwarf == &dwarf);
        EXPECT_EQ(offered, row.offered) << row.what;
        for (Carrier& carrier : carriers)
            ITaskCarrier::Leave(&carrier);
        for (const auto& worker : dwarves)
            manager->RemoveWorker(worker.get());
        dwarves.clear();
    }
}

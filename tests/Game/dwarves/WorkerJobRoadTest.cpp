// The dwarf on the job road: taking an assignment and its path goals, refusals and holds, the
// job start once the searches ended, giving a job up to a nearer dwarf, aborting, the acceptance
// filter, building, and the per-frame steps that feed each other (click targets, horns, siege
// mode, speed and breath, death). The job system's stand-in drives the road.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BurnLightTask.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MHorn.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/StaticLight.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Drives dwarves through the job road on a 12 by 12 grid whose row 9 is solid, so they stand on
// row 8. Most job tests run the same chain by hand: Listed creates the job, Offer wraps it as a
// candidate, TakeTask queues the path searches, EndSearches writes their result and UpdateJobStart
// turns the assignment into an activity. Other tests let Update do the searching and walking,
// which needs the search budget reset between frames. The manager, configuration and registries
// are program-wide singletons, so state left in them reaches the next test unless TearDown drops
// it.
class WorkerJobRoadTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Without the fallback tool a dwarf with nothing in its slots has no tool for a dig job.
        Resources(withFallbackTool ? R"(<resource name="stone" build="rock"/><resource name="plank" build="boards"/>)"
                                     R"(<resource name="stone_dagger"/>)"
                                   : R"(<resource name="stone" build="rock"/><resource name="plank" build="boards"/>)");
        // The blocks differ in the property a test turns on: "boards" carries can_replace for the
        // replace job, while "lamp" and "torch" are both lights and differ in the switch, which
        // decides whether an arriving dwarf can light them again.
        Blocks(R"(<block name="rock"/><block name="boards" properties="can_replace"/>)"
               R"(<block name="lamp" through="true" properties="light,switch"/>)"
               R"(<block name="torch" through="true" properties="light"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        // The index exists once the definitions are loaded, so this lookup has to follow
        // LoadResourcesAndBlocks. The floor below is built from it.
        rock = world.FindBlockTypeIndex(HashString("rock"));
        // A floor on row 9, the rows above it explored: the dwarves stand in ground they have
        // uncovered (the job system uncovers the cells around a new dwarf), and a search of theirs
        // never leads into unexplored cells.
        for (int32_t x = 0; x < 12; ++x)
        {
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(rock);
            for (int32_t y = 0; y < 9; ++y)
                world.ClearCellFlags(x, y, CellFlags::kHidden);
        }
        // This is the hold time the refusal test reads back from a job that was put on hold, so
        // changing it here changes the 30 expected there.
        Config::Instance()->invalidtasklifetime = 30.0f;
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        // The dwarves were built on a pointer to the world and registered with the manager by
        // plain pointer, so they are destroyed while both still exist.
        dwarves.clear();
        // The hook is static and outlives the test that set it. Left in place, it would keep
        // collecting pointers to creatures for later tests.
        Worker::SetCatchHook(nullptr);
        // What the dwarves reported program-wide (the colony's experience, the network messages
        // of a skill gain) goes with the test.
        CharLevels::ReleaseInstance();
        NetworkHelper::GetSentMessages().clear();
        EnemyManager::ReleaseInstance();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        // The cached pointer would dangle once ReleaseInstance has run.
        manager = nullptr;
        WorldDataTest::TearDown();
    }
    // Creates a dwarf on the cell and registers it with the manager. The reference stays valid
    // while the vector grows, because the vector holds owning pointers and the dwarf itself does
    // not move; dwarves.clear() ends it. Body size and walking speed are not set here, so a test
    // that lets the dwarf really walk sets them itself.
    Worker& Dwarf(CellPos cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(cell.x, cell.y);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // One game frame of the dwarf and the world; like the game's update, it starts the path
    // search's budget of the frame again first.
    void Frame(Worker& dwarf, float dt = 0.05f)
    {
        PathSearchBudget::Reset();
        dwarf.Update(dt);
        world.Update(dt);
    }
    // Changes the stock by an amount instead of setting it, so a negative amount takes units out
    // again, and a call inside a loop adds to what earlier rounds left.
    void Stock(const char* name, int32_t amount)
    {
        VoduvResource* resource = VoduvResource::Get(Res(name));
        resource->SetStockCount(resource->GetStockCount() + amount);
    }
    // Builds the candidate by hand in place of the manager's own choice. The goal is the job's
    // cell. A test that needs a trip to the stock fills in secondGoal, and one that wants that
    // trip skipped sets hasResources.
    static Ref<AIManager::Candidate> Offer(Worker& dwarf, CharTask* job, int32_t cost = 0)
    {
        Ref<AIManager::Candidate> offer(new AIManager::Candidate());
        offer->worker = &dwarf;
        offer->task = Ref<CharTask>(job);
        offer->goal = job->GetCell();
        offer->cost = cost;
        return offer;
    }
    // Returns a borrowed pointer: the local reference ends with this method, so from then on the
    // job lives through the manager's list or an offer that holds it. Don't use the pointer after
    // the job has left both.
    CharTask* Listed(CellPos cell, uint32_t type, int32_t resource = -1)
    {
        Ref<CharTask> job(new CharTask(cell.x, cell.y, type));
        job->placeResource = resource;
        manager->AddTaskUnlessPresent(job);
        return job.Get();
    }
    // Marks every queued search of the dwarf's planner as ended: found or not, with a length.
    static void EndSearches(Worker& dwarf, bool found, int32_t length = 3)
    {
        // Writes the result straight into the queued entries without running a search, so no path
        // points come out of it. Tests that go on to the arrival therefore set a path and the
        // arrived state themselves. With nothing queued the loop does nothing.
        PathMan* planner = dwarf.GetPathPlanner();
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = found ? 1 : 0;
            planner->At(i)->container->length = length;
        }
    }

    // Read once, in SetUp, to choose the resource list; changing it in a test body comes too late.
    bool withFallbackTool = true;
    // Index of the solid block. The value -1 also stands for an empty layer in a cell, as the
    // build tests use it.
    int32_t rock = -1;
    AIManager* manager = nullptr;
    // Owns the dwarves; the manager and the tests hold plain pointers and references into it.
    std::vector<std::unique_ptr<Worker>> dwarves;
};
// The same world without the fallback tool, so that a dwarf with empty slots has to refuse a dig
// job.
class WorkerJobRoadNoToolTest : public WorkerJobRoadTest
{
protected:
    // The flag is set in the constructor because gtest constructs the fixture before it calls
    // SetUp, which reads it.
    WorkerJobRoadNoToolTest() { withFallbackTool = false; }
};
} // namespace

// Refusals collect in the job's own list until it covers the living dwarves. With three dwarves
// the list holds 1, then 2 entries; the third refusal empties it, clears the active flag and
// starts the hold time.
TEST_F(WorkerJobRoadNoToolTest, ADigJobRefusedForWantOfAToolGoesOnHoldOnceEveryLivingDwarfRefusedIt)
{
    std::vector<Worker*> three;
    for (int32_t x : {1, 2, 3})
    {
        three.push_back(&Dwarf(CellPos{x, 8}));
    }
    // Cell (6,9) belongs to the rock floor, so there is something to dig there.
    CharTask* job = manager->AddDigTask(CellPos{6, 9});
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(three[0]->TakeTask(*Offer(*three[0], job)));
    EXPECT_FALSE(three[1]->TakeTask(*Offer(*three[1], job)));
    // The repeated offer guards the count: if the second dwarf were entered twice, the list would
    // reach three before the third dwarf had been asked, and the job would go on hold too early.
    EXPECT_FALSE(three[1]->TakeTask(*Offer(*three[1], job))) << "a dwarf refuses once";
    EXPECT_EQ(job->refusedBy.size(), 2u);
    EXPECT_EQ(job->active, 1) << "two of three refusals only fill the list";
    EXPECT_FALSE(three[2]->TakeTask(*Offer(*three[2], job)));
    EXPECT_TRUE(job->refusedBy.empty());
    EXPECT_EQ(job->active, 0) << "the third refusal puts the job on hold";
    EXPECT_FLOAT_EQ(job->holdTime, 30.0f);
    EXPECT_EQ(three[2]->GetActivity(), AI::kActivityNone);
}

// The planner's entries carry the kind of goal in their value, so the kinds and their order show
// what TakeTask planned without running a search. Each case gets a fresh dwarf, whose planner
// starts out empty.
TEST_F(WorkerJobRoadTest, TakingAJobPlansGoalsByTheJobType)
{
    Stock("stone", 1);
    struct Case
    {
        const char* what;
        uint32_t type;
        CellPos cell;
        int32_t resource;
        std::vector<int32_t> kinds;
    };
    // Row 9 is the floor, which makes (6,9) the blocked cell, while (6,8) above it is free. The
    // digger must therefore stop beside its cell, while the collector can step onto it.
    const std::vector<Case> cases = {
        {"dig a blocked cell: beside it", CharTask::kDig, {6, 9}, -1, {Worker::kGoalBeside}},
        {"collect on a free cell: on it", CharTask::kCollect, {6, 8}, -1, {Worker::kGoalOn}},
        {"craft at a free cell: reach it", CharTask::kCraft, {6, 8}, -1, {Worker::kGoalReach}},
        {"build in stock, on a free cell: on it", CharTask::kBuild, {6, 8}, Res("stone"), {Worker::kGoalOn}},
        {"serve a device: reach it", CharTask::kServeDevice, {6, 8}, Res("stone"), {Worker::kGoalReach}},
        {"a type without goals", 0x10000, {6, 8}, -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(CellPos{2, 8});
        Ref<CharTask> job(new CharTask(c.cell.x, c.cell.y, c.type));
        job->placeResource = c.resource;
        Ref<AIManager::Candidate> offer = Offer(dwarf, job.Get());
        // With the resources marked as at hand, the build plans a single goal. The next test
        // leaves this unset and gets a trip to the stock in front of it.
        offer->hasResources = true;
        EXPECT_EQ(dwarf.TakeTask(*offer), !c.kinds.empty());
        ASSERT_EQ(dwarf.GetPathPlanner()->Count(), c.kinds.size());
        for (size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(dwarf.GetPathPlanner()->At(i)->value, c.kinds[i]);
        EXPECT_EQ(dwarf.GetActivity(), c.kinds.empty() ? Worker::kActivityWalkToJob : Worker::kActivityWalkToJob);
        // The assignment is stored before the goals are planned, so it is there even for the type
        // that plans none and makes TakeTask return false.
        EXPECT_EQ(dwarf.GetAssignment()->task.Get(), job.Get());
    }
}

// The two searches form a chain: the second starts where the first ends. For a dwarf in column 2,
// stock in column 9 and a job in column 6, the way is 7 + 3 = 10 columns, while a search from the
// dwarf straight to the job would count 4.
TEST_F(WorkerJobRoadTest, ABuildFromStockGoesToTheStockFirstAndABuildBesideItsOwnCellStepsOut)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    Stock("stone", 1);
    CharTask* job = Listed(CellPos{6, 8}, CharTask::kBuild, Res("stone"));
    Ref<AIManager::Candidate> offer = Offer(dwarf, job);
    offer->secondGoal = CellPos{9, 8};
    ASSERT_TRUE(dwarf.TakeTask(*offer));
    PathMan* planner = dwarf.GetPathPlanner();
    ASSERT_EQ(planner->Count(), 2u);
    EXPECT_EQ(planner->At(0)->goal, vec2i(9, 8));
    EXPECT_EQ(planner->At(0)->value, Worker::kGoalReach);
    EXPECT_EQ(planner->At(1)->start, vec2i(9, 8)) << "the job's goal is planned from the stock";
    EXPECT_EQ(planner->At(1)->goal, vec2i(6, 8));

    // Without stock the dwarf stands beside the block; standing on the job's cell it steps out.
    Stock("stone", -1);
    Worker& onIt = Dwarf(CellPos{6, 8});
    Ref<AIManager::Candidate> atHand = Offer(onIt, job);
    // Marked as at hand, so the refusal below comes from where the dwarf stands and not from the
    // empty stock.
    atHand->hasResources = true;
    EXPECT_FALSE(onIt.TakeTask(*atHand));
    EXPECT_EQ(onIt.GetPathPlanner()->Count(), 0u) << "no search while stepping out";
}

TEST_F(WorkerJobRoadTest, ARidingDwarfTakesNothingAndAJobOutsideTheGridPlansNothing)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    CharTask* job = Listed(CellPos{6, 8}, CharTask::kTakeToTable);
    // Move mode 5 puts the dwarf in the riding case. The offer is turned down before an assignment
    // is stored, so the ride is not disturbed; mode 0 afterwards lets the second half test the
    // grid's limits alone.
    dwarf.SetMoveModeRaw(5);
    EXPECT_FALSE(dwarf.TakeTask(*Offer(dwarf, job)));
    EXPECT_EQ(dwarf.GetAssignment(), nullptr);
    dwarf.SetMoveModeRaw(0);
    // The cell lies outside the 12 by 12 grid on both axes. The job is not listed with the
    // manager, so this local reference is what keeps it alive during the offer.
    Ref<CharTask> outside(new CharTask(40, -3, CharTask::kTakeToTable));
    EXPECT_FALSE(dwarf.TakeTask(*Offer(dwarf, outside.Get())));
    EXPECT_EQ(dwarf.GetPathPlanner()->Count(), 0u);
}

TEST_F(WorkerJobRoadTest, TheJobStartsItsActivityOnceTheSearchEndedAndOthersWalkingToItStop)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    CharTask* job = Listed(CellPos{6, 8}, CharTask::kTakeToTable);
    ASSERT_TRUE(dwarf.TakeTask(*Offer(dwarf, job)));
    // UpdateJobStart polls the planner and can be called in any frame: while a search is
    // unfinished it leaves the dwarf walking to the job.
    dwarf.UpdateJobStart();
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityWalkToJob) << "the search still runs";
    EndSearches(dwarf, true);
    dwarf.UpdateJobStart();
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityDeliverToTable);
    // From the start on, the link goes both ways: the dwarf names the job as its task and the job
    // names the dwarf as its worker. Code that ends a job has to clear both sides.
    EXPECT_EQ(dwarf.GetTask(), job);
    EXPECT_EQ(job->worker, &dwarf);
    ASSERT_FALSE(dwarf.GetActivityHistory().empty());
    EXPECT_EQ(dwarf.GetActivityHistory().back(), Worker::kActivityDeliverToTable);

    // Two dwarves walking to one job, and a third that takes it at a cost.
    struct Case
    {
        int32_t takerCost;
        bool walkersStop;
    };
    // Both walkers took the job at cost 5. A taker at cost 1 stops them, and so does one at the
    // same cost 5, so a tie goes to the taker; at cost 9 the walkers are nearer and keep going.
    for (const Case& c : {Case{1, true}, Case{5, true}, Case{9, false}})
    {
        SCOPED_TRACE(c.takerCost);
        CharTask* shared = Listed(CellPos{7, 8}, CharTask::kTakeToTable);
        Worker& first = Dwarf(CellPos{1, 8});
        Worker& second = Dwarf(CellPos{3, 8});
        Worker& taker = Dwarf(CellPos{8, 8});
        ASSERT_TRUE(first.TakeTask(*Offer(first, shared, 5)));
        ASSERT_TRUE(second.TakeTask(*Offer(second, shared, 5)));
        ASSERT_TRUE(taker.TakeTask(*Offer(taker, shared, c.takerCost)));
        // The taker is passed along so that the job is withdrawn from the others and not from the
        // dwarf that just took it.
        manager->WithdrawFromOthers(shared, &taker);
        for (Worker* walker : {&first, &second})
            EXPECT_EQ(walker->GetActivity(), c.walkersStop ? AI::kActivityNone : Worker::kActivityWalkToJob);
        EXPECT_EQ(taker.GetActivity(), Worker::kActivityWalkToJob);
    }
}

TEST_F(WorkerJobRoadTest, AJobNobodyReachesIsPostponedWithOneComplaintFromTheLastDwarf)
{
    // Records the notices in place of the game's receiver. It lives on this test's stack, so the
    // program-wide pointer to it is reset at the end of the test.
    struct Events : IWorkerEvents
    {
        void AddEvent(int32_t kind, const vec2i& cell) override { added.push_back({kind, cell}); }
        std::vector<std::pair<int32_t, vec2i>> added;
    } events;
    IWorkerEvents::Set(&events);
    for (bool quiet : {false, true})
    {
        SCOPED_TRACE(quiet);
        events.added.clear();
        // The second dwarf counts as the last one only if no other living dwarf is left to try the
        // job, so the pair of the round before has to go.
        dwarves.clear();
        CharTask* job = Listed(CellPos{6, 8}, CharTask::kTakeToTable);
        job->quiet = quiet ? 1 : 0;
        Worker& a = Dwarf(CellPos{1, 8});
        Worker& b = Dwarf(CellPos{2, 8});
        // The speech record is shared by the dwarves. Without the reset, the complaint of the
        // first round would still count as said in the quiet round, which expects none.
        Worker::ResetSpeechTimes();
        for (Worker* dwarf : {&a, &b})
        {
            ASSERT_TRUE(dwarf->TakeTask(*Offer(*dwarf, job)));
            EndSearches(*dwarf, false);
            dwarf->UpdateJobStart();
            EXPECT_EQ(dwarf->GetActivity(), AI::kActivityNone);
            EXPECT_EQ(Worker::WasSaid("SpeechPathNotFound"), dwarf == &b && !quiet)
                << "only the last dwarf's failure complains";
        }
        // An unreachable job ends up like one refused for want of a tool: once the last dwarf has
        // failed, the job becomes inactive and its list of refusals is emptied, so the dwarves can
        // be asked again later.
        EXPECT_EQ(job->active, 0);
        EXPECT_TRUE(job->refusedBy.empty());
        EXPECT_EQ(job->started, 1);
        // One notice of the unreachable job at its cell, unless the job is quiet.
        ASSERT_EQ(events.added.size(), quiet ? 0u : 1u);
        if (!quiet)
        {
            EXPECT_EQ(events.added[0].first, 20);
            EXPECT_EQ(events.added[0].second, vec2i(6, 8));
        }
    }
    IWorkerEvents::Set(nullptr);
}

TEST_F(WorkerJobRoadTest, AbortingEndsTheJobExceptOnALiftAndSettingTheActivityToNoneAborts)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    CharTask* job = Listed(CellPos{6, 8}, CharTask::kTakeToTable);
    ASSERT_TRUE(dwarf.TakeTask(*Offer(dwarf, job)));
    EndSearches(dwarf, true);
    dwarf.UpdateJobStart();
    ASSERT_EQ(dwarf.GetTask(), job);

    // State and move mode together make up the ride, and both are undone below before the second
    // abort. While they hold, AbortTask leaves the job and the activity as they are.
    dwarf.SetStateRaw(AI::kStateTimedIdle);
    dwarf.SetMoveModeRaw(5);
    dwarf.AbortTask();
    EXPECT_EQ(dwarf.GetTask(), job) << "riding a lift: nothing changes";
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityDeliverToTable);

    dwarf.SetMoveModeRaw(0);
    dwarf.SetStateRaw(AI::kStateWalking);
    // Setting the activity to none is itself an abort and not a plain assignment: it unlinks the
    // job on both sides, which frees it for another dwarf. The aborting flag is down again
    // afterwards, so later activity changes run normally.
    dwarf.SetActivity(AI::kActivityNone);
    EXPECT_EQ(dwarf.GetTask(), nullptr);
    EXPECT_EQ(job->worker, nullptr);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_FALSE(dwarf.IsAborting());
    EXPECT_TRUE(dwarf.HasSolidCellFlag());
}

// AcceptsJob is more than a query: a refusal for missing resources or for siege mode also leaves a
// note that makes the dwarf avoid the job for a while.
TEST_F(WorkerJobRoadTest, TheFilterRefusesAndAvoidsJobsItCannotServe)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    // A build whose resource is neither carried nor in stock is refused and avoided.
    CharTask* build = Listed(CellPos{6, 8}, CharTask::kBuild, Res("stone"));
    EXPECT_FALSE(dwarf.AcceptsJob(build));
    EXPECT_TRUE(dwarf.IsJobAvoided(build));
    // The note belongs to the dwarf that refused. A second dwarf has none, so the same job passes
    // for it as soon as one unit is in stock.
    Worker& other = Dwarf(CellPos{3, 8});
    Stock("stone", 1);
    EXPECT_TRUE(other.AcceptsJob(build)) << "one unit in stock passes";

    // A refusing dwarf is never offered the job again.
    CharTask* collect = Listed(CellPos{5, 8}, CharTask::kTakeToTable);
    collect->refusedBy.push_back(&other);
    EXPECT_FALSE(other.AcceptsJob(collect));
    EXPECT_FALSE(other.AcceptsJob(nullptr));

    // In siege mode a job outside the shelter is refused and avoided.
    world.SetStartCell(CellPos{2, 8});
    manager->SetSiegeMode(true);
    // Eight columns from the start cell counts as outside the shelter, while the job one column
    // from it passes, so siege mode narrows the work down without stopping it.
    CharTask* far = Listed(CellPos{10, 8}, CharTask::kTakeToTable);
    EXPECT_FALSE(other.AcceptsJob(far));
    EXPECT_TRUE(other.IsJobAvoided(far));
    CharTask* near = Listed(CellPos{3, 8}, CharTask::kTakeToTable);
    EXPECT_TRUE(other.AcceptsJob(near));
    manager->SetSiegeMode(false);
}

// The danger test needs a creature that is hostile, alive and near at the same time; the last
// three cases each break one of these conditions. The lamp is in column 6, so a creature in column
// 9 is 3 cells away and one in column 11 is 5.
TEST_F(WorkerJobRoadTest, ALampBesideALivingHostileMonsterIsRefusedAndAvoidedForFourSeconds)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    GameObjectManager* objects = GameObjectManager::Instance();
    CharTask* lamp = Listed(CellPos{6, 8}, CharTask::kBurnLight);
    struct Case
    {
        const char* what;
        int32_t column;
        int32_t type;
        bool alive;
        bool refused;
    } cases[] = {
        {"a living monster within 4 cells", 9, 0x8C01, true, true},
        {"a dead monster there", 9, 0x8C01, false, false},
        {"a living animal there", 9, 0x4C02, true, false},
        {"a living monster 5 cells away", 11, 0x8C01, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Battle* creature = new Battle();
        creature->SetGravity(false);
        creature->SetLayerMask(8);
        // Placed by the spatial index's own cells (the game's cell size; this small world's differ).
        const float size = static_cast<float>(BBox::kCellSize);
        creature->GetTransform()->SetPosition(vec2f((static_cast<float>(c.column) + 0.5f) * size, 8.5f * size));
        creature->SetTypeCode(c.type);
        creature->SetAlive(c.alive);
        // New objects wait in a pending list first. Until they are flushed into the scene, the
        // filter's search around the lamp would not find the creature.
        objects->FlushPending();
        EXPECT_EQ(dwarf.AcceptsJob(lamp), !c.refused);
        EXPECT_EQ(dwarf.IsJobAvoided(lamp), c.refused);
        if (c.refused)
        {
            // The clock is moved by hand to both sides of the limit: 3.9 s is still inside the 4
            // s, 3.9 + 0.2 = 4.1 s is past it. The note has to run out here in any case, because
            // the following cases expect the same dwarf to accept the same lamp.
            WorldClock += 3.9f;
            EXPECT_TRUE(dwarf.IsJobAvoided(lamp));
            WorldClock += 0.2f;
            EXPECT_FALSE(dwarf.IsJobAvoided(lamp)) << "avoided for 4 s";
        }
        // Removed before the next case; a living monster left beside the lamp would make the cases
        // after it refuse too.
        delete creature;
    }
}

TEST_F(WorkerJobRoadTest, ArrivingAtASwitchedLampTheDwarfLightsItAgain)
{
    struct Case
    {
        const char* what;
        const char* block;
        bool lit;
    } cases[] = {
        {"a lamp with a switch is lit", "lamp", true},
        {"a light without a switch stays off", "torch", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        const CellPos cell{6, 8};
        world.GetCell(cell)->front = static_cast<int16_t>(world.FindBlockTypeIndex(HashString(c.block)));
        world.SetCellFlags(cell.x, cell.y, BurnLightTask::kLightOffFlag);
        // The count is taken anew in each round, so lights left from an earlier round do not
        // matter for the comparison.
        const size_t lights = world.GetStaticLights().size();
        CharTask* job = Listed(cell, CharTask::kBurnLight);
        Worker& dwarf = Dwarf(CellPos{5, 8});
        ASSERT_TRUE(dwarf.TakeTask(*Offer(dwarf, job)));
        EndSearches(dwarf, true);
        dwarf.UpdateJobStart();
        ASSERT_EQ(dwarf.GetActivity(), Worker::kActivityLightLamp);
        // The arrival is set up by hand, because EndSearches gave no points to walk: the dwarf
        // stands on the cell, its path is that single cell, and its state says arrived.
        // DispatchActivity then runs the lamp's step without any movement.
        dwarf.SetCell(cell.x, cell.y);
        dwarf.SetPath(std::vector<vec2i>{vec2i(cell.x, cell.y)}, vec2i(cell.x, cell.y), AI::kArriveOnGoal, true);
        dwarf.SetStateRaw(AI::kStateArrived);
        dwarf.DispatchActivity(0.1f);
        EXPECT_EQ((world.GetCellFlags(cell.x, cell.y) & BurnLightTask::kLightOffFlag) == 0, c.lit);
        EXPECT_EQ(world.GetStaticLights().size(), lights + (c.lit ? 1u : 0u));
        EXPECT_EQ(manager->FindTask(cell, CharTask::kBurnLight), nullptr) << "the job ends either way";
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
        // The torch keeps its off flag when the dwarf cannot switch it, so the cell is cleaned
        // here for whatever comes next.
        world.ClearCellFlags(cell.x, cell.y, BurnLightTask::kLightOffFlag);
    }
}

TEST_F(WorkerJobRoadTest, AJobWalledInWithNoGroundIsPutOnHoldByTheFirstDwarfThatTestsIt)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    // The rock fills columns 4 to 8 and rows 2 to 6 with the job in the middle at (6,4), so there
    // are two cells of rock on every side and nowhere to stand next to it.
    for (int32_t y = 2; y <= 6; ++y)
        for (int32_t x = 4; x <= 8; ++x)
            world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(rock);
    CharTask* walled = Listed(CellPos{6, 4}, CharTask::kDig);
    // The reach test has a side effect: a job without any ground beside it is deactivated at once,
    // by the first dwarf that asks, without waiting for the others to refuse it.
    EXPECT_FALSE(dwarf.CanReachJobCell(walled));
    EXPECT_EQ(walled->active, 0);
    CharTask* open = Listed(CellPos{6, 8}, CharTask::kTakeToTable);
    EXPECT_TRUE(dwarf.CanReachJobCell(open));
    EXPECT_EQ(open->active, 1);
}

// DoBuildTask moves one stage a call: arrived to preparing, then the check of the carried load,
// then the building time. Without the load, the dwarf first falls back to standing and drops the
// activity in the call after that.
TEST_F(WorkerJobRoadTest, ABuildWithTheResourceInHandPlacesTheBlockAfterItsTimeAndWithoutItTheDwarfStops)
{
    for (bool carries : {true, false})
    {
        SCOPED_TRACE(carries);
        dwarves.clear();
        // The round with the resource leaves a block here, and the second round needs the cell
        // empty again.
        world.GetCell(CellPos{6, 8})->front = -1;
        // The unit in stock does not help the second round: the block is placed from what the
        // dwarf carries.
        Stock("stone", 1);
        CharTask* job = Listed(CellPos{6, 8}, CharTask::kBuild, Res("stone"));
        job->layer = CharTask::kLayerFront;
        Worker& dwarf = Dwarf(CellPos{5, 8});
        if (carries)
            dwarf.GetCarried().push_back(Res("stone"));
        Ref<AIManager::Candidate> offer = Offer(dwarf, job);
        offer->hasResources = true;
        ASSERT_TRUE(dwarf.TakeTask(*offer));
        EndSearches(dwarf, true);
        dwarf.UpdateJobStart();
        ASSERT_EQ(dwarf.GetActivity(), Worker::kActivityBuild);
        // The path ends on the dwarf's own cell (5,8) while its goal is (6,8). With arrival beside
        // the goal allowed, the dwarf counts as arrived where it stands.
        dwarf.SetPath(std::vector<vec2i>{vec2i(5, 8)}, vec2i(6, 8), AI::kArriveBesideGoal, true);
        dwarf.SetState(AI::kStateArrived);
        dwarf.DoBuildTask(0.1f);
        EXPECT_EQ(dwarf.GetState(), Worker::kStatePreparing);
        dwarf.DoBuildTask(0.1f);
        if (!carries)
        {
            EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
            dwarf.DoBuildTask(0.1f);
            EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
            EXPECT_EQ(world.GetFrontBlockIndex(6, 8), -1);
            // A dwarf that stops for want of the resource leaves the job listed, so the test takes
            // it out itself.
            manager->RemoveTask(job);
            continue;
        }
        EXPECT_FLOAT_EQ(dwarf.GetBuildTimeLeft(), 0.7f) << "a block without a build time takes 0.7 s";
        dwarf.SetStateRaw(AI::kStateCrafting);
        // Of the 0.7 s, 0.2 s are left after this call, so the cell is still empty; the next 0.5 s
        // go past zero and place the block.
        dwarf.DoBuildTask(0.5f);
        EXPECT_EQ(world.GetFrontBlockIndex(6, 8), -1) << "still building";
        dwarf.DoBuildTask(0.5f);
        EXPECT_EQ(world.GetFrontBlockIndex(6, 8), rock);
        EXPECT_TRUE(dwarf.GetCarried().empty());
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        EXPECT_EQ(dwarf.GetTask(), nullptr);
        EXPECT_EQ(manager->FindTask(CellPos{6, 8}, CharTask::kBuild), nullptr);
    }
}

TEST_F(WorkerJobRoadTest, AWholeWalkTakesTheJobWalksBesideItAndBuildsOnArrival)
{
    // No hand-set path: the searches run in the dwarf's frames, the movement base walks it there
    // and the walk's end keeps the goal, so the dwarf counts as arrived and builds. A solid block
    // is built from beside its cell, on a back wall as in the open air (where the block goes in
    // without the cell being cleared: a builder standing on it would be shut in and die).
    // The walk's row is open; the ground above it is still hidden, and the dwarf's walk uncovers
    // what lies within its sight (4 cells) but not the far corner.
    for (const bool backWall : {true, false})
    {
        SCOPED_TRACE(backWall ? "on a back wall" : "in the open air");
        // Overwrites the flags SetUp cleared, and with them what the walk of the round before
        // uncovered, so the checks of uncovered and hidden cells below start from the same state
        // in both rounds.
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 12; ++x)
                world.GetCell(CellPos{x, y})->flags = y == 8 ? 0 : CellFlags::kHidden;
        world.GetCell(CellPos{8, 8})->front = -1;
        world.GetCell(CellPos{8, 8})->back = static_cast<int16_t>(backWall ? rock : -1);
        Stock("stone", 1);
        CharTask* job = Listed(CellPos{8, 8}, CharTask::kBuild, Res("stone"));
        job->layer = CharTask::kLayerFront;
        Worker& dwarf = Dwarf(CellPos{2, 8});
        // The movement base needs a body size and a speed to carry the dwarf along its path; tests
        // that set the path by hand do without them.
        dwarf.SetSize(30, 50);
        dwarf.SetWalkSpeed(80);
        dwarf.GetCarried().push_back(Res("stone"));
        Ref<AIManager::Candidate> offer = Offer(dwarf, job);
        offer->hasResources = true;
        ASSERT_TRUE(dwarf.TakeTask(*offer));
        int32_t frame = 0;
        bool walked = false;
        // Ends as soon as the block stands. The limit of 2000 frames of 0.05 s, or 100 s of game
        // time, keeps a dwarf that gets stuck from hanging the test.
        for (; frame < 2000 && world.GetFrontBlockIndex(8, 8) != rock; ++frame)
        {
            // Each game frame starts the search budget's count again.
            PathSearchBudget::Reset();
            dwarf.Update(0.05f);
            world.Update(0.05f);
            walked = walked || dwarf.GetState() == AI::kStateWalking;
        }
        ASSERT_EQ(world.GetFrontBlockIndex(8, 8), rock)
            << "built after " << frame << " frames, state " << dwarf.GetState() << ", activity " << dwarf.GetActivity()
            << " at " << dwarf.GetOccupiedCell().x << "," << dwarf.GetOccupiedCell().y;
        EXPECT_TRUE(walked);
        EXPECT_EQ(dwarf.GetOccupiedCell(), vec2i(7, 8)) << "it built from beside the cell";
        // Cell (5,6) is two rows above the path and comes within the sight of 4 cells. The corner
        // (11,0) is still 8 rows away when the dwarf stops in column 7.
        EXPECT_EQ(world.GetCell(CellPos{5, 6})->flags & CellFlags::kHidden, 0) << "uncovered on the way";
        EXPECT_NE(world.GetCell(CellPos{11, 0})->flags & CellFlags::kHidden, 0) << "out of sight";
        EXPECT_TRUE(dwarf.GetCarried().empty());
        EXPECT_EQ(dwarf.GetTask(), nullptr);
        EXPECT_EQ(manager->FindTask(CellPos{8, 8}, CharTask::kBuild), nullptr);
        // One more second of frames, because a dwarf shut in by its own block would die in the
        // frames after the build and not at the moment of placing.
        for (int32_t i = 0; i < 20; ++i)
        {
            PathSearchBudget::Reset();
            dwarf.Update(0.05f);
            world.Update(0.05f);
        }
        EXPECT_NE(dwarf.GetState(), AI::kStateDead);
        EXPECT_FALSE(dwarf.IsDead());
        EXPECT_EQ(world.GetFrontBlockIndex(8, 8), rock) << "the block stays";
        // The next case starts from an empty cell and no dwarf.
        world.GetCell(CellPos{8, 8})->front = -1;
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerJobRoadTest, ACatchTakesTheCreatureStandingThereAliveAndCatchableAndNothingElse)
{
    EnemyManager* registry = EnemyManager::Instance();
    // Static so that the hook's lambda can reach it without a capture. It keeps its content if the
    // test runs again in the same process, hence the clear below.
    static std::vector<AI*> caught;
    caught.clear();
    Worker::SetCatchHook([](AI& creature) { caught.push_back(&creature); });
    struct Case
    {
        const char* what;
        int32_t creatureX;
        int32_t state;
        bool alive;
        bool caught;
        // The dwarf's walk ended beside the job's cell at x 6 (from x 5), else on it.
        bool beside = false;
        uint32_t arrival = AI::kArriveOnGoal | AI::kArriveBesideGoal;
    };
    // The creature has to stand on the dwarf's cell, or on the job's cell if the walk was allowed
    // to end beside it. A creature in column 4 is just as near to a dwarf in column 5 as one in
    // column 6, but it is off the job's cell and is left alone.
    const Case cases[] = {
        {"caught", 6, 2, true, true},
        {"not at the dwarf's cell", 7, 2, true, false},
        {"on the job's cell beside the dwarf, whose walk ended there", 6, 2, true, true, true},
        {"beside the dwarf, off the job's cell", 4, 2, true, false, true},
        {"beside, but the walk had to end on the goal", 6, 2, true, false, true, AI::kArriveOnGoal},
        {"not in its catchable state", 6, 0, true, false},
        {"dead", 6, 2, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        caught.clear();
        dwarves.clear();
        Battle creature(String("test_creature"), &world);
        creature.SetCell(c.creatureX, 8);
        creature.SetIdentity(new BaseIdentifierItem(77));
        creature.SetStateRaw(c.state);
        creature.SetAlive(c.alive);
        registry->AddActive(&creature);
        CharTask* job = Listed(CellPos{6, 8}, CharTask::kCatch);
        // The job names its creature by this number, which matches the identity given above. It is
        // also the number the dwarf reports as carried after the catch.
        job->objectId = 77;
        const int32_t dwarfX = c.beside ? 5 : 6;
        Worker& dwarf = Dwarf(CellPos{dwarfX, 8});
        ASSERT_TRUE(dwarf.TakeTask(*Offer(dwarf, job)));
        EndSearches(dwarf, true);
        dwarf.UpdateJobStart();
        ASSERT_EQ(dwarf.GetActivity(), Worker::kActivityCatch);
        dwarf.SetPath(std::vector<vec2i>{vec2i(dwarfX, 8)}, vec2i(6, 8), c.beside ? c.arrival : AI::kArriveOnGoal,
                      true);
        dwarf.SetStateRaw(AI::kStateArrived);
        dwarf.DoCatchTask(0.1f);
        EXPECT_EQ(caught.size(), c.caught ? 1u : 0u);
        EXPECT_EQ(registry->IsActive(&creature), !c.caught) << "only a caught creature leaves the registry";
        if (!c.caught)
        {
            EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
            EXPECT_EQ(dwarf.GetCarriedCreature(), 0u);
            EXPECT_EQ(manager->FindTask(CellPos{6, 8}, CharTask::kCatch), nullptr) << "the job is gone";
            // The creature is a local object of this round while the registry keeps a plain
            // pointer, so one that was not caught is taken out before it goes out of scope. A
            // caught one has already left.
            registry->RemoveActive(&creature);
            continue;
        }
        EXPECT_EQ(dwarf.GetState(), Worker::kStateCatching);
        EXPECT_EQ(dwarf.GetCarriedCreature(), 77u);
        // No catching animation to wait for: the job ends, the dwarf keeps the creature and is free.
        dwarf.DoCatchTask(0.1f);
        EXPECT_EQ(dwarf.GetTask(), nullptr);
        EXPECT_EQ(manager->FindTask(CellPos{6, 8}, CharTask::kCatch), nullptr);
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        EXPECT_EQ(dwarf.GetCarriedCreature(), 77u);
    }
}

TEST_F(WorkerJobRoadTest, StartingACraftRemovesTheOtherCraftsOfItsGroup)
{
    CharTask* mine = Listed(CellPos{6, 8}, CharTask::kCraft);
    CharTask* sameGroup = Listed(CellPos{7, 8}, CharTask::kCraft);
    CharTask* otherGroup = Listed(CellPos{8, 8}, CharTask::kCraft);
    CharTask* noGroup = Listed(CellPos{4, 8}, CharTask::kCraft);
    // For a craft, objectId serves as the group number. It is compared when the job starts, so it
    // has to be set before UpdateJobStart. Here the start of the group 5 job removes the other 5
    // and leaves the 6.
    mine->objectId = 5;
    sameGroup->objectId = 5;
    otherGroup->objectId = 6;
    Worker& dwarf = Dwarf(CellPos{2, 8});
    ASSERT_TRUE(dwarf.TakeTask(*Offer(dwarf, mine)));
    EndSearches(dwarf, true);
    dwarf.UpdateJobStart();
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityCraft);
    EXPECT_EQ(manager->FindTask(CellPos{7, 8}, CharTask::kCraft), nullptr) << "the same group's other craft goes";
    EXPECT_EQ(manager->FindTask(CellPos{8, 8}, CharTask::kCraft), otherGroup);
    EXPECT_EQ(manager->FindTask(CellPos{6, 8}, CharTask::kCraft), mine);

    // A craft without a group still starts (with a warning) and takes nothing else away.
    Worker& other = Dwarf(CellPos{3, 8});
    ASSERT_TRUE(other.TakeTask(*Offer(other, noGroup)));
    EndSearches(other, true);
    other.UpdateJobStart();
    EXPECT_EQ(other.GetActivity(), Worker::kActivityCraft);
    EXPECT_EQ(manager->FindTask(CellPos{8, 8}, CharTask::kCraft), otherGroup);
}

TEST_F(WorkerJobRoadTest, TwoIdleDwarvesOnOneCellMakeRoomAfterHalfASecond)
{
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x)
            world.GetCell(CellPos{x, y})->flags = 0;
    Worker& first = Dwarf(CellPos{5, 8});
    Worker& second = Dwarf(CellPos{5, 8});
    for (Worker* dwarf : {&first, &second})
    {
        dwarf->SetSize(30, 50);
        dwarf->SetWalkSpeed(80);
    }
    // Within half a second both stay.
    for (int32_t frame = 0; frame < 4; ++frame)
        for (Worker* dwarf : {&first, &second})
            dwarf->Update(0.1f);
    EXPECT_EQ(first.GetOccupiedCell(), second.GetOccupiedCell());
    EXPECT_EQ(first.GetActivity(), AI::kActivityNone);
    for (int32_t frame = 0; frame < 40; ++frame)
    {
        PathSearchBudget::Reset();
        for (Worker* dwarf : {&first, &second})
            dwarf->Update(0.1f);
        world.Update(0.1f);
    }
    EXPECT_NE(first.GetOccupiedCell(), second.GetOccupiedCell()) << "one of them stepped aside";
    // A distance of exactly one column shows that a single dwarf moved and the other stayed; had
    // both stepped away to opposite sides, it would be two.
    EXPECT_EQ(std::abs(first.GetOccupiedCell().x - second.GetOccupiedCell().x), 1);
}

TEST_F(WorkerJobRoadTest, BuildingOverABlockDigsItFirst)
{
    Stock("plank", 1);
    CharTask* job = Listed(CellPos{6, 8}, CharTask::kReplace, Res("plank"));
    Worker& dwarf = Dwarf(CellPos{5, 8});
    Ref<AIManager::Candidate> offer = Offer(dwarf, job);
    offer->hasResources = true;
    ASSERT_TRUE(dwarf.TakeTask(*offer));
    EndSearches(dwarf, true);
    dwarf.UpdateJobStart();
    ASSERT_EQ(dwarf.GetActivity(), Worker::kActivityBuild);
    dwarf.SetState(AI::kStateArrived);
    // A replace job starts with the same activity as a build. The switch to digging happens in the
    // first build step after the arrival and not when the job is taken.
    dwarf.DoBuildTask(0.1f);
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityDig);
}

TEST_F(WorkerJobRoadTest, ClickTargetsNearAndFarAndWhatHornsAndSiegeModeDoToThem)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    // The cell (0,0) stands for no target. Reached means a squared distance below 5: from column 2
    // to column 4 it is 4, so the target is dropped in the next frame, while column 5 gives 9 and
    // requests a path.
    dwarf.SetClickTarget(CellPos{4, 8});
    dwarf.Update(0.01f);
    EXPECT_EQ(dwarf.GetClickTarget(), (CellPos{0, 0})) << "two cells away counts as reached";

    dwarf.SetClickTarget(CellPos{5, 8});
    dwarf.Update(0.01f);
    EXPECT_EQ(dwarf.GetClickTarget(), (CellPos{5, 8}));
    EXPECT_TRUE(dwarf.IsClickPathRequested());
    EXPECT_FLOAT_EQ(dwarf.GetPathTimer(), Worker::kPathTime);

    // A click into the open air is a walk to the nearest cell with a floor: one step down.
    dwarf.SetClickTarget(CellPos{8, 7});
    dwarf.Update(0.01f);
    const CellPos floor = dwarf.GetClickTarget();
    EXPECT_EQ(floor.y, 8);
    EXPECT_LE(std::abs(floor.x - 8), 1);

    Worker& other = Dwarf(CellPos{7, 8});
    dwarf.SetClickTarget(CellPos{40, 40});
    EXPECT_EQ(dwarf.GetClickTarget(), floor) << "a cell outside the grid is no target";
    {
        // The horn sounds for as long as this object exists. The inner block ends it before siege
        // mode is tested, so that the second refusal has a single cause.
        MHorn horn;
        other.SetClickTarget(CellPos{3, 8});
        EXPECT_EQ(other.GetClickTarget(), (CellPos{0, 0})) << "ignored while a horn sounds";
    }
    manager->SetSiegeMode(true);
    other.SetClickTarget(CellPos{3, 8});
    EXPECT_EQ(other.GetClickTarget(), (CellPos{0, 0})) << "ignored in siege mode";
    dwarf.Update(0.01f);
    EXPECT_EQ(dwarf.GetClickTarget(), (CellPos{0, 0})) << "siege mode clears the click target";
    manager->SetSiegeMode(false);
}

TEST_F(WorkerJobRoadTest, AClickWalkInWholeFramesGetsItsPathAndArrivesNearAndFar)
{
    // No hand-set path: the click's search, the walk's search and the walk all run in the
    // dwarf's frames. The walk ends at the first cell where the click counts as reached, and
    // the dwarf stays there (it is no creature in its own way).
    const struct
    {
        // The end cells follow from the reach rule: on the way to column 5, column 3 is the first
        // with a squared distance below 5 (2 * 2 = 4), and for column 11 it is column 9. An end
        // column of -1 leaves the exact cell open, since a click into the air may settle on a
        // neighbouring column.
        const char* what;
        CellPos target;
        vec2i end;
    } cases[] = {
        {"three cells away", {5, 8}, {3, 8}},
        {"far along the floor", {11, 8}, {9, 8}},
        // The nearest place to stand below the clicked air is taken as the target.
        {"into the open air above the floor", {9, 5}, {-1, 8}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(CellPos{2, 8});
        dwarf.SetSize(30, 50);
        dwarf.SetWalkSpeed(80);
        dwarf.SetClickTarget(c.target);
        Frame(dwarf);
        // Read back after the first frame, because a click into the air is moved to a cell with a
        // floor. The distance check at the end therefore uses this cell and not the one clicked.
        const CellPos aim = dwarf.GetClickTarget();
        ASSERT_FALSE(aim == (CellPos{0, 0})) << "the click's search found a way at once";
        EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityWalkTo);
        bool walked = false;
        int32_t frame = 0;
        // Standing ends the loop only after the dwarf has been seen walking; it also stands before
        // the walk begins, and the loop would otherwise stop there.
        for (; frame < 600 && !(walked && dwarf.GetState() == AI::kStateStanding); ++frame)
        {
            Frame(dwarf);
            walked = walked || dwarf.GetState() == AI::kStateWalking;
        }
        EXPECT_TRUE(walked);
        EXPECT_EQ(dwarf.GetClickTarget(), (CellPos{0, 0})) << "reached after " << frame << " frames";
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        const vec2i end = dwarf.GetOccupiedCell();
        if (c.end.x >= 0)
        {
            EXPECT_EQ(end, c.end);
        }
        EXPECT_LT((end.x - aim.x) * (end.x - aim.x) + (end.y - aim.y) * (end.y - aim.y), 5);
        for (int32_t i = 0; i < 20; ++i)
            Frame(dwarf);
        EXPECT_EQ(dwarf.GetOccupiedCell(), end) << "it stays where the walk ended";
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerJobRoadTest, SpeedFollowsTheLoadAndFleeingAndASwimmerRefillsItsBreath)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    dwarf.GetCarried() = {1, 1, 1, 1, 1};
    dwarf.Update(0.01f);
    // Each unit takes a tenth off the pace, up to three: 1 - 3 * 0.1 = 0.7. Fleeing below replaces
    // this with 1.5 instead of scaling it.
    EXPECT_FLOAT_EQ(dwarf.AI::GetSpeedFactor(), 0.7f) << "five carried units slow like three";
    dwarf.SetActivity(AI::kActivityFleeing);
    dwarf.Update(0.01f);
    EXPECT_FLOAT_EQ(dwarf.AI::GetSpeedFactor(), 1.5f);

    Worker& swimmer = Dwarf(CellPos{4, 8});
    // The skill has to be in the definitions before it can be given by name, so the file is
    // written and loaded first.
    dir.Write(Skills::kFile, R"(<skills><skill name="swimmer" title="Swimmer" properties="swimmer=1"/></skills>)");
    Skills::LoadDefinitions();
    ASSERT_TRUE(swimmer.GetSkills().AddOrImproveByName("swimmer", 20.0f));
    // Held in place: the body's fall is not what this measures.
    swimmer.SetGravity(false);
    swimmer.SetDiesInBlocks(false);
    // 100 frames of 0.1 s are 10 s, which at 2 per second gives the 20 expected below; the
    // tolerance covers the rounding of the summed steps.
    for (int i = 0; i < 100; ++i)
        swimmer.Update(0.1f);
    EXPECT_NEAR(swimmer.GetBreathReserve(), 20.0f, 0.01f) << "2 per second out of water";
    EXPECT_FALSE(swimmer.IsBreathFull()) << "the flag turns on the frame after the reserve is full";
    swimmer.Update(0.1f);
    EXPECT_TRUE(swimmer.IsBreathFull());
}

TEST_F(WorkerJobRoadTest, TheDwarfsOwnLightIsTheAmbientColourABitBrighter)
{
    Worker& dwarf = Dwarf(CellPos{4, 8});
    world.SetAmbientColour(Color3i(10, 220, 100));
    dwarf.Update(0.05f);
    EXPECT_EQ(dwarf.DLight::GetColour(), Color3i(60, 255, 150)) << "50 more each, at most 255";
    // Black after a bright ambient shows that the colour is worked out anew from the ambient in
    // each frame: adding to the last colour would give 110 for red and not 50.
    world.SetAmbientColour(Color3i(0, 0, 0));
    dwarf.Update(0.05f);
    EXPECT_EQ(dwarf.DLight::GetColour(), Color3i(50, 50, 50));
}

TEST_F(WorkerJobRoadTest, TheHelpCallCoolDownRunsDownOnceAFrame)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    dwarf.SetHelpCallCooldown(3.0f);
    dwarf.Update(0.5f);
    // A second countdown in the same frame would leave 2.0 here.
    EXPECT_FLOAT_EQ(dwarf.GetHelpCallCooldown(), 2.5f);
}

TEST_F(WorkerJobRoadTest, ADeadDwarfKeepsCountingItsSoulAndNothingElse)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    dwarf.SetSoulState(1, 1.0f);
    // The creature's own death: the dead flag is set.
    dwarf.AI::Die();
    const float chat = dwarf.GetChatCooldown();
    // Of the 1 s, 0.4 s are left after this frame, so the state stays 1; the second frame brings
    // the sum to 1.2 s and moves it to 2.
    dwarf.Update(0.6f);
    EXPECT_EQ(dwarf.GetSoulState(), 1);
    dwarf.Update(0.6f);
    EXPECT_EQ(dwarf.GetSoulState(), 2);
    EXPECT_FLOAT_EQ(dwarf.GetChatCooldown(), chat) << "the living dwarf's countdowns stop";
}

TEST_F(WorkerJobRoadTest, APointAndClickOrderReachesTheDwarvesWithinItsRadius)
{
    Config::Instance()->pointandclickradius = 3;
    // The click goes to the objects of the scene that take clicks.
    GameObjectManager objects;
    Worker& near = Dwarf(CellPos{2, 8});
    Worker& far = Dwarf(CellPos{10, 8});
    // The click is handed to the objects already in the scene, so the new dwarves have to leave
    // the pending list first. With a radius of 3, the dwarf 2 columns from the click takes it and
    // the one 6 columns away does not.
    objects.FlushPending();
    manager->PointAndClickAt(CellPos{4, 8});
    EXPECT_EQ(near.GetClickTarget(), (CellPos{4, 8}));
    EXPECT_EQ(far.GetClickTarget(), (CellPos{0, 0}));
    manager->PointAndClickAt(CellPos{-1, 8});
    EXPECT_EQ(near.GetClickTarget(), (CellPos{4, 8})) << "a cell outside the grid is ignored";
    // The dwarves go while the local object manager still exists; TearDown would clear them only
    // after it has been destroyed.
    dwarves.clear();
}

TEST_F(WorkerJobRoadTest, NeedsOrdersSendTheDwarfToSleepOrToTheWarehouseAndKeepTheirCooldowns)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    CharTask* job = Listed(CellPos{6, 8}, CharTask::kTakeToTable);
    ASSERT_TRUE(dwarf.TakeTask(*Offer(dwarf, job)));
    EndSearches(dwarf, true);
    dwarf.UpdateJobStart();
    ASSERT_EQ(dwarf.GetTask(), job);

    // Without a bed the sleeping dwarf stays in its activity without a path.
    EXPECT_TRUE(dwarf.CommandSleep(false));
    EXPECT_EQ(dwarf.GetTask(), nullptr) << "the job is aborted";
    EXPECT_TRUE(dwarf.IsSleeping());
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivitySleep);
    EXPECT_FALSE(dwarf.CommandSleep(true)) << "already going to sleep";

    // The warehouse order: no totem and no warehouse known, so the order waits its cool-down.
    Config::Instance()->doagaintime = 3.0f;
    // The order counts as given even though there is nowhere to go: it returns true, starts the
    // cool-down and leaves the dwarf idle.
    EXPECT_TRUE(dwarf.CommandWarehouse(true));
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_FALSE(dwarf.CommandWarehouse(false)) << "the cool-down runs";
    EXPECT_TRUE(dwarf.CommandWarehouse(true)) << "a forced order goes all the same";

    // With a totem in the world the order walks to the nearest one first.
    dir.Write("data/items.xml", R"(<items><item name="idol" size="1,1" properties="totem"/></items>)");
    world.LoadItems(String("data/items.xml"));
    world.CreateItemEntity(world.FindItem(HashString("idol")), CellPos{9, 8}, nullptr, -1);
    world.CreateItemEntity(world.FindItem(HashString("idol")), CellPos{5, 8}, nullptr, -1);
    // Forced, because the cool-down of the orders before still runs. The totems are 7 and 3
    // columns away, and the dwarf goes into its warehouse activity and waits for the path.
    EXPECT_TRUE(dwarf.CommandWarehouse(true));
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityGoToWarehouse);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWaitingForPath);
    EXPECT_TRUE(dwarf.IsGoingToWarehouse());

    // A riding dwarf only remembers the wish to sleep; a steered one refuses.
    Worker& rider = Dwarf(CellPos{4, 8});
    rider.SetStateRaw(AI::kStateTimedIdle);
    rider.SetMoveModeRaw(5);
    EXPECT_TRUE(rider.CommandSleep(true));
    // The wish and the activity are separate: the rider counts as sleeping while its activity
    // stays none, so the ride is not broken off.
    EXPECT_TRUE(rider.IsSleeping());
    EXPECT_EQ(rider.GetActivity(), AI::kActivityNone);
}

TEST_F(WorkerJobRoadTest, AWalkOrderWhoseSearchFoundNoWayWalksBreaksAndEnds)
{
    Worker& dwarf = Dwarf(CellPos{2, 8});
    dwarf.SetSize(30, 50);
    dwarf.SetWalkSpeed(80);
    dwarf.WalkTo(CellPos{6, 4}, nullptr);
    // The search ends with no way and no points at all.
    const std::vector<Ref<PathInstance>> requests = dwarf.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    dwarf.CancelRequests();
    // Plays the end of the search by hand with a failed result. The dwarf still goes into the
    // walking state, and it is the walk without points that breaks in the following frames and
    // ends the order.
    requests[0]->onFinishedFn(false, *requests[0]->maker);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking) << "it walks, its walk counters reset";
    int frame = 0;
    for (; frame < 100 && dwarf.GetActivity() == Worker::kActivityWalkTo; ++frame)
        Frame(dwarf);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone) << "the empty walk breaks and ends the order";
    // The order must end within 20 frames of 0.05 s, or one second; the limit of 100 in the loop
    // is there to stop a dwarf that never gives up.
    EXPECT_LT(frame, 20);
}

// The dwarf's fishing: the cast at the shore, the bite, the catch into the load or onto the
// ground, the rarer catch by skill, fishing again until the load is full or the water is empty,
// and the failures.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A fish of the test pond.
class FishingTestFish : public Battle
{
public:
    // The fish is placed in its cell straight away, because the fake services find fish by their
    // occupied cell.
    FishingTestFish(World* world, int32_t x, int32_t y) : Battle(String("test_fish"), world) { SetCell(x, y); }
    bool hooked = false;
    vec2f hookedAt{0.0f, 0.0f};
    // The values of -1 mean that no landing was asked for; the moveFish service overwrites this
    // and moveTime, and the fish itself stays in its cell.
    vec2f movedTo{-1.0f, -1.0f};
    float moveTime = -1.0f;
};

// What the fake creature services see and answer.
struct FishingTestPond
{
    // The fish are owned here, while the services hand out raw pointers to them. A dwarf may hold
    // such a pointer as its hooked fish, so the tests clear the dwarves before this list.
    std::vector<std::unique_ptr<FishingTestFish>> fish;
    bool inView = false;
    int calls = 0;
    bool hookRefused = false;
    int32_t dropResource = -1;
    std::vector<std::string> createdKinds;
    std::vector<CellPos> createdCells;
    bool deepAsked = false;
};
// The service lambdas capture nothing and reach the current fixture's pond through this pointer.
// They use it without a null check, so no service may be called outside the span from SetUp to
// TearDown.
FishingTestPond* s_fishingPond = nullptr;

// Returns the first match in the order the fish were added, not the nearest one. With fish added
// at column 7 and then at 8, the one at 7 is found first. Dead and hooked fish are passed over, so
// null means the pond has nothing left to catch.
FishingTestFish* LiveFishingTestFishIn(const BlockWaterPond& pond)
{
    for (auto& fish : s_fishingPond->fish)
        if (!fish->IsDead() && !fish->hooked &&
            pond.Contains(CellPos{fish->GetOccupiedCell().x, fish->GetOccupiedCell().y}))
            return fish.get();
    return nullptr;
}

class WorkerFishingTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: the skill file is written before the definitions are loaded, and the
    // resources and blocks are loaded before MakeWorld looks up the rock and before the fish
    // resource index is resolved.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        dir.Write(Skills::kFile, R"(<skills><skill name="fisher" title="Fisher" properties="fisher=1"/></skills>)");
        Skills::LoadDefinitions();
        Resources(R"(<resource name="stone"/><resource name="fish"/><resource name="rod" properties="fish_tackle"/>)");
        Blocks(R"(<block name="rock" resource="stone" extract="3" properties="stone"/>)");
        LoadResourcesAndBlocks();
        MakeWorld(12);
        // A fixed seed makes the random choices repeat from run to run. The tests still check the
        // bite time as a range, not as an exact value.
        Random::Seed(11);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        // With a step of 5, a skill of 10 is two steps and a skill of 4 is less than one; the
        // ground drop cases are built on these numbers.
        Config::Instance()->fisherskillstep = 5;
        manager = AIManager::Instance();
        // 0 makes the screen test answer that things are off screen, so a caught fish is gone at
        // once. The landing test sets 1, and TearDown puts back -1.
        Worker::SetScreenTestOverride(0);
        s_fishingPond = &pond;
        pond.dropResource = world.FindResourceIndex(HashString("fish"));
        // This is a copy, taken before the shared table is overwritten through the reference
        // below; TearDown assigns it back.
        savedServices = Worker::GetTaskServices();
        Worker::TaskServices& services = Worker::GetTaskServices();
        services = Worker::TaskServices();
        services.findFishInPond = [](const BlockWaterPond& p) -> AI* { return LiveFishingTestFishIn(p); };
        // The fish is set into the called cell at once instead of swimming there, so
        // findFishAtCell can find it without time passing. The call is counted even if no fish is
        // left.
        services.callNearestFish = [](const BlockWaterPond& p, const CellPos& cell) {
            ++s_fishingPond->calls;
            if (FishingTestFish* fish = LiveFishingTestFishIn(p))
                fish->SetCell(cell.x, cell.y);
        };
        // Unlike the pond search, this one does not pass over hooked fish; being alive and in the
        // cell is enough.
        services.findFishAtCell = [](const CellPos& cell) -> AI* {
            for (auto& fish : s_fishingPond->fish)
                if (!fish->IsDead() && fish->GetOccupiedCell() == vec2i(cell.x, cell.y))
                    return fish.get();
            return nullptr;
        };
        // A refusal leaves the fish unhooked and available, which is how a test keeps the dwarf
        // waiting without a bite.
        services.hookFish = [](AI& creature, const vec2f& point) {
            auto* fish = dynamic_cast<FishingTestFish*>(&creature);
            if (!fish || s_fishingPond->hookRefused)
                return false;
            fish->hooked = true;
            fish->hookedAt = point;
            return true;
        };
        services.moveFish = [](AI& creature, const vec2f& point, float seconds) {
            auto* fish = dynamic_cast<FishingTestFish*>(&creature);
            fish->movedTo = point;
            fish->moveTime = seconds;
        };
        // One catch yields exactly one fish resource, so counting that resource in the load or on
        // the ground counts the catches.
        services.collectFishDrops = [](AI&, std::vector<int32_t>& out) { out.push_back(s_fishingPond->dropResource); };
        // Each depth offers a single kind, so the kind created later tells which table was asked
        // for, whatever the random pick.
        services.collectCatchKinds = [](bool deep, std::vector<String>& out) {
            s_fishingPond->deepAsked = deep;
            out.push_back(String(deep ? "deep_eel" : "pike"));
        };
        // The request is recorded but no creature is made; the null answer keeps the rarer catch
        // out of the pond and the world.
        services.createCreature = [](const String& kind, const CellPos& cell) -> AI* {
            s_fishingPond->createdKinds.emplace_back(kind.c_str());
            s_fishingPond->createdCells.push_back(cell);
            return nullptr;
        };
        // The exact comparison also pins the share the caller passes: for a share other than 0.7
        // the answer is false even when inView is set.
        services.isInAnyView = [](const AI&, float share) { return share == 0.7f && s_fishingPond->inView; };
    }
    void TearDown() override
    {
        // The dwarves go first, since one may still point to a hooked fish or to the manager's
        // jobs, both of which are released further down.
        dwarves.clear();
        pond.fish.clear();
        s_fishingPond = nullptr;
        Worker::GetTaskServices() = savedServices;
        Worker::SetScreenTestOverride(-1);
        AIManager::ReleaseInstance();
        StoreAchievements::Shutdown();
        Store::Shutdown();
        Config::ReleaseInstance();
        RemoveGlobalEventListeners(this);
        WorldDataTest::TearDown();
    }
    // Rows of rock from `floor` down, with a pond in columns 6 to 8 of the floor row (rock
    // below it).
    void MakeWorld(int32_t floor)
    {
        // Three rows are created from the floor down, and the first two of them are filled below:
        // for a floor of 12 the world has rows 0 to 14, with rock in rows 12 and 13.
        world.Create(12, floor + 3);
        const auto rock = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
        for (int32_t x = 0; x < 12; ++x)
        {
            world.GetCell(CellPos{x, floor})->front = x >= 6 && x <= 8 ? int16_t(-1) : rock;
            world.GetCell(CellPos{x, floor + 1})->front = rock;
        }
        // A level of 5 is a full cell, as a level of 1 is one fifth. The three neighbouring cells
        // form one water body, which the dwarf later reports as a pond of 3 cells.
        for (int32_t x = 6; x <= 8; ++x)
            Water::SetCellWater(world, CellPos{x, floor}, 5);
        // AddFish, Dwarf and Arrive place things by this row, so MakeWorld must run before them.
        row = floor;
    }
    FishingTestFish& AddFish(int32_t x)
    {
        // The list holds pointers, so the returned reference stays valid when more fish are added
        // and the vector grows.
        pond.fish.push_back(std::make_unique<FishingTestFish>(&world, x, row));
        return *pond.fish.back();
    }
    Worker& Dwarf(int32_t x, float fisher)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        // The dwarf stands one row above the floor row: on rock at column 5, over the water at
        // columns 6 to 8.
        dwarf.SetCell(x, row - 1);
        dwarf.SetIdentity(new BaseIdentifierItem(1000 + dwarves.size()));
        // Ten is more than the four catches of the longest test, so the load does not end the
        // fishing unless a test lowers it.
        dwarf.SetBaseCapacity(10);
        dwarf.GetAnimations().resize(static_cast<size_t>(Worker::kAnimationSlots));
        for (auto& slot : dwarf.GetAnimations())
            slot = Ref<IAnimation>(new FakeAnimation());
        // A value of 0 leaves the dwarf without the skill entry at all, which is the unskilled
        // case.
        if (fisher > 0.0f)
        {
            EXPECT_TRUE(dwarf.GetSkills().AddOrImproveByName("fisher", fisher));
        }
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    // The dwarf takes a fishing job at the water cell of the column and stands at the shore.
    CharTask* Arrive(Worker& dwarf, int32_t column)
    {
        Ref<CharTask> listed(new CharTask(column, row, CharTask::kFishing));
        CharTask* job = manager->ListTask(listed);
        Ref<AIManager::Candidate> offer(new AIManager::Candidate());
        offer->worker = &dwarf;
        offer->task = Ref<CharTask>(job);
        offer->goal = job->GetCell();
        EXPECT_TRUE(dwarf.TakeTask(*offer));
        PathMan* planner = dwarf.GetPathPlanner();
        // The path requests are marked as finished and found with a length of 1, so UpdateJobStart
        // can start the job without a path search having run.
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = 1;
            planner->At(i)->container->length = 1;
        }
        dwarf.UpdateJobStart();
        EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityFish);
        const vec2i here = dwarf.GetOccupiedCell();
        // The walk is skipped: the path is the dwarf's own cell with the water cell as goal, and
        // the state is then forced to arrived, from which the next DispatchActivity casts.
        dwarf.SetPath(std::vector<vec2i>{here}, vec2i(column, row), AI::kArriveBesideGoal, true);
        dwarf.SetStateRaw(AI::kStateArrived);
        return job;
    }
    // The pointer is compared but never dereferenced, so a test may still ask about a job after it
    // has been removed.
    bool IsListed(const CharTask* job) const
    {
        for (const Ref<CharTask>& task : manager->GetTasks())
            if (task.Get() == job)
                return true;
        return false;
    }
    size_t FishOnTheGround() const
    {
        size_t count = 0;
        for (const Ref<DynamicEntity>& item : world.GetDroppedEntities())
            if (item && item->GetResource() == pond.dropResource)
                ++count;
        return count;
    }
    size_t FishInTheLoad(Worker& dwarf) const
    {
        return static_cast<size_t>(std::count(dwarf.GetCarried().begin(), dwarf.GetCarried().end(), pond.dropResource));
    }
    // One catch: cast, wait out the bite, hook and land.
    void Catch(Worker& dwarf)
    {
        // A failed ASSERT leaves this helper but not the calling test, which runs on with the
        // failure recorded. The dwarf must have arrived, so a repeated call relies on the previous
        // catch having led back to that state.
        ASSERT_EQ(dwarf.GetState(), AI::kStateArrived);
        dwarf.DispatchActivity(0.1f);
        ASSERT_EQ(dwarf.GetState(), Worker::kStateFishing);
        // The bite time is 10 to 15 s, so 16 s passes it whatever was drawn.
        dwarf.DispatchActivity(16.0f);
        ASSERT_NE(dwarf.GetHookedFish(), nullptr);
        dwarf.DispatchActivity(0.1f);
    }

    // The running game's answers, put back after each test.
    Worker::TaskServices savedServices;
    AIManager* manager = nullptr;
    FishingTestPond pond;
    int32_t row = 0;
    // Declared after the pond, the dwarves are also destroyed before its fish.
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerFishingTest, TheDwarfCastsHooksLandsAndFishesAgainUntilTheWaterIsEmpty)
{
    FishingTestFish& first = AddFish(7);
    FishingTestFish& second = AddFish(8);
    Worker& dwarf = Dwarf(5, 0.0f);
    CharTask* job = Arrive(dwarf, 6);
    EXPECT_EQ(dwarf.GetGroundDropCount(), 0);

    dwarf.DispatchActivity(0.1f);
    ASSERT_EQ(dwarf.GetState(), Worker::kStateFishing);
    EXPECT_EQ(dwarf.GetAnimationIndex(), Worker::kAnimationFishing);
    EXPECT_GE(dwarf.GetWorkTime(), 10.0f);
    EXPECT_LE(dwarf.GetWorkTime(), 15.0f);
    EXPECT_EQ(dwarf.GetFacing(), 1);
    ASSERT_NE(dwarf.GetPond(), nullptr);
    EXPECT_EQ(dwarf.GetPond()->GetCells().size(), 3u);

    // 9.9 s is short of the shortest bite time of 10 s; the 6 s that follow make 15.9 s, past the
    // longest of 15 s.
    dwarf.DispatchActivity(9.9f);
    EXPECT_EQ(dwarf.GetHookedFish(), nullptr) << "no bite before the bite time";
    dwarf.DispatchActivity(6.0f);
    ASSERT_EQ(dwarf.GetHookedFish(), &first) << "out of every view the pond's first fish bites";
    EXPECT_EQ(dwarf.GetAnimationIndex(), Worker::kAnimationReelIn);
    EXPECT_EQ(pond.calls, 0);

    dwarf.DispatchActivity(0.1f);
    EXPECT_EQ(FishInTheLoad(dwarf), 1u) << "a fisher without skill takes every catch into the load";
    EXPECT_TRUE(first.IsDead()) << "off screen the fish is gone at once";
    EXPECT_EQ(dwarf.GetHookedFish(), nullptr);
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityFish);
    EXPECT_EQ(dwarf.GetState(), AI::kStateArrived) << "it fishes again";
    EXPECT_TRUE(IsListed(job));

    Catch(dwarf);
    EXPECT_TRUE(second.IsDead());
    EXPECT_EQ(FishInTheLoad(dwarf), 2u);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone) << "the water is empty";
    EXPECT_FALSE(IsListed(job));
}

TEST_F(WorkerFishingTest, AFullLoadEndsTheFishing)
{
    AddFish(7);
    AddFish(8);
    Worker& dwarf = Dwarf(5, 0.0f);
    // This replaces the capacity of 10 set by Dwarf. One catch fills the load while a second fish
    // is still in the water, so the job can't have ended for lack of fish.
    dwarf.SetBaseCapacity(1);
    CharTask* job = Arrive(dwarf, 6);
    Catch(dwarf);
    EXPECT_EQ(FishInTheLoad(dwarf), 1u);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_FALSE(IsListed(job));
}

TEST_F(WorkerFishingTest, ASkilledFisherDropsItsFirstCatchesOnTheGround)
{
    struct Case
    {
        const char* what;
        float fisher;
        int32_t groundDrops;
    } cases[] = {
        {"no skill: every catch into the load", 0.0f, 0},
        {"a value of 2 steps: the first three on the ground", 10.0f, 3},
        {"a value below one step: the first one", 4.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        pond.fish.clear();
        MakeWorld(12);
        // Four fish for four catches, in columns 6, 7, 8 and 6 again.
        for (int i = 0; i < 4; ++i)
            AddFish(6 + i % 3);
        // The count is taken as a difference, so fish dropped in an earlier case can't be mistaken
        // for this one's.
        const size_t before = FishOnTheGround();
        Worker& dwarf = Dwarf(5, c.fisher);
        Arrive(dwarf, 6);
        EXPECT_EQ(dwarf.GetGroundDropCount(), c.groundDrops);
        for (int i = 0; i < 4; ++i)
            Catch(dwarf);
        EXPECT_EQ(FishOnTheGround() - before, static_cast<size_t>(c.groundDrops));
        EXPECT_EQ(FishInTheLoad(dwarf), static_cast<size_t>(4 - c.groundDrops));
    }
}

TEST_F(WorkerFishingTest, TheDwarfFacesTheWaterBeforeCasting)
{
    struct Case
    {
        const char* what;
        int32_t dwarf;
        int32_t water;
        int32_t facing;
    } cases[] = {
        {"water to the right", 5, 6, 1},
        {"water to the left", 9, 8, -1},
        {"over the water's left end, looking away: it turns", 6, 6, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        pond.fish.clear();
        AddFish(7);
        Worker& dwarf = Dwarf(c.dwarf, 0.0f);
        Arrive(dwarf, c.water);
        dwarf.DispatchActivity(0.1f);
        EXPECT_EQ(dwarf.GetState(), Worker::kStateFishing);
        EXPECT_EQ(dwarf.GetFacing(), c.facing);
        // The qualified call asks the base class for its own answer, so the dwarf and its AI part
        // must agree on the facing.
        EXPECT_EQ(dwarf.AI::GetFacing(), c.facing);
    }
}

TEST_F(WorkerFishingTest, InSightTheFishSwimsToTheHookAndLandsBehindTheDwarf)
{
    FishingTestFish& fish = AddFish(8);
    pond.inView = true;
    // The two switches are separate: inView answers whether the fish is seen and decides if it is
    // called to the hook, while this one decides if the landing is shown.
    Worker::SetScreenTestOverride(1);
    Worker& dwarf = Dwarf(5, 0.0f);
    Arrive(dwarf, 6);
    dwarf.DispatchActivity(0.1f);
    dwarf.DispatchActivity(16.0f);
    EXPECT_EQ(pond.calls, 1) << "the nearest fish is called to the job's cell";
    ASSERT_EQ(dwarf.GetHookedFish(), &fish);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);

    dwarf.DispatchActivity(0.1f);
    EXPECT_FALSE(fish.IsDead()) << "on screen the fish is shown landing";
    const vec2f& at = dwarf.GetExactPosition();
    // The dwarf faces right, so behind it is to the left, by 0.35 of its width and rounded to a
    // whole number. At x = 100 with a width of 40 that would be 100 - 14 = 86.
    EXPECT_FLOAT_EQ(fish.movedTo.x, std::round(at.x - static_cast<float>(dwarf.GetWidth()) * 0.35f));
    EXPECT_FLOAT_EQ(fish.movedTo.y, std::round(at.y));
    EXPECT_FLOAT_EQ(fish.moveTime, 0.3f);
}

TEST_F(WorkerFishingTest, TheRarerCatchComesFromTheTableOfTheWatersDepth)
{
    struct Case
    {
        const char* what;
        int32_t floor;
        int32_t horizon;
        bool deep;
        const char* kind;
    } cases[] = {
        {"a pond near the surface", 12, 10, false, "pike"},
        {"a pond more than four rows down", 16, 10, true, "deep_eel"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        pond.fish.clear();
        // The list of kinds is compared as a whole below, so entries of the previous case would
        // fail this one.
        pond.createdKinds.clear();
        pond.createdCells.clear();
        MakeWorld(c.floor);
        // The depth is the floor row less the horizon row: 12 - 10 = 2 is shallow, 16 - 10 = 6 is
        // more than four and deep.
        world.SetHorizonRow(c.horizon);
        AddFish(7);
        Worker& dwarf = Dwarf(5, 100.0f);
        Arrive(dwarf, 6);
        Catch(dwarf);
        EXPECT_EQ(pond.deepAsked, c.deep);
        ASSERT_EQ(pond.createdKinds, (std::vector<std::string>{c.kind})) << "a fisher of 100 always pulls one out";
        EXPECT_EQ(pond.createdCells[0].y, c.floor);
        EXPECT_GE(pond.createdCells[0].x, 6);
        EXPECT_LE(pond.createdCells[0].x, 8);
    }
}

TEST_F(WorkerFishingTest, FishingEndsWithoutWaterFishOrBite)
{
    // No fish in the pond: the job is removed.
    Worker& dwarf = Dwarf(5, 0.0f);
    CharTask* job = Arrive(dwarf, 6);
    dwarf.DispatchActivity(0.1f);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_FALSE(IsListed(job));

    // Water of one fifth left at the job's cell: the dwarf idles.
    dwarves.clear();
    // With a fish present, the low water is the one reason left for the dwarf to stop.
    AddFish(7);
    Worker& dry = Dwarf(5, 0.0f);
    Arrive(dry, 6);
    // The water drops after the job has been taken, so it is the cast that must notice it.
    Water::SetCellWater(world, CellPos{6, row}, 1);
    dry.DispatchActivity(0.1f);
    EXPECT_EQ(dry.GetActivity(), AI::kActivityNone);
    EXPECT_NE(dry.GetState(), Worker::kStateFishing);

    // No bite for 10 s after the bite time: the job is removed.
    dwarves.clear();
    Water::SetCellWater(world, CellPos{6, row}, 5);
    pond.hookRefused = true;
    Worker& waiting = Dwarf(5, 0.0f);
    CharTask* waited = Arrive(waiting, 6);
    waiting.DispatchActivity(0.1f);
    // At most 6 s have passed since the earliest bite time, within the 10 s of waiting. The next
    // 11 s make 27 s, which is at least 12 s after the latest one.
    waiting.DispatchActivity(16.0f);
    EXPECT_EQ(waiting.GetState(), Worker::kStateFishing) << "it keeps waiting";
    waiting.DispatchActivity(11.0f);
    EXPECT_EQ(waiting.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(waiting.GetState(), AI::kStateStanding);
    EXPECT_FALSE(IsListed(waited));
}

TEST_F(WorkerFishingTest, AnInterruptedFishingLetsTheFishAndTheWaterGo)
{
    AddFish(7);
    Worker& dwarf = Dwarf(5, 0.0f);
    Arrive(dwarf, 6);
    dwarf.DispatchActivity(0.1f);
    dwarf.DispatchActivity(16.0f);
    ASSERT_NE(dwarf.GetHookedFish(), nullptr);
    // The state is changed from outside and the task is then run directly: finding itself out of
    // the fishing state, it must release both the fish and the pond.
    dwarf.SetStateRaw(AI::kStateStanding);
    dwarf.DoFishingTask(0.1f);
    EXPECT_EQ(dwarf.GetHookedFish(), nullptr);
    EXPECT_EQ(dwarf.GetPond(), nullptr);
}

namespace
{
TEST_F(WorkerFishingTest, AWaterBodyWithAFisherTakesNoSecondFishingJob)
{
    AddFish(7);
    Worker& fisher = Dwarf(5, 0.0f);
    Arrive(fisher, 6);
    fisher.DispatchActivity(0.1f);
    ASSERT_EQ(fisher.GetState(), Worker::kStateFishing);
    Worker& other = Dwarf(4, 0.0f);
    // The job is at column 8 and the fisher's at column 6, so the refusal must come from the
    // shared water body, not from a shared cell.
    Ref<CharTask> listed(new CharTask(8, row, CharTask::kFishing));
    CharTask* job = manager->ListTask(listed);
    EXPECT_FALSE(other.AcceptsJob(job)) << "another dwarf";
    EXPECT_FALSE(fisher.AcceptsJob(job)) << "the fisher itself";

    // Once the fisher has stopped the water is free again.
    fisher.AbortTask();
    EXPECT_TRUE(other.AcceptsJob(job));
}

TEST_F(WorkerFishingTest, AnAbortedFishingLetsTheHookedFishGo)
{
    for (bool reeling : {true, false})
    {
        SCOPED_TRACE(reeling ? "reeling in (state 35)" : "knocked out of the fishing state");
        dwarves.clear();
        pond.fish.clear();
        FishingTestFish& fish = AddFish(7);
        Worker& dwarf = Dwarf(5, 0.0f);
        Arrive(dwarf, 6);
        dwarf.DispatchActivity(0.1f);
        dwarf.DispatchActivity(16.0f);
        ASSERT_EQ(dwarf.GetHookedFish(), &fish);
        // The fish is given a state other than standing, so that the change to standing on release
        // can be seen.
        fish.SetStateRaw(AI::kStateWalking);
        // Here the dwarf is no longer in a fishing state when the abort comes, yet the fish must
        // still be released.
        if (!reeling)
            dwarf.SetStateRaw(AI::kStateFalling);
        dwarf.AbortTask();
        if (reeling)
            EXPECT_EQ(dwarf.GetHookedFish(), nullptr) << "the dwarf lets go of the fish";
        else
            EXPECT_EQ(fish.GetState(), AI::kStateStanding) << "the fish swims free again";
    }
}
} // namespace

// The job manager's frame and its queries: the zero-weight notice, the cadences of the upkeep and
// the assignment pass, the upkeep's rules per job kind, the pond finder, and the counts and
// finds over dwarves and jobs.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/creatures/Animal.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

namespace
{
// Filled by RecordNotice, which is installed as a plain function and so has no fixture to write
// to. SetUp empties it, so the counts in a test start from zero.
std::vector<int32_t> g_notices;
void RecordNotice(int32_t kind, const CellPos& cell)
{
    (void)cell;
    g_notices.push_back(kind);
}

// Lays out a 16 by 12 grid with rock in rows 9 to 11 and nothing in front above it, so row 8 is
// where dwarves stand and row 9 is the first that can be dug. The job manager is a shared
// instance, fetched in SetUp and released in TearDown; the fixture owns the dwarves and the
// manager only lists them.
class AIManagerUpdateTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Stone builds rock and torch builds lamp, while plank names no block. The tests on build
        // jobs and on block properties rest on these pairs.
        Resources(
            R"(<resource name="stone" build="rock"/><resource name="plank"/><resource name="torch" build="lamp"/>)");
        Blocks(R"(<block name="rock"/><block name="lamp" properties="light"/><block name="pool" properties="water"/>)");
        LoadResourcesAndBlocks();
        world.Create(16, 12);
        rock = world.FindBlockTypeIndex(HashString("rock"));
        lamp = world.FindBlockTypeIndex(HashString("lamp"));
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x)
            {
                // Clears whatever flags the new grid has, so that a lock or an order mark seen
                // later was put there by the test or by the manager.
                world.GetCell(CellPos{x, y})->flags = 0;
                world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(y >= 9 ? rock : -1);
            }
        // The 30 seconds come back in the tests as the hold time a job gets when its hold or its
        // wait starts anew.
        Config::Instance()->invalidtasklifetime = 30.0f;
        Config::Instance()->maxinseqdigcount = 8;
        Config::Instance()->givemetaskdistance = 40;
        manager = AIManager::Instance();
        manager->GetPresets().GetCurrent().weights = {1, 1, 1, 1, 1, 1, 1, 1, 0};
        g_notices.clear();
        AIManager::SetNoticeHook(&RecordNotice);
        // A fixed seed keeps random draws the same from run to run.
        Random::Seed(11);
    }
    // The order matters: the dwarves were built on the world and entered in the manager's list, so
    // they are destroyed while both still exist. The hook goes first, so nothing done during the
    // teardown is recorded.
    void TearDown() override
    {
        AIManager::SetNoticeHook(nullptr);
        dwarves.clear();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    // Makes a dwarf, puts it in a cell and enters it in the manager's list. The reference stays
    // valid when more dwarves are added, because the vector moves only the owning pointers and not
    // the dwarves.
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
    // Builds a front-layer job and hands it to the manager. The local reference ends with the
    // call, so the returned pointer is good only while the manager's list, or another holder,
    // keeps the job: after an upkeep that may remove it, ask Listed before reading its fields.
    CharTask* Job(CellPos cell, uint32_t type, int32_t resource = -1)
    {
        Ref<CharTask> job(new CharTask(cell.x, cell.y, type));
        job->placeResource = resource;
        // A dig job names the block it expects to find. Rock is the default here; a test that digs
        // something else has to overwrite it, or the job no longer matches its cell.
        job->removeBlock = type == CharTask::kDig ? rock : -1;
        job->layer = CharTask::kLayerFront;
        // Comes after the type is set and before the manager sees the job, so the job is already
        // sorted into its category when it is listed.
        job->UpdateCategory();
        manager->AddTaskUnlessPresent(job);
        return job.Get();
    }
    // Compares addresses and never reads through the pointer it is given, so it can be asked about
    // a job the upkeep has just removed.
    bool Listed(const CharTask* job) const
    {
        for (const Ref<CharTask>& t : manager->GetTasks())
            if (t.Get() == job)
                return true;
        return false;
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }

    int32_t rock = -1;
    int32_t lamp = -1;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(AIManagerUpdateTest, AZeroWeightIsNoticedOnceEverySixtySeconds)
{
    manager->Update(0.1f);
    EXPECT_TRUE(g_notices.empty()) << "every weight positive";
    manager->GetPresets().GetCurrent().weights[3] = 0.0f;
    // The first update set the 60 s; the notice comes when they have run out.
    for (int i = 0; i < 590; ++i)
        manager->Update(0.1f);
    EXPECT_TRUE(g_notices.empty());
    // Only 10 steps are needed to reach 60 s; the other 5 leave room for the rounding that builds
    // up when 0.1 is added hundreds of times.
    for (int i = 0; i < 15; ++i)
        manager->Update(0.1f);
    EXPECT_EQ(g_notices, (std::vector<int32_t>{AIManager::kZeroWeightNotice}));
    for (int i = 0; i < 600; ++i)
        manager->Update(0.1f);
    EXPECT_EQ(g_notices.size(), 2u);
}

// Both timers are followed through one update without assignment and one with it. The extinguish
// job shows whether the upkeep ran and the dwarf's assignment shows whether the pass ran.
TEST_F(AIManagerUpdateTest, TheUpkeepRunsOnceASecondAndThePassEveryFifteenHundredths)
{
    Worker& dwarf = Dwarf(CellPos{3, 8});
    CharTask* fire = Job(CellPos{5, 8}, CharTask::kExtinguish);
    // 0.2 s is already longer than the assignment interval of 0.15 s, so the missing pass is due
    // to the kind of update and not to a timer still running. The time is counted all the same,
    // which is why the next 0.1 s is enough.
    manager->UpdateWithoutAssignment(0.2f);
    EXPECT_TRUE(Listed(fire)) << "no upkeep without assignment";
    EXPECT_EQ(dwarf.GetAssignment(), nullptr) << "and no pass";
    // Assignment is left out for that one call only; the manager is not left switched off.
    EXPECT_TRUE(manager->IsAssignmentEnabled());
    // The upkeep runs before the pass: it removes the extinguish job (nothing burns).
    Job(CellPos{4, 9}, CharTask::kDig);
    manager->Update(0.1f);
    EXPECT_FALSE(Listed(fire));
    EXPECT_NE(dwarf.GetAssignment(), nullptr) << "the assignment timer ran out over both updates";
    // A timer that has run out is set to its full interval, with the overshoot dropped: 0.3 s have
    // gone by, yet a whole interval lies ahead again.
    EXPECT_FLOAT_EQ(manager->GetAssignmentTimer(), AIManager::kAssignmentInterval);
    EXPECT_FLOAT_EQ(manager->GetStorageTimer(), AIManager::kUpkeepInterval);
}

// Each upkeep call takes one second off a held job and lets it go when it finds the time already
// used up. From 1.5 the first call leaves 0.5, the second leaves the job listed with nothing left,
// and the third removes it, or restarts the hold if the job has a keep marker and an active job in
// its group.
TEST_F(AIManagerUpdateTest, HeldJobsAreMarkedAndLeaveAfterTheirHoldTimeUnlessTheirGroupLives)
{
    // With stone in stock the job at column 7 can start and so stays active. The two held jobs do
    // not become active again just because their material is there.
    VoduvResource::Get(Res("stone"))->SetStockCount(5);
    // Column 5 stays empty, so this job does not touch the group formed by columns 6 and 7.
    CharTask* alone = Job(CellPos{4, 8}, CharTask::kBuild, Res("stone"));
    CharTask* kept = Job(CellPos{6, 8}, CharTask::kBuild, Res("stone"));
    // An active job beside it keeps its group alive.
    Job(CellPos{7, 8}, CharTask::kBuild, Res("stone"));
    for (CharTask* job : {alone, kept})
    {
        job->SetActive(false);
        job->holdTime = 1.5f;
    }
    alone->keepMarker = 0;
    kept->keepMarker = 1;
    // The mark is set beforehand so that the check below sees the upkeep take it away, not merely
    // fail to set it.
    world.SetCellFlags(6, 8, CellFlags::kOrdered);
    manager->UpkeepTasks();
    EXPECT_FLOAT_EQ(alone->holdTime, 0.5f);
    EXPECT_TRUE(world.TestCellFlags(4, 8, CellFlags::kOrdered)) << "the hold mark";
    EXPECT_FALSE(world.TestCellFlags(6, 8, CellFlags::kOrdered)) << "a kept marker shows no hold mark";
    manager->UpkeepTasks();
    EXPECT_TRUE(Listed(alone));
    manager->UpkeepTasks();
    EXPECT_FALSE(Listed(alone)) << "its hold time ran out";
    ASSERT_TRUE(Listed(kept));
    EXPECT_EQ(kept->keepMarker, 1);
    // Exactly 30, so the call that restarts the hold does not also take its second off.
    EXPECT_FLOAT_EQ(kept->holdTime, 30.0f) << "the hold starts again";
}

TEST_F(AIManagerUpdateTest, AHeldJobWhoseGroupIsAllHeldLeavesDespiteItsMarker)
{
    // Three held jobs in a row: one group, let go once for all three.
    std::vector<CharTask*> row;
    for (int32_t x = 4; x <= 6; ++x)
    {
        row.push_back(Job(CellPos{x, 8}, CharTask::kBuild, Res("stone")));
        row.back()->SetActive(false);
        // With no hold time left, the first upkeep call has to decide. The keep marker alone does
        // not save a job: it needs an active one in its group, and here the whole row is held.
        row.back()->holdTime = 0.0f;
        row.back()->keepMarker = 1;
    }
    manager->UpkeepTasks();
    EXPECT_TRUE(manager->GetTasks().empty());
}

// One upkeep call over one job of each sort. Some jobs leave the list when their reason is gone,
// while dig and build jobs stay listed and are only put on hold.
TEST_F(AIManagerUpdateTest, TheUpkeepRulesPerJobKind)
{
    world.GetCell(CellPos{2, 8})->front = static_cast<int16_t>(lamp);
    Water::SetCellWater(world, CellPos{12, 8}, 5);
    CharTask* lit = Job(CellPos{2, 8}, CharTask::kBurnLight);
    CharTask* dark = Job(CellPos{3, 8}, CharTask::kBurnLight);
    CharTask* dryFishing = Job(CellPos{5, 8}, CharTask::kFishing);
    CharTask* wetFishing = Job(CellPos{12, 8}, CharTask::kFishing);
    CharTask* dig = Job(CellPos{7, 9}, CharTask::kDig);
    // Row 8 has no front block, but the job still expects rock there, which is how a cell that has
    // been dug out already looks to the upkeep.
    CharTask* dug = Job(CellPos{8, 8}, CharTask::kDig);
    CharTask* unbuildable = Job(CellPos{10, 8}, CharTask::kBuild, Res("plank"));
    manager->UpkeepTasks();
    EXPECT_TRUE(Listed(lit));
    EXPECT_FALSE(Listed(dark)) << "no light block at the cell";
    EXPECT_TRUE(Listed(dryFishing)) << "a pond without cells keeps its job";
    EXPECT_FALSE(Listed(wetFishing)) << "a pond without fish";
    EXPECT_EQ(dig->active, 1);
    EXPECT_EQ(dug->active, 0) << "its block is gone: on hold";
    EXPECT_EQ(unbuildable->active, 0) << "no plank anywhere: on hold";
}

// A fishing job in a pond with cells lasts while a fish stands on one of them.
namespace
{
// Static because the hook below is a lambda without captures and cannot reach a local. The
// starting value lies outside the grid, so no pond contains it until a row of the test sets it.
CellPos s_fishCell{-1, -1};
} // namespace

TEST_F(AIManagerUpdateTest, AFishingJobLastsWhileItsPondHoldsAFish)
{
    Water::SetCellWater(world, CellPos{12, 8}, 5);
    // Stands in for the search for fish: the pond counts as holding one exactly when the chosen
    // cell is among its cells.
    AIManager::SetPondFishHook([](const BlockWaterPond& pond) { return pond.Contains(s_fishCell); });
    const struct
    {
        CellPos fish;
        bool kept;
        const char* what;
    } rows[] = {{{12, 8}, true, "a fish in the pond"}, {{5, 8}, false, "the only fish on dry ground"}};
    for (const auto& row : rows)
    {
        s_fishCell = row.fish;
        CharTask* fishing = Job(CellPos{12, 8}, CharTask::kFishing);
        manager->UpkeepTasks();
        EXPECT_EQ(Listed(fishing), row.kept) << row.what;
        // A job that was kept must go before the next row, which puts a new fishing job on the
        // same cell.
        if (Listed(fishing))
            manager->RemoveTask(fishing);
    }
    // The hook is static and TearDown does not reset it, so it would otherwise still answer in
    // later tests.
    AIManager::SetPondFishHook(nullptr);
}

// A dig job is held by the world's readiness of its cell, with the code as its reason: a locked
// cell or a block that cannot break is no job; an entity on the cell blocks it.
TEST_F(AIManagerUpdateTest, ADigJobIsHeldWithTheReasonTheWorldGives)
{
    Blocks(R"(<block name="rock"/><block name="bedrock" properties="no_break"/>)");
    LoadResourcesAndBlocks();
    dir.Write("data/items.xml", R"(<items><item name="crate" properties="stayon"/></items>)");
    world.LoadItems(String("data/items.xml"));
    world.GetCell(CellPos{4, 9})->flags |= CellFlags::kFrontLocked;
    // The cell and the job's expected block are both changed to bedrock. If only the cell were,
    // the job would be held because the block differs, and the test would not show that an
    // unbreakable block holds it.
    world.GetCell(CellPos{5, 9})->front = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("bedrock")));
    ASSERT_TRUE(world.CreateItemEntity(world.FindItem(HashString("crate")), CellPos{6, 9}, nullptr, -1));
    CharTask* open = Job(CellPos{3, 9}, CharTask::kDig);
    CharTask* locked = Job(CellPos{4, 9}, CharTask::kDig);
    CharTask* bedrock = Job(CellPos{5, 9}, CharTask::kDig);
    bedrock->removeBlock = world.FindBlockTypeIndex(HashString("bedrock"));
    CharTask* covered = Job(CellPos{6, 9}, CharTask::kDig);
    manager->UpkeepTasks();
    EXPECT_EQ(open->active, 1);
    EXPECT_EQ(locked->active, 0);
    EXPECT_EQ(bedrock->active, 0);
    EXPECT_EQ(covered->active, 0);
    // Each of the three jobs is off, but they differ in what the cell shows: the covered one
    // carries its reason in the extra flags, while the locked one is held with nothing written
    // there.
    EXPECT_EQ(world.GetCellExtraFlags(6, 9), 0x4) << "reason 1, blocked";
    EXPECT_EQ(world.GetCellExtraFlags(4, 9), 0) << "reason 0 marks no reason";
}

// A build job is held while its block cannot be started there (no material to be had anywhere, or
// the placement refuses it), and waits while its material only lies about.
TEST_F(AIManagerUpdateTest, ABuildJobIsHeldUntilItCanStart)
{
    // Goes through three supplies of stone in turn: none at all puts the job on hold, one in stock
    // lets it start, and one lying on the ground lets it stay active but waiting.
    Worker& dwarf = Dwarf(CellPos{3, 8});
    CharTask* build = Job(CellPos{9, 8}, CharTask::kBuild, Res("stone"));
    build->worker = &dwarf;
    // Walking matters here, because a standing assignee loses its job by another rule; this way
    // the cleared worker below comes from the hold. The qualified call runs the AI version of
    // SetState even if Worker overrides it.
    dwarf.AI::SetState(Worker::kStateWalking);
    manager->UpkeepTasks();
    EXPECT_EQ(build->active, 0) << "no stone in stock, in hands or lying about";
    EXPECT_EQ(build->worker, nullptr);

    CharTask* stocked = Job(CellPos{10, 8}, CharTask::kBuild, Res("stone"));
    VoduvResource::Get(Res("stone"))->SetStockCount(1);
    manager->UpkeepTasks();
    EXPECT_EQ(stocked->active, 1);
    EXPECT_EQ(stocked->waitingForResource, 0);

    // Only a drop of stone: the job can start, but waits for its material to be brought.
    VoduvResource::Get(Res("stone"))->SetStockCount(0);
    // A new job for each stage: the first is already on hold and the second was judged while stone
    // was in stock, so neither would show how a fresh job takes to a lone drop.
    CharTask* waiting = Job(CellPos{11, 8}, CharTask::kBuild, Res("stone"));
    Ref<DynamicEntity> drop(new DynamicEntity(Res("stone")));
    drop->SetCell(vec2i(2, 8));
    drop->SetReady(true);
    world.AddDroppedEntity(drop.Get());
    manager->UpkeepTasks();
    EXPECT_EQ(waiting->active, 1);
    EXPECT_EQ(waiting->waitingForResource, 1);
    // The wait gets a time limit of its own, kept in the same field as the hold. The next test
    // lets such a wait run out.
    EXPECT_FLOAT_EQ(waiting->holdTime, 30.0f);
}

TEST_F(AIManagerUpdateTest, AJobWaitingForItsResourceGoesOnHoldWhenItsWaitEnds)
{
    CharTask* build = Job(CellPos{9, 8}, CharTask::kBuild, Res("plank"));
    build->waitingForResource = 1;
    // One second is what a single upkeep call takes off, so one call is enough to end the wait.
    // The waiting flag goes with it: a job is either waiting for material or on hold, not both.
    build->holdTime = 1.0f;
    manager->UpkeepTasks();
    EXPECT_EQ(build->active, 0);
    EXPECT_EQ(build->waitingForResource, 0);
}

// The job's worker is set directly, without giving the dwarf a task, so what is tested is the rule
// on the job's side. The same job is seen twice, and only the dwarf's state changes between the
// two calls.
TEST_F(AIManagerUpdateTest, AStandingAssigneeLetsItsJobGo)
{
    Worker& dwarf = Dwarf(CellPos{3, 8});
    CharTask* dig = Job(CellPos{7, 9}, CharTask::kDig);
    dig->worker = &dwarf;
    dwarf.AI::SetState(Worker::kStateWalking);
    manager->UpkeepTasks();
    EXPECT_EQ(dig->worker, &dwarf);
    dwarf.AI::SetState(AI::kStateStanding);
    manager->UpkeepTasks();
    EXPECT_EQ(dig->worker, nullptr);
}

// What decides is the time spent standing: 1 second is enough, while 0.5 is not, even with the
// 0.15 s of the update added. An idle countdown left below zero must not stop the dwarf from
// unloading.
TEST_F(AIManagerUpdateTest, ADwarfStandingStillWithALoadGoesToUnloadItWhateverItsLastIdleWait)
{
    struct Case
    {
        const char* what;
        float standing;
        float idleCountdown;
        bool unloads;
    };
    const Case cases[] = {
        {"standing a second", 1.0f, 0.0f, true},
        {"standing a second after a timed wait ran out", 1.0f, -3.0f, true},
        {"just stopped", 0.5f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(CellPos{3, 8});
        dwarf.GetCarried().push_back(Res("stone"));
        dwarf.SetStandingTime(c.standing);
        // What a timed wait leaves behind once it has ended: its countdown at or below 0.
        if (c.idleCountdown != 0.0f)
        {
            dwarf.ResetToIdle(c.idleCountdown, AI::kActivityNone, AI::kStateStanding, false);
            dwarf.UpdateIdleCountdown(0.1f);
        }
        // Makes sure the setup left the dwarf standing and without an activity; otherwise a
        // missing unload would say nothing about the standing time.
        ASSERT_EQ(dwarf.GetState(), AI::kStateStanding);
        ASSERT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        // Drops anything the setup itself recorded, so that an unload found below was started by
        // the update.
        dwarf.GetActivityHistory().clear();
        manager->Update(AIManager::kAssignmentInterval);
        const std::vector<int32_t>& started = dwarf.GetActivityHistory();
        // Searches the history instead of reading the current activity, so an unload counts even
        // if the dwarf has gone on to something else by the end of the update.
        EXPECT_EQ(std::find(started.begin(), started.end(), Worker::kActivityUnload) != started.end(), c.unloads);
        // Takes the dwarf off the manager's list so the next case runs with one dwarf only. The
        // object itself lives on in the fixture until TearDown.
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(AIManagerUpdateTest, WakingTheDwarvesBringsThePassForwardOnlyForOneOnItsWayToUnload)
{
    Worker& dwarf = Dwarf(CellPos{3, 8});
    for (const bool unloading : {false, true})
    {
        SCOPED_TRACE(unloading ? "on its way to unload" : "idle");
        // Runs a full interval so the pass takes place and its timer is set anew. Without time
        // left on it, the check after the wake-up could not tell whether the timer was brought
        // forward.
        manager->Update(AIManager::kAssignmentInterval);
        dwarf.SetActivity(unloading ? Worker::kActivityUnload : AI::kActivityNone);
        const float before = manager->GetAssignmentTimer();
        ASSERT_GT(before, 0.0f);
        manager->WakeIdleDwarves();
        // A timer at or below zero means the next update runs the pass at once. For the idle dwarf
        // the timer keeps running as before.
        EXPECT_EQ(manager->GetAssignmentTimer() <= 0.0f, unloading);
    }
}

// Four cells in row 8 and one above column 4 make five connected cells. The water at column 9 is
// cut off by the dry columns 7 and 8 and stays out.
TEST_F(AIManagerUpdateTest, APondFloodsItsWaterAndADryStartHasNone)
{
    for (int32_t x = 3; x <= 6; ++x)
        Water::SetCellWater(world, CellPos{x, 8}, 5);
    Water::SetCellWater(world, CellPos{4, 7}, 5);
    Water::SetCellWater(world, CellPos{9, 8}, 5);
    BlockWaterPond pond;
    pond.Build(CellPos{5, 8}, 2);
    EXPECT_EQ(pond.GetCells().size(), 5u);
    // The bounds are taken for each axis separately, so the corner need not be a pond cell: column
    // 3 comes from row 8 and row 7 from column 4, while cell 3, 7 itself is dry.
    EXPECT_EQ(pond.GetMin(), (CellPos{3, 7}));
    EXPECT_EQ(pond.GetMax(), (CellPos{6, 8}));
    EXPECT_FALSE(pond.Contains(CellPos{9, 8}));
    // Building again on the same object has to drop the earlier cells and bounds, or the dry start
    // would still report the first pond.
    pond.Build(CellPos{1, 8}, 2);
    EXPECT_TRUE(pond.GetCells().empty());
    EXPECT_EQ(pond.GetMin(), (CellPos{0, 0}));
}

TEST_F(AIManagerUpdateTest, QueriesOverJobs)
{
    CharTask* dig = Job(CellPos{5, 8}, CharTask::kDig);
    Job(CellPos{9, 8}, CharTask::kDig)->SetActive(false);
    struct Case
    {
        CellPos cell;
        bool near;
    };
    // A job is near its own cell and the cells beside and above it, but not the diagonal one at 6,
    // 7. The held job at column 9 is not found even from its own cell.
    for (const Case& c : std::vector<Case>{
             {{5, 8}, true}, {{5, 7}, true}, {{6, 8}, true}, {{6, 7}, false}, {{9, 8}, false}, {{10, 8}, false}})
        EXPECT_EQ(manager->HasTaskNear(c.cell, CharTask::kDig), c.near) << c.cell.x << ", " << c.cell.y;
    // The two queries read the type differently: HasTaskNear wants the whole value to be equal,
    // while CountActiveTasks accepts a job that has one of the bits. The count is 1 because the
    // held dig job is left out.
    EXPECT_FALSE(manager->HasTaskNear(CellPos{5, 8}, CharTask::kDig | CharTask::kBuild)) << "the type exactly";
    EXPECT_EQ(manager->CountActiveTasks(CharTask::kDig | CharTask::kBuild), 1);
    AIManager::MarkCollectBlocked(dig);
    AIManager::MarkCollectBlocked(nullptr);
    EXPECT_EQ(dig->collectBlocked, 1);
}

TEST_F(AIManagerUpdateTest, QueriesOverDwarves)
{
    Worker& idle = Dwarf(CellPos{3, 8});
    Worker& digger = Dwarf(CellPos{7, 8});
    digger.GetCarried().push_back(Res("plank"));
    Job(CellPos{8, 8}, CharTask::kBuild, Res("plank"));
    // The plank in its hands gets this dwarf the build job, so despite the variable's name it
    // counts under building and not under digging.
    ASSERT_TRUE(digger.TakeBuildTaskForCarried());
    EXPECT_EQ(manager->CountWorkersInCategory(TaskPresets::kBuildCategory), 1);
    EXPECT_EQ(manager->CountWorkersInCategory(TaskPresets::kDig), 0);
    idle.AI::SetActivity(Worker::kActivityUnload);
    EXPECT_EQ(manager->CountWorkersInCategory(TaskPresets::kCollectCategory), 0) << "carrying nothing";
    idle.GetCarried().push_back(Res("stone"));
    EXPECT_EQ(manager->CountWorkersInCategory(TaskPresets::kCollectCategory), 1);

    VoduvResource::Get(Res("stone"))->SetStockCount(2);
    // Two in stock and one in the idle dwarf's hands make three. An index of -1 gives 0, and one
    // past the known resources, such as 99, is simply not obtainable.
    EXPECT_EQ(manager->CountResourceAvailable(Res("stone")), 3);
    EXPECT_EQ(manager->CountResourceAvailable(-1), 0);
    EXPECT_TRUE(manager->IsResourceObtainable(Res("plank"))) << "a dwarf in play carries one";
    EXPECT_FALSE(manager->IsResourceObtainable(99));

    EXPECT_EQ(manager->FindWorkerAtCell(CellPos{3, 8}), &idle);
    EXPECT_EQ(manager->FindWorkerAtCell(CellPos{1, 1}), nullptr);
    EXPECT_EQ(manager->FindIdleCreatureAt(CellPos{3, 8}, nullptr), &idle);
    // The second argument is a creature to leave out, so a dwarf asking about its own cell does
    // not find itself.
    EXPECT_EQ(manager->FindIdleCreatureAt(CellPos{3, 8}, &idle), nullptr);
    idle.AI::SetState(Worker::kStateWalking);
    EXPECT_EQ(manager->FindIdleCreatureAt(CellPos{3, 8}, nullptr), nullptr) << "walking";
}

TEST_F(AIManagerUpdateTest, ADwarfIsBlockedByOneWalkingJustAheadTheSameWay)
{
    // Columns 3 and 4 of row 8, 20 pixels apart.
    Worker& behind = Dwarf(CellPos{3, 8});
    Worker& ahead = Dwarf(CellPos{4, 8});
    for (Worker* dwarf : {&behind, &ahead})
    {
        // At 30 wide and only 20 pixels apart, the two overlap, which is close enough for the one
        // behind to count as blocked.
        dwarf->SetSize(30, 40);
        dwarf->SetWalkSpeed(100);
        dwarf->AI::SetState(Worker::kStateWalking);
        dwarf->SetVelocity(vec2f(10.0f, 0.0f));
    }
    behind.SetPosition(vec2f(230.0f, 500.0f));
    ahead.SetPosition(vec2f(250.0f, 500.0f));
    EXPECT_TRUE(manager->IsBlockedAhead(&behind));
    // Turning both round swaps their parts without moving them: the dwarf at 230 now leads and the
    // one at 250 is blocked.
    for (Worker* dwarf : {&behind, &ahead})
        dwarf->SetVelocity(vec2f(-10.0f, 0.0f));
    EXPECT_FALSE(manager->IsBlockedAhead(&behind)) << "walking left, the other is behind";
    EXPECT_TRUE(manager->IsBlockedAhead(&ahead));
    behind.AI::SetState(AI::kStateStanding);
    EXPECT_FALSE(manager->IsBlockedAhead(&behind));
}

TEST_F(AIManagerUpdateTest, TwoDwarvesSideBySideInOneCellDoNotBlockEachOther)
{
    // Both in column 3 of row 8, 20 pixels apart, walking right, then climbing up together.
    Worker& left = Dwarf(CellPos{3, 8});
    Worker& right = Dwarf(CellPos{3, 8});
    for (Worker* dwarf : {&left, &right})
    {
        dwarf->SetSize(30, 40);
        dwarf->SetWalkSpeed(100);
        dwarf->AI::SetState(Worker::kStateWalking);
        dwarf->SetVelocity(vec2f(10.0f, 0.0f));
    }
    // The same 20 pixels as in the test before, so sharing a cell is what makes the difference. If
    // each blocked the other, neither could go on.
    left.SetPosition(vec2f(190.0f, 500.0f));
    right.SetPosition(vec2f(210.0f, 500.0f));
    EXPECT_FALSE(manager->IsBlockedAhead(&left));
    EXPECT_FALSE(manager->IsBlockedAhead(&right));
    for (Worker* dwarf : {&left, &right})
    {
        dwarf->AI::SetState(Worker::kStateClimbing);
        dwarf->SetVelocity(vec2f(0.0f, -10.0f));
    }
    EXPECT_FALSE(manager->IsBlockedAhead(&left)) << "the row test no longer applies to a climber";
    EXPECT_FALSE(manager->IsBlockedAhead(&right));
}

TEST_F(AIManagerUpdateTest, ReleasingADwarfLetsGoOfItsJobAndItsFirstListedJob)
{
    Worker& dwarf = Dwarf(CellPos{3, 8});
    CharTask* first = Job(CellPos{4, 9}, CharTask::kDig);
    CharTask* second = Job(CellPos{5, 9}, CharTask::kDig);
    first->worker = &dwarf;
    second->worker = &dwarf;
    // The link is held on both sides, by the dwarf's task and by the job's worker. The release has
    // to clear both, or one would go on naming the other.
    dwarf.SetTask(first);
    manager->ReleaseWorker(&dwarf);
    EXPECT_EQ(dwarf.GetTask(), nullptr);
    EXPECT_EQ(first->worker, nullptr);
    EXPECT_EQ(second->worker, &dwarf) << "only the first job naming the dwarf";
    EXPECT_TRUE(Listed(first)) << "the job stays in the list";
    manager->ReleaseWorker(nullptr);
}

TEST_F(AIManagerUpdateTest, ADropWhoseCollectorStandsIdleIsOfferedAgain)
{
    // The dwarf was sent for a drop and never took it (its hands filled on the way and it went
    // to unload). Standing idle, it is released: the drop loses its collector and is offered
    // again, to this dwarf too, instead of lying there for good.
    // The drops' Transforms and the grid count cells of one size.
    Config::Instance()->blocksize = world.GetCellSize();
    Worker& dwarf = Dwarf(CellPos{3, 8});
    // Beside the dwarf: a fresh drop is offered only that near.
    Ref<DynamicEntity> drop(new DynamicEntity(Res("stone")));
    drop->SetCell(vec2i(4, 8));
    drop->SetLanded(true);
    drop->SetReady(true);
    world.AddDroppedEntity(drop.Get());
    // Never marked landed or ready, unlike the first drop, and listed after it, so it shows where
    // the release stops.
    Ref<DynamicEntity> other(new DynamicEntity(Res("stone")));
    other->SetCell(vec2i(7, 8));
    world.AddDroppedEntity(other.Get());
    drop->worker = &dwarf;
    other->worker = &dwarf;
    manager->ReleaseWorker(&dwarf);
    EXPECT_EQ(drop->worker, nullptr);
    EXPECT_EQ(other->worker, &dwarf) << "one drop a release, the first listed";
    // Cleared by hand because the release left it, so that in the second half the dwarf is tied to
    // the first drop only.
    other->worker = nullptr;

    drop->worker = &dwarf;
    dwarf.SetStandingTime(1.0f);
    // Letting go of the drop and offering it again may fall in different passes, so up to three
    // are run. The loop ends as soon as the dwarf has something to do.
    for (int32_t pass = 0; pass < 3 && dwarf.GetActivity() == AI::kActivityNone; ++pass)
        manager->Update(AIManager::kAssignmentInterval);
    EXPECT_EQ(drop->worker, &dwarf) << "sent for it again";
    EXPECT_NE(dwarf.GetActivity(), AI::kActivityNone);
}

TEST_F(AIManagerUpdateTest, TheEarliestDeadDwarfLeavesTheListAndTheOthersKeepTheirOrder)
{
    Worker& a = Dwarf(CellPos{2, 8});
    Worker& b = Dwarf(CellPos{4, 8});
    Worker& c = Dwarf(CellPos{6, 8});
    manager->RemoveEarliestDead();
    EXPECT_EQ(manager->GetWorkers().size(), 3u) << "nobody has died";
    // The one listed later dies first, so removing by list order would take the wrong dwarf. One
    // call removes one: b is dead too and stays.
    c.Die();
    b.Die();
    ASSERT_GT(b.GetDeathNumber(), c.GetDeathNumber());
    manager->RemoveEarliestDead();
    EXPECT_EQ(manager->GetWorkers(), (std::vector<Worker*>{&a, &b}));
}

TEST_F(AIManagerUpdateTest, LevelUpsCountOnlyUpwardsAndInModeOne)
{
    LevelConfig* level = LevelConfig::Instance();
    struct Case
    {
        int32_t mode, from, to, counted;
    };
    // Only the first row counts, adding 5 - 2 = 3. A fall from 5 to 2 must add nothing rather than
    // take 3 away, and in mode 0 the same rise is ignored.
    for (const Case& c : {Case{1, 2, 5, 3}, Case{1, 5, 2, 0}, Case{1, 3, 3, 0}, Case{0, 2, 5, 0}})
    {
        level->GetHeader()->gameKind = c.mode;
        // The count runs on from row to row, so each row checks the difference and not the total.
        const int32_t before = manager->GetLevelUpCount();
        manager->OnLevelUp(c.from, c.to);
        EXPECT_EQ(manager->GetLevelUpCount() - before, c.counted) << c.mode << " " << c.from << " " << c.to;
    }
    LevelConfig::ReleaseInstance();
}

// The query goes from each job's resource to the block it builds, stone to rock and torch to lamp,
// and answers with the first block in list order that has the property, or that lacks it when the
// flag is set.
TEST_F(AIManagerUpdateTest, TheJobBlockTypeByPropertyIsTheFirstMatchingJobs)
{
    const CellPos cell{5, 5};
    Job(cell, CharTask::kBuild, Res("stone"));
    Job(cell, CharTask::kBuild, Res("torch"));
    Job(CellPos{6, 5}, CharTask::kBuild, Res("torch"));
    const int32_t light = Prop_light;
    struct Case
    {
        int32_t property;
        bool without;
        int32_t expected;
    };
    // Asking for light passes over the stone job and gives lamp; asking for a block without it
    // stops at rock. Neither block has property 436, so the search for it gives -1, and the search
    // for a block without it gives the first job's rock.
    for (const Case& c :
         {Case{light, false, lamp}, Case{light, true, rock}, Case{436, false, -1}, Case{436, true, rock}})
        EXPECT_EQ(manager->FindJobBlockTypeByProperty(cell, c.property, c.without), c.expected)
            << c.property << " " << c.without;
    EXPECT_EQ(manager->FindJobBlockTypeByProperty(CellPos{1, 1}, light, true), -1) << "no job at the cell";
}

TEST_F(AIManagerUpdateTest, TheColonysDwarvesAreUpdatedByTheJobManagerAndNoLongerByTheObjectManager)
{
    // Noted before Instance is called, since that call may create the object manager. Only one
    // made here is deleted at the end.
    const bool ownManager = GameObjectManager::InstanceIfExists() == nullptr;
    GameObjectManager* objects = GameObjectManager::Instance();
    Worker& dwarf = Dwarf(CellPos{3, 8});
    // The dwarf joined the object manager when it was made; the first pass wakes and starts it.
    dwarf.SetExternallyOwned(true);
    // An update of zero length starts the dwarf without letting it age, so the ages compared below
    // begin from a settled value.
    objects->Update(0.0f);
    ASSERT_TRUE(dwarf.IsStarted());
    const float age = dwarf.GetAge();

    objects->Update(0.1f);
    EXPECT_FLOAT_EQ(dwarf.GetAge(), age) << "the object manager leaves the colony's dwarf to the job manager";
    manager->Update(0.1f);
    EXPECT_NEAR(dwarf.GetAge(), age + 0.1f, 1e-5f) << "once a frame, by the job manager";

    manager->RemoveWorker(&dwarf);
    manager->Update(0.1f);
    EXPECT_NEAR(dwarf.GetAge(), age + 0.1f, 1e-5f) << "a dwarf out of the list is not the job manager's";
    objects->Update(0.1f);
    // Five updates have run, yet the age has grown by only 0.2: each step of 0.1 counts for
    // whichever manager has charge of the dwarf at the time.
    EXPECT_NEAR(dwarf.GetAge(), age + 0.2f, 1e-5f) << "... but the object manager's again";
    // The dwarf outlives this test body, so it leaves the object manager before that may be
    // deleted, and goes back on the job manager's list as TearDown expects of the fixture's
    // dwarves.
    objects->RemoveObject(&dwarf);
    manager->AddWorker(&dwarf);
    if (ownManager)
        delete objects;
}

// Each hunter marks the nearest living animal at least 20 cells away, and no nearer than the prey
// of the hunter before it in the pass.
TEST_F(AIManagerUpdateTest, HuntersMarkTheNearestAnimalAtLeastAsFarAsThePreviousHuntersPrey)
{
    dir.Write(Skills::kFile, R"(<skills><skill name="hunter" title="Hunter" properties="hunter=1"/></skills>)");
    Skills::LoadDefinitions();
    // A wider grid than the fixture's, since 16 columns have no room for prey 20 cells away from
    // two hunters.
    world.Create(64, 12);
    Worker& first = Dwarf(CellPos{2, 8});
    Worker& second = Dwarf(CellPos{45, 8});
    // Stands close to the animals but has no hunter skill, so it must not add a mark of its own.
    Worker& plain = Dwarf(CellPos{24, 8});
    ASSERT_TRUE(first.GetSkills().AddOrImproveByFlag(Prop_hunter, 50.0f));
    ASSERT_TRUE(second.GetSkills().AddOrImproveByFlag(Prop_hunter, 100.0f));
    (void)plain;
    std::vector<std::unique_ptr<Animal>> animals;
    const auto animal = [&](int32_t x) -> Animal& {
        animals.push_back(std::make_unique<Animal>(String("deer"), &world));
        animals.back()->SetCell(x, 8);
        return *animals.back();
    };
    // The distances noted here are squared, so the least allowed is 20 * 20 = 400. The first
    // hunter takes the animal at column 23, 21 cells off, for 441. The second then needs at least
    // 441: column 25 gives it only 400, so it takes column 23 too, at 22 * 22 = 484.
    Animal& near = animal(10);   // 64 from the first hunter: too near
    Animal& dead = animal(22);   // 400 from the first, but dead
    Animal& middle = animal(23); // 441 from the first; 484 from the second
    Animal& beside = animal(25); // 529 from the first; 400 from the second
    // This animal stands exactly at the least distance from the first hunter and would be its
    // choice if alive, so being dead is the only thing that rules it out.
    dead.MarkDead();
    manager->Update(0.2f);
    EXPECT_FLOAT_EQ(near.GetHuntingValue(), 0.0f);
    EXPECT_FLOAT_EQ(dead.GetHuntingValue(), 0.0f);
    EXPECT_FLOAT_EQ(beside.GetHuntingValue(), 0.0f) << "nearer to the second hunter than the first one's prey";
    EXPECT_FLOAT_EQ(middle.GetHuntingValue(), 1.0f) << "the first hunter's 0.5, then the second's";
}

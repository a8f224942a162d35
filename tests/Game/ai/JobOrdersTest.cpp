// The player's orders as jobs: which block a dig order takes, validation and its hints, build and
// replace orders with their toggles and material; removal, hold and groups with the cell marks
// they leave; the crafting queue and its refunds; the revealed-cell message and the countdown.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/IJobHints.h"
#include "Source/Game/ai/PathCellAnswers.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Stands in for the display side of IJobHints: each call is appended to a vector, so a test can
// read back what the job code showed and in which order. SetUp installs the fixture's instance and
// TearDown takes it out again. Nothing is cleared within a test, so later expectations must
// include the earlier hints as well.
class RecordingHints final : public IJobHints
{
public:
    struct Shown
    {
        std::string key;
        CellPos cell;
        std::string argument;
    };
    void ShowCellHint(const std::string& key, const CellPos& cell, const std::string& argument) override
    {
        hints.push_back({key, cell, argument});
    }
    void ShowMessage(const std::string& text, int32_t id, int32_t category) override
    {
        // The texts pile up, while the id and category are overwritten, so lastId and lastCategory
        // belong to the newest message.
        messages.push_back(text);
        lastId = id;
        lastCategory = category;
    }
    void ShowRespawnCountdown(int32_t seconds) override { countdowns.push_back(seconds); }
    // Reduces the hints to their keys, keeping order and repeats, so one comparison checks both
    // which hints came and that no other did.
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (const Shown& shown : hints)
            keys.push_back(shown.key);
        return keys;
    }

    std::vector<Shown> hints;
    std::vector<std::string> messages;
    std::vector<int32_t> countdowns;
    int32_t lastId = 0;
    int32_t lastCategory = 0;
};

using Keys = std::vector<std::string>;

// A session source that answers yes to the biome question and reports no peers. GameSession is
// given a bare pointer to it, so a test that installs one must set the source back to null before
// the object goes out of scope.
class BiomeGame final : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return 0; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return true; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// Gives each test a 10 by 6 world of open, empty cells, a small set of resources, blocks and
// recipes, a hint recorder and a new job manager. The tests write blocks and flags straight into
// cells and then call the manager as the game would.
class JobOrdersTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Resources and blocks refer to each other by name: stone builds rock, planks build
        // boards, and the block vein yields ore, whose mining application makes it a preferred dig
        // target. Renaming one side without the other breaks the tests that rely on the pair.
        Resources(R"(<resource name="stone" build="rock"/><resource name="planks" build="boards"/>
                     <resource name="ore" application="mining"/><resource name="cot" build="bedblock"/>
                     <resource name="stool"/><resource name="pie"/><resource name="flour"/>)");
        Blocks(R"(<block name="rock" properties="can_replace"/><block name="boards" properties="can_replace"/>
                  <block name="dirt" properties="land"/><block name="plain"/><block name="oak" properties="tree"/>
                  <block name="vein" resource="ore"/><block name="bedblock" properties="bed"/>)");
        // The stool names planks in two entries and the flour names stone in two. The refund
        // checks below count entries: one stool gives back two planks, so the digit after the
        // hyphen is not an amount.
        dir.Write("data/recipes.xml", R"(<recipes>
            <recipe name="stool" produce="stool" ingredients="planks-1,planks-2,stone-3" voduv_need="kitchen"/>
            <recipe name="pie" produce="pie=8" ingredients="flour-1,flour-2,stone-3"/>
            <recipe name="flour" produce="flour=4" ingredients="stone-1,stone-2"/></recipes>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.Create(10, 6);
        // Every cell open and empty.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 10; ++x)
                world.ClearCellFlags(x, y, CellFlags::kHidden);
        objects = std::make_unique<GameObjectManager>();
        IJobHints::Install(&hints);
        // A fixed seed makes whatever the code draws from Random the same on each run. The
        // random-run tests seed again with their own numbers.
        Random::Seed(7);
        // The pointer is cached for the tests. A test that releases the manager must assign it
        // again, as the two group walk tests do, or it would go on using a destroyed object.
        jobs = AIManager::Instance();
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the global pointer to it is
        // cleared first, before the job manager is torn down.
        IJobHints::Install(nullptr);
        AIManager::ReleaseInstance();
        objects.reset();
        // Tests write tuning values such as invalidtasklifetime into the shared Config. Releasing
        // it keeps those values from reaching the next test.
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) { return world.FindResourceIndex(HashString(name)); }
    // Writes the block id straight into the cell and does not tell the job manager. A test that
    // wants the manager to react has to call OnCellChanged itself.
    void Front(int32_t x, int32_t y, const char* block)
    {
        world.GetCell(x, y)->front = static_cast<int16_t>(Block(block).id);
    }
    void Back(int32_t x, int32_t y, const char* block)
    {
        world.GetCell(x, y)->back = static_cast<int16_t>(Block(block).id);
    }
    void Stock(const char* name, int32_t count) { world.ChangeResourceStock(Res(name), count, false); }

    RecordingHints hints;
    std::unique_ptr<GameObjectManager> objects;
    AIManager* jobs = nullptr;
};

// Each row of the table names the two blocks of a cell, the layer the order should pick and the
// block it should remove. Land and mining blocks are preferred, with the front checked before the
// back. Without a preferred block the front one is taken, and the back one only when there is no
// front.
TEST_F(JobOrdersTest, ADigOrderTakesThePreferredBlockFirst)
{
    struct Case
    {
        const char* what;
        const char* front;
        const char* back;
        int32_t layer;
        const char* removed;
    };
    const Case cases[] = {
        {"a plain front over land takes the land", "plain", "dirt", CharTask::kLayerBack, "dirt"},
        {"land in front is taken first", "dirt", "dirt", CharTask::kLayerFront, "dirt"},
        {"a block yielding a mining resource is preferred", "plain", "vein", CharTask::kLayerBack, "vein"},
        {"neither preferred: the front block", "plain", "oak", CharTask::kLayerFront, "plain"},
        {"only a back block", nullptr, "plain", CharTask::kLayerBack, "plain"},
    };
    // Each case gets its own column in row 1, so an earlier order cannot affect a later one. After
    // the five cases x is 5, a column with no blocks, which serves the empty cell check below.
    int32_t x = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.front)
            Front(x, 1, c.front);
        Back(x, 1, c.back);
        CharTask* job = jobs->AddDigOrderAt(CellPos{x, 1});
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->type, CharTask::kDig);
        EXPECT_EQ(job->layer, c.layer);
        EXPECT_EQ(job->removeBlock, Block(c.removed).id);
        ++x;
    }
    EXPECT_EQ(jobs->AddDigOrderAt(CellPos{x, 1}), nullptr) << "an empty cell takes no order";
    // Five cases made five jobs, so the refused order on the empty cell left nothing in the list.
    EXPECT_EQ(jobs->GetTasks().size(), 5u);
    EXPECT_EQ(world.GetCellFlags(0, 1) & CellFlags::kOrdered, 0) << "placing an order sets no cell flag";
}

TEST_F(JobOrdersTest, CutAndExtinguishOrders)
{
    Front(1, 1, "plain");
    Front(2, 1, "oak");
    EXPECT_EQ(jobs->AddCutTask(CellPos{1, 1}), nullptr) << "not a tree";
    EXPECT_NE(jobs->AddCutTask(CellPos{2, 1}), nullptr);
    jobs->AddExtinguishTask(CellPos{4, 4});
    // Ordering the same cell twice must not double the job, which the count of 1 below confirms.
    jobs->AddExtinguishTask(CellPos{4, 4});
    EXPECT_EQ(jobs->TasksAt(CellPos{4, 4}, CharTask::kExtinguish).size(), 1u);
}

TEST_F(JobOrdersTest, ValidationHoldsBlockedJobsAndHintsDisabledOnes)
{
    // Far from the 1 second used for a disabled category, so the holdTime checks can tell the two
    // kinds of delay apart.
    Config::Instance()->invalidtasklifetime = 20.0f;
    // Disabled category: shown, kept, still active, back after 1 s instead of the usual hold.
    float& weight =
        jobs->GetPresets().GetCurrent().weights[TaskPresets::CategoryOf(CharTask::kDig, -1, Block("plain").id)];
    // The reference points into the current preset itself, so this write disables the category at
    // once for the next order. It goes back to 1 before the locked cells are tried, so that their
    // result comes from the lock.
    weight = 0.0f;
    Front(1, 1, "plain");
    CharTask* disabled = jobs->AddDigTask(CellPos{1, 1});
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(hints.Keys(), (Keys{"TaskDisabled"}));
    EXPECT_EQ(hints.hints[0].cell, (CellPos{1, 1}));
    EXPECT_EQ(disabled->active, 1);
    EXPECT_EQ(disabled->holdTime, 1.0f);
    weight = 1.0f;

    // A job whose block is locked cannot be worked: on hold with the hold mark, alone at its cell.
    Front(3, 3, "rock");
    world.SetCellFlags(3, 3, CellFlags::kFrontLocked);
    CharTask* blocked = jobs->AddDigTask(CellPos{3, 3});
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(blocked->active, 0);
    EXPECT_EQ(blocked->holdTime, 20.0f);
    EXPECT_NE(world.GetCellFlags(3, 3) & CellFlags::kOrdered, 0) << "the hold mark";

    // During a drag the hold waits for the drag's end.
    Front(5, 3, "rock");
    world.SetCellFlags(5, 3, CellFlags::kFrontLocked);
    jobs->SetDragInProgress(true);
    CharTask* dragged = jobs->AddDigTask(CellPos{5, 3});
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->active, 1);
    // Applies the hold that was put off: the job stays active through the drag although its block
    // is locked, and goes inactive here. The drag flag itself is not switched off first, so this
    // call alone is enough.
    jobs->ClearNewTaskMarks();
    EXPECT_EQ(dragged->active, 0);
}

TEST_F(JobOrdersTest, TheSiegeHintWaitsFiveSecondsAndSparesTheColony)
{
    jobs->SetSiegeMode(true);
    world.SetStartCell(CellPos{0, 0});
    for (int32_t x : {6, 7, 8})
        Front(x, 4, "rock");
    Front(1, 1, "rock");
    // The order near the start cell comes first on purpose. After a hint the wait would also keep
    // it silent, and the check would no longer prove that the colony area is spared.
    jobs->AddDigTask(CellPos{1, 1});
    EXPECT_TRUE(hints.hints.empty()) << "inside the colony area";
    jobs->AddDigTask(CellPos{6, 4});
    // The second order outside the colony falls within the wait, so two orders give one hint. Once
    // the timers have counted down 5 seconds, the order at 8,4 gives the second.
    jobs->AddDigTask(CellPos{7, 4});
    EXPECT_EQ(hints.Keys(), (Keys{"SiegeModeEnabled"}));
    jobs->CountDownOrderTimers(5.0f);
    jobs->AddDigTask(CellPos{8, 4});
    EXPECT_EQ(hints.Keys(), (Keys{"SiegeModeEnabled", "SiegeModeEnabled"}));
}

TEST_F(JobOrdersTest, BuildOrdersToggleAndRefuseWithoutMaterial)
{
    Stock("planks", 1);
    jobs->OrderBuild(2, 2, Res("planks"));
    ASSERT_EQ(jobs->BuildTasksAt(CellPos{2, 2}).size(), 1u);
    EXPECT_EQ(jobs->AvailableAmount(Res("planks")), 0);
    // The first order already claimed the single plank, so the available amount is 0 here. The
    // repeated order must still be taken as a withdrawal and not refused for lack of material,
    // hence no hint.
    jobs->OrderBuild(2, 2, Res("planks"));
    EXPECT_TRUE(jobs->BuildTasksAt(CellPos{2, 2}).empty()) << "the same order twice takes it back";
    EXPECT_TRUE(hints.hints.empty());

    // No stone was stocked, so the order is refused in two ways at once: a hint at the cell and a
    // text message with id -1 and category 8.
    jobs->OrderBuild(3, 2, Res("stone"));
    EXPECT_TRUE(jobs->BuildTasksAt(CellPos{3, 2}).empty());
    EXPECT_EQ(hints.Keys(), (Keys{"MsgBuildNoResources"}));
    ASSERT_EQ(hints.messages.size(), 1u);
    EXPECT_EQ(hints.lastId, -1);
    EXPECT_EQ(hints.lastCategory, 8);
}

TEST_F(JobOrdersTest, AvailableAmountCountsUnitsCarriedForBuildJobs)
{
    // The reach of a build job for carried resources, as the shipped tuning gives it.
    Config::Instance()->givemetaskdistance = 40;
    Stock("planks", 2);
    jobs->OrderBuild(2, 2, Res("planks"));
    ASSERT_EQ(jobs->GetTasks().size(), 1u);
    EXPECT_EQ(jobs->AvailableAmount(Res("planks")), 1);
    Worker* dwarf = jobs->SpawnWorker(CellPos{1, 2}, false);
    // The unit is put straight into the dwarf's hands without being taken from the stock, so the
    // stock stays 2. The amount is then 2 in stock plus 1 carried minus 1 ordered, which gives 2.
    dwarf->GetCarried().push_back(Res("planks"));
    ASSERT_TRUE(dwarf->TakeBuildTaskForCarried());
    EXPECT_EQ(jobs->AvailableAmount(Res("planks")), 2) << "stock 2, one carried, one ordered";
    // An index of -1 stands for no resource and must answer 0.
    EXPECT_EQ(jobs->AvailableAmount(-1), 0);
}

// Two stones for four boards: the cells at x 0 and 1 get replace jobs, and by x 2 the material is
// used up. Unlike a single build order without material, the selection gives neither hint nor
// message. The call also empties the vector it is given.
TEST_F(JobOrdersTest, AMultiCellReplaceMakesJobsWhileMaterialLastsAndSaysNothing)
{
    Stock("stone", 2);
    std::vector<SelectedCell> cells;
    for (int32_t x = 0; x < 4; ++x)
    {
        Front(x, 3, "boards");
        cells.push_back(SelectedCell{x, 3, Res("stone")});
    }
    jobs->OrderReplaceBlockSelection(cells);
    EXPECT_TRUE(cells.empty());
    EXPECT_EQ(jobs->TasksAt(CellPos{0, 3}, CharTask::kReplace).size(), 1u);
    EXPECT_EQ(jobs->TasksAt(CellPos{1, 3}, CharTask::kReplace).size(), 1u);
    EXPECT_TRUE(jobs->TasksAt(CellPos{2, 3}, CharTask::kReplace).empty());
    EXPECT_TRUE(hints.hints.empty());
    EXPECT_TRUE(hints.messages.empty());
}

TEST_F(JobOrdersTest, RemovingADigJobClearsItsCellFlagsAndABuildJobAnswersItsResource)
{
    Front(2, 2, "rock");
    CharTask* dig = jobs->AddDigTask(CellPos{2, 2});
    jobs->AddExtinguishTask(CellPos{2, 2});
    // The flags are set by hand because placing an order sets none. The fire job at the same cell
    // is there to show that removing the dig job clears them regardless of what else is ordered
    // there.
    world.SetCellFlags(2, 2, CellFlags::kJob | CellFlags::kMarked | CellFlags::kOrdered);
    EXPECT_EQ(jobs->RemoveTask(dig), -1);
    EXPECT_EQ(world.GetCellFlags(2, 2) & (CellFlags::kJob | CellFlags::kMarked | CellFlags::kOrdered), 0)
        << "even with another job left at the cell";
    EXPECT_EQ(jobs->GetTasks().size(), 1u);

    Stock("planks", 1);
    jobs->OrderBuild(4, 2, Res("planks"));
    ASSERT_EQ(jobs->BuildTasksAt(CellPos{4, 2}).size(), 1u);
    // RemoveTask answers the resource index of a build job, so a caller can tell which material
    // was meant for it. For the dig job above and for null below it answers -1.
    EXPECT_EQ(jobs->RemoveTask(jobs->BuildTasksAt(CellPos{4, 2})[0]), Res("planks"));
    EXPECT_EQ(jobs->RemoveTask(nullptr), -1);
}

TEST_F(JobOrdersTest, AJobPutOnHoldDropsTheCellAnswersKeptForACreature)
{
    // The assignment pass keeps a dwarf's cell answers while it looks through the jobs; putting a
    // job on hold lets dwarves go and marks cells, so what was kept before is asked again.
    Config::Instance()->invalidtasklifetime = 30.0f;
    // The job lies five columns away from the cells asked about below, so the test shows that a
    // hold drops the kept answers as a whole and not just those near the job.
    Front(7, 3, "rock");
    CharTask* dig = jobs->AddDigTask(CellPos{7, 3});
    ASSERT_NE(dig, nullptr);
    ASSERT_EQ(dig->active, 1);
    AI creature(String("probe"), &world);
    // Answers are kept while this scope lives. The rock placed after the first question is
    // therefore not noticed by the second one, until the hold drops what was kept.
    const PathCellAnswers::Scope scope(&creature, &world);
    EXPECT_TRUE(creature.IsGapAt(2, 1)) << "open air below the cell";
    Front(2, 2, "rock");
    EXPECT_TRUE(creature.IsGapAt(2, 1)) << "the answer kept in the scope";
    jobs->HoldTask(dig, 0);
    EXPECT_FALSE(creature.IsGapAt(2, 1)) << "rock below the cell, asked again after the hold";
    EXPECT_TRUE(creature.IsGroundAt(2, 2));
}

TEST_F(JobOrdersTest, AGroupReachesThroughChainsOfSideNeighboursOnly)
{
    Config::Instance()->invalidtasklifetime = 30.0f;
    for (int32_t x : {1, 2, 3, 7})
    {
        Front(x, 1, "rock");
        // SetUp cleared this flag. It is set again because hidden dig cells join the groups of
        // their neighbours, and without it the row would not form one chain.
        world.SetCellFlags(x, 1, CellFlags::kHidden);
    }
    // A row of dig jobs whose only active neighbour is a fire job beside its far end.
    CharTask* near = jobs->AddDigTask(CellPos{1, 1});
    CharTask* middle = jobs->AddDigTask(CellPos{2, 1});
    CharTask* far = jobs->AddDigTask(CellPos{3, 1});
    CharTask* fire = jobs->AddExtinguishTask(CellPos{4, 1});
    jobs->HoldTask(middle, 4);
    jobs->HoldTask(far, 4);
    for (CharTask* held : {middle, far})
    {
        // Both results are set to the opposite of what is expected. If the values checked at the
        // end are right, they come from the hold of the first job and not from the two holds
        // before it.
        held->keepMarker = 0;
        world.SetCellFlags(held->cell.x, held->cell.y, CellFlags::kOrdered);
    }
    // From 1,1 the active fire job is reached only through the two held jobs at 2,1 and 3,1. A
    // look at direct neighbours alone would find the group asleep and leave the marks on.
    jobs->HoldTask(near, 4);
    EXPECT_EQ(fire->active, 1);
    for (CharTask* member : {near, middle, far})
    {
        EXPECT_EQ(member->keepMarker, 1) << member->cell.x << ": the fire job at the row's end is active";
        EXPECT_EQ(world.GetCellFlags(member->cell.x, member->cell.y) & CellFlags::kOrdered, 0) << member->cell.x;
    }

    // An active job on a diagonal cell is no neighbour.
    CharTask* alone = jobs->AddDigTask(CellPos{7, 1});
    // The cells 7,1 and 8,2 differ in both x and y, so they share no side. The held job counts as
    // alone and keeps its hold mark.
    jobs->AddExtinguishTask(CellPos{8, 2});
    jobs->HoldTask(alone, 4);
    EXPECT_EQ(alone->keepMarker, 0);
    EXPECT_NE(world.GetCellFlags(7, 1) & CellFlags::kOrdered, 0);
}

TEST_F(JobOrdersTest, AGroupUpdateSeesEveryChangeOfTheListSinceTheLastOne)
{
    // The group updates keep their index of the jobs by cell while the list stays the same: a
    // job taken out, a job added and a job moved must each be seen by the next update.
    Config::Instance()->invalidtasklifetime = 30.0f;
    for (int32_t x : {1, 2})
    {
        Front(x, 1, "rock");
        world.SetCellFlags(x, 1, CellFlags::kHidden);
    }
    CharTask* held = jobs->AddDigTask(CellPos{1, 1});
    CharTask* between = jobs->AddDigTask(CellPos{2, 1});
    // The Ref keeps the removed job's object alive to the end of the test, so the new fire job
    // added later cannot end up at the same address and pass for the old one.
    Ref<CharTask> fire(jobs->AddExtinguishTask(CellPos{3, 1}));
    jobs->HoldTask(held, 4);
    jobs->HoldTask(between, 4);
    // Clears the marker and runs one group update; the marker comes back as 1 only if the update
    // found an active member. Both dig jobs are on hold, so that member can only be the fire job.
    const auto groupAlive = [&] {
        held->keepMarker = 0;
        jobs->UpdateJobGroup(held);
        return held->keepMarker == 1;
    };
    EXPECT_TRUE(groupAlive()) << "the fire job at the row's end is active";
    EXPECT_TRUE(groupAlive()) << "the same list again";
    jobs->RemoveTask(fire.Get());
    EXPECT_FALSE(groupAlive()) << "the fire job left the list";
    CharTask* again = jobs->AddExtinguishTask(CellPos{3, 1});
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(groupAlive()) << "a new fire job at the row's end";
    // The cell is written directly into the job, without a call to the manager. The list keeps its
    // length and its pointers, so an index that watched only those would still place the job at
    // 3,1. With it at 5,1 the row has no active neighbour.
    again->cell = CellPos{5, 1};
    EXPECT_FALSE(groupAlive()) << "the fire job moved away from the row";
    again->cell = CellPos{3, 1};
    EXPECT_TRUE(groupAlive()) << "and back";
}

TEST_F(JobOrdersTest, HoldsMarkCellsOnlyWhenTheGroupHasNoActiveMember)
{
    Config::Instance()->invalidtasklifetime = 30.0f;
    // Hidden dig cells join the groups of their neighbours.
    for (int32_t x : {2, 3, 6})
    {
        Front(x, 2, "rock");
        world.SetCellFlags(x, 2, CellFlags::kHidden);
    }
    CharTask* dig = jobs->AddDigTask(CellPos{2, 2});
    CharTask* fire = jobs->AddExtinguishTask(CellPos{2, 3});
    jobs->HoldTask(dig, 4);
    EXPECT_EQ(dig->active, 0);
    EXPECT_EQ(dig->keepMarker, 1) << "the fire job next to it is active";
    EXPECT_EQ(world.GetCellFlags(2, 2) & CellFlags::kOrdered, 0);
    EXPECT_EQ(fire->active, 1);

    CharTask* alone = jobs->AddDigTask(CellPos{6, 2});
    // A fire job on the same cell, not beside it as in the first half. A hold spares an active
    // neighbour but takes along the jobs at its own cell, so nothing active is left and the cell
    // is marked.
    CharTask* sameCell = jobs->AddExtinguishTask(CellPos{6, 2});
    jobs->HoldTask(alone, 4);
    EXPECT_EQ(sameCell->active, 0) << "every job at the cell goes on hold";
    EXPECT_EQ(alone->keepMarker, 0);
    EXPECT_NE(world.GetCellFlags(6, 2) & CellFlags::kOrdered, 0);
    // The mask 0x1C covers bits 2 to 4. The expected 0x14 has bits 2 and 4 set and bit 3 clear, so
    // the hold reason is stored as a combination of bits and not as a plain number.
    EXPECT_EQ(world.GetCell(6, 2)->extraFlags & 0x1C, 0x14) << "reason 4: the bits of 1 and 3";

    // A job already on hold changes nothing, not even the other jobs at its cell.
    sameCell->active = 1;
    jobs->HoldTask(alone, 1);
    EXPECT_EQ(sameCell->active, 1);

    // A change nearby wakes the held group.
    jobs->OnCellChanged(CellPos{6, 3});
    EXPECT_EQ(alone->active, 1);
    EXPECT_EQ(alone->keepMarker, 1);
    EXPECT_EQ(world.GetCellFlags(6, 2) & CellFlags::kOrdered, 0);

    // A dig job in revealed ground wakes too: its block may be dug (the job under a block a dwarf
    // digs out); a cell without a block to dig stays asleep.
    Front(4, 2, "rock");
    world.ClearCellFlags(4, 2, CellFlags::kHidden);
    CharTask* revealed = jobs->AddDigTask(CellPos{4, 2});
    ASSERT_NE(revealed, nullptr);
    jobs->HoldTask(revealed, 0);
    // A front of -1 means that the layer has no block. The job stays in the list but has nothing
    // to remove, so the change reported next must not wake it.
    world.GetCell(4, 2)->front = -1;
    jobs->OnCellChanged(CellPos{4, 3});
    EXPECT_EQ(revealed->active, 0) << "nothing left to dig";
    Front(4, 2, "rock");
    // Putting the rock back does not tell the manager, so the change is reported again. The same
    // call that left the job asleep a moment ago now wakes it.
    jobs->OnCellChanged(CellPos{4, 3});
    EXPECT_EQ(revealed->active, 1);
}

TEST_F(JobOrdersTest, CraftingQueueTimesRefundsAndCancels)
{
    // Two stools and one pie make three records, one for each craft and not one for each order.
    // Planks have no recipe and add none.
    jobs->AddVoduvOrders(Res("stool"), 2, 0);
    jobs->AddVoduvOrders(Res("pie"), 1, 0);
    jobs->AddVoduvOrders(Res("planks"), 1, 0);
    const std::vector<AIManager::VoduvOrder>& queue = jobs->GetVoduvOrders();
    ASSERT_EQ(queue.size(), 3u) << "a resource without a recipe queues nothing";
    // Three entries give 15, which is 5 for each. The pie also has three entries, but its 15 is
    // divided by 3 because it yields 8, which leaves 5.
    EXPECT_EQ(queue[0].time, 15.0f) << "three ingredient entries, produce count 1";
    EXPECT_EQ(queue[2].time, 5.0f) << "produce count 8: divided by 3";
    EXPECT_NE(queue[0].group, queue[1].group);
    EXPECT_EQ(queue[0].progress, 1.0f);
    EXPECT_EQ(jobs->CountVoduvOrders(Res("stool")), 2);
    EXPECT_EQ(jobs->CountVariantVoduvOrders(Res("stool")), 0);

    // Two identical entries of a recipe producing 4: 2 x count / 4, rounded down.
    Stock("stone", 0);
    // Three units of flour: 2 entries x 3 / 4 is 1.5, rounded down to one stone. Units that do not
    // make up a whole craft are refunded in part only.
    jobs->RefundVoduv(Res("flour"), 3);
    EXPECT_EQ(world.GetStockCount(Res("stone")), 1);

    // Cancelling one stool job with its group drops both stool records and refunds two crafts.
    Ref<CharTask> job(new CharTask(1, 1, CharTask::kCraft));
    // The group id links the hand-made craft job to the queue's first record. The two stool
    // records have different groups, yet cancelling with true drops both.
    job->objectId = queue[0].group;
    jobs->AddTaskUnlessPresent(job);
    const int32_t planks = world.GetStockCount(Res("planks"));
    jobs->CancelVoduvJob(job.Get(), true);
    EXPECT_TRUE(jobs->GetTasks().empty());
    EXPECT_EQ(jobs->CountVoduvOrders(Res("stool")), 0);
    EXPECT_EQ(jobs->GetVoduvOrders().size(), 1u);
    // Two crafts with two plank entries each give back 4. The count is compared with the one taken
    // just before, so earlier stock does not matter.
    EXPECT_EQ(world.GetStockCount(Res("planks")), planks + 4);
}

TEST_F(JobOrdersTest, ARevealedCellIsToldToTheHostOnAClient)
{
    // One byte for the message kind, then x and y as four bytes each, lowest byte first. The 3
    // becomes 3, 0, 0, 0 and the -2 in two's complement becomes FE, FF, FF, FF.
    EXPECT_EQ(AIManager::CellRevealedMessage(CellPos{3, -2}),
              (std::vector<uint8_t>{60, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    // The list of sent messages is static and may hold entries from earlier tests, so it is
    // emptied before the call whose silence is checked.
    NetworkHelper::GetSentMessages().clear();
    jobs->OnCellFlagsCleared(CellPos{3, 2}, CellFlags::kHidden);
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "not a networked game";
}

TEST_F(JobOrdersTest, GravesReleaseOneMoreZombieEachUpToFour)
{
    EXPECT_EQ(AIManager::AmbushMessage(55, CellPos{1, 2}), (std::vector<uint8_t>{55, 1, 0, 0, 0, 2, 0, 0, 0}));
    std::vector<World::ZombiePoint>& graves = world.GetRunningState().zombiePoints;
    for (int32_t x = 0; x < 6; ++x)
        graves.push_back(World::ZombiePoint{CellPos{x, 0}, 0, -1, 1, 0});
    // Runs before the biome source is installed. The grave must stay unused here, as the first
    // count taken in the biome game is still expected to be 1.
    jobs->CheckAmbush(CellPos{0, 0});
    EXPECT_EQ(jobs->GetGraveCount(), 0) << "only in biome games";
    BiomeGame biome;
    GameSession::SetSource(&biome);
    std::vector<int32_t> counts;
    for (int32_t x = 0; x < 6; ++x)
    {
        // Far away: nothing wakes.
        jobs->CheckAmbush(CellPos{x, 7});
        jobs->CheckAmbush(CellPos{x, 5});
        counts.push_back(jobs->GetGraveCount());
    }
    // The source is a local object, so the pointer is cleared before it goes out of scope.
    GameSession::SetSource(nullptr);
    // Each grave in turn raises the count by one until it stops at 4. The last two graves are
    // still used up, which is why none of the six may stay active.
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3, 4, 4, 4}));
    for (const World::ZombiePoint& grave : graves)
        EXPECT_EQ(grave.active, 0);
}

TEST_F(JobOrdersTest, TheRespawnCountdownShowsEachWholeSecondAndHidesOnce)
{
    jobs->UpdateRespawnCountdown();
    EXPECT_TRUE(hints.countdowns.empty()) << "nothing shown, nothing to hide";
    jobs->GetRecordCounters().respawnCountdown = 2.5f;
    jobs->UpdateRespawnCountdown();
    // 2.5 and 2.1 share the whole second 2, so the second update shows nothing new. At 0 the
    // countdown is hidden with -1, and the update after that does not hide it again.
    jobs->GetRecordCounters().respawnCountdown = 2.1f;
    jobs->UpdateRespawnCountdown();
    jobs->GetRecordCounters().respawnCountdown = 0.0f;
    jobs->UpdateRespawnCountdown();
    jobs->UpdateRespawnCountdown();
    EXPECT_EQ(hints.countdowns, (std::vector<int32_t>{2, -1}));
}
} // namespace

TEST_F(JobOrdersTest, TheJobsOfACellAreFoundInTheListsOrderThroughEveryChangeOfTheList)
{
    // The jobs are found by cell through an index kept beside the list: after every change, each
    // cell's jobs must be the list's own, first to last.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x)
            Front(x, y, "rock");
    // Each job kind is asked for alone and together. The combined mask is the one that shows
    // whether jobs of different kinds at one cell keep the list's order.
    const uint32_t masks[] = {CharTask::kDig, CharTask::kExtinguish, CharTask::kDig | CharTask::kExtinguish};
    const auto expectListOrder = [&](int32_t step) {
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 10; ++x)
                for (uint32_t mask : masks)
                {
                    const CellPos cell{x, y};
                    std::vector<CharTask*> scanned;
                    // The plain scan of the list is the reference. TasksAt must return the same
                    // jobs in the same order, and FindTask the first of them, or null when there
                    // are none.
                    for (const Ref<CharTask>& job : jobs->GetTasks())
                        if (job->cell == cell && job->Matches(mask))
                            scanned.push_back(job.Get());
                    ASSERT_EQ(jobs->TasksAt(cell, mask), scanned) << "step " << step << " at " << x << "," << y;
                    ASSERT_EQ(jobs->FindTask(cell, mask), scanned.empty() ? nullptr : scanned.front())
                        << "step " << step << " at " << x << "," << y;
                }
    };
    Random::Seed(11);
    for (int32_t step = 0; step < 400; ++step)
    {
        const CellPos cell{Random::Int(10), Random::Int(6)};
        // Four in ten steps add a dig job and two in ten a fire job, so the list tends to grow
        // between removals, moves and clears. With an empty list, actions 6 to 8 fall through to
        // the last two branches, so no index is drawn from a list of size 0.
        const int32_t action = Random::Int(10);
        const std::vector<Ref<CharTask>>& list = jobs->GetTasks();
        if (action < 4)
            jobs->AddDigTask(cell);
        else if (action < 6)
            jobs->AddExtinguishTask(cell);
        else if (action < 8 && !list.empty())
            jobs->RemoveTask(list[static_cast<size_t>(Random::Int(static_cast<int32_t>(list.size())))].Get());
        else if (action < 9 && !list.empty())
            jobs->MoveTask(list[static_cast<size_t>(Random::Int(static_cast<int32_t>(list.size())))].Get(), cell);
        else if (step % 7 == 0)
            jobs->ClearAllTasks();
        else
            jobs->CancelTasksAt(cell, CharTask::kDig);
        expectListOrder(step);
    }
}

TEST_F(JobOrdersTest, HoldsWhileGroupWalksAreKeptLeaveWhatFullGroupWalksLeave)
{
    // While the assignment pass keeps its group walks, a hold or group update of a job in a group
    // walked before takes the members found then and reads only their states again. A run of
    // random holds, direct wakes, group updates, marks, removals and changed cells must leave,
    // after every step, the same jobs and cells as the same run without kept walks.
    constexpr int32_t kWidth = 14;
    constexpr int32_t kHeight = 10;
    const auto run = [&](bool keepWalks) {
        // Both runs start from a new manager, a new world and the same seed. They stay comparable
        // only while they draw the same random numbers, so a draw made in one run alone would
        // shift everything after it.
        AIManager::ReleaseInstance();
        jobs = AIManager::Instance();
        world.Create(kWidth, kHeight);
        Config::Instance()->invalidtasklifetime = 3.0f;
        Random::Seed(41);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                // Three cells in four are hidden, which lets dig jobs join their neighbours and
                // grow into large groups. A cell in six has no block.
                world.GetCell(x, y)->flags = Random::Int(4) == 0 ? 0 : CellFlags::kHidden;
                world.GetCell(x, y)->front = static_cast<int16_t>(Random::Int(6) == 0 ? -1 : Block("rock").id);
            }
        // Large groups of dig jobs with a few fire jobs among them.
        for (int32_t n = 0; n < 90; ++n)
        {
            const CellPos cell{Random::Int(kWidth), Random::Int(kHeight)};
            if (Random::Int(8) == 0)
                jobs->AddExtinguishTask(cell);
            else
                jobs->AddDigTask(cell);
        }
        std::vector<std::string> states;
        // Opened only for the run that keeps its walks, and after the first jobs are placed. It
        // lives until the lambda returns, so it covers all the steps.
        std::optional<GroupWalkMemory::Scope> keptWalks;
        if (keepWalks)
            keptWalks.emplace(jobs->GetGroupWalks());
        for (int32_t step = 0; step < 1200; ++step)
        {
            const CellPos cell{Random::Int(kWidth), Random::Int(kHeight)};
            const int32_t action = Random::Int(24);
            const std::vector<Ref<CharTask>>& list = jobs->GetTasks();
            // An empty list ends the run early. The comparison of lengths and the lower bound of
            // 1000 steps below make sure that such a run cannot pass unnoticed.
            if (list.empty())
                break;
            // A copy of the Ref, so the job stays alive while RemoveTask takes it out of the list.
            // Action, cell and job are drawn on every step, used or not, which keeps the draws
            // simple to follow.
            const Ref<CharTask> job = list[static_cast<size_t>(Random::Int(static_cast<int32_t>(list.size())))];
            if (action < 12)
                jobs->HoldTask(job.Get(), Random::Int(5));
            else if (action < 16)
                job->active = 1;
            else if (action < 19)
                jobs->UpdateJobGroup(job.Get());
            else if (action == 19)
                jobs->AddDigTask(cell);
            else if (action == 20)
                jobs->RemoveTask(job.Get());
            else if (action == 21)
            {
                // A block dug out or built, told to the job manager.
                world.GetCell(cell.x, cell.y)->front =
                    static_cast<int16_t>(world.GetCell(cell.x, cell.y)->front < 0 ? Block("rock").id : -1);
                jobs->OnCellChanged(cell);
            }
            else if (action == 22)
                world.ClearCellFlags(cell.x, cell.y, CellFlags::kHidden);
            else
                jobs->PostponeTask(job.Get(), Random::Int(5));
            // The state holds the jobs in list order with their active, keepMarker and holdTime
            // values, then the flags of each cell. A change in the order of the list therefore
            // counts as a difference too.
            std::string state = "action " + std::to_string(action) + " at " + std::to_string(cell.x) + "," +
                                std::to_string(cell.y) + ": ";
            for (const Ref<CharTask>& listed : list)
                state += std::to_string(listed->cell.x) + "," + std::to_string(listed->cell.y) + " a" +
                         std::to_string(listed->active) + " k" + std::to_string(listed->keepMarker) + " h" +
                         std::to_string(listed->holdTime) + "; ";
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    state += std::to_string(world.GetCell(x, y)->flags) + "/" +
                             std::to_string(world.GetCell(x, y)->extraFlags) + " ";
            states.push_back(std::move(state));
        }
        return states;
    };
    const std::vector<std::string> kept = run(true);
    const std::vector<std::string> walked = run(false);
    ASSERT_EQ(kept.size(), walked.size());
    ASSERT_GT(kept.size(), 1000u);
    // Comparing step by step stops at the first difference, and the action and cell at the start
    // of the text tell what caused it.
    for (size_t step = 0; step < kept.size(); ++step)
        ASSERT_EQ(kept[step], walked[step]) << "step " << step;
}

TEST_F(JobOrdersTest, MarkingCellByCellLeavesWhatAFullGroupWalkLeaves)
{
    // A new mark's group update stops at the jobs the last update of the same instant renewed. A
    // run of random marks among upkeeps, holds, cancels, cell locks and frames must leave, after
    // every step, the same jobs and cells as the same run whose every mark walks its whole group
    // (a change far from every job ends the renewal before each of its marks).
    constexpr int32_t kWidth = 16;
    constexpr int32_t kHeight = 12;
    const auto run = [&](bool fullWalks) {
        // A fresh job manager: its timers decide when a frame's upkeep runs.
        AIManager::ReleaseInstance();
        jobs = AIManager::Instance();
        world.Create(kWidth, kHeight);
        Config::Instance()->invalidtasklifetime = 3.0f;
        Random::Seed(23);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                // One cell in three is hidden here, against three in four in the test above, so
                // more of the dig jobs stand in revealed ground.
                world.GetCell(x, y)->flags = Random::Int(3) == 0 ? CellFlags::kHidden : 0;
                world.GetCell(x, y)->front = static_cast<int16_t>(Random::Int(8) == 0 ? -1 : Block("rock").id);
            }
        std::vector<std::string> states;
        for (int32_t step = 0; step < 1500; ++step)
        {
            const CellPos cell{Random::Int(kWidth), Random::Int(kHeight)};
            const int32_t action = Random::Int(20);
            const std::vector<Ref<CharTask>>& list = jobs->GetTasks();
            // Draws an index when called, so it may be used only after checking that the list is
            // not empty. It returns a copy of the Ref, which keeps the job alive for the length of
            // the call it is passed to.
            const auto anyJob = [&] {
                return list[static_cast<size_t>(Random::Int(static_cast<int32_t>(list.size())))];
            };
            if (action < 10)
            {
                // The cell lies far outside the world, so no job is near it. The call draws no
                // random number in this test, which keeps both runs on the same sequence.
                if (fullWalks)
                    jobs->OnCellChanged(CellPos{-100, -100});
                jobs->AddDigTask(cell);
            }
            else if (action == 10)
                jobs->UpkeepTasks();
            else if (action < 14 && !list.empty())
                jobs->HoldTask(anyJob().Get(), Random::Int(5));
            else if (action == 14 && !list.empty())
                jobs->RemoveTask(anyJob().Get());
            else if (action == 15)
                jobs->CancelTasksAt(cell, CharTask::kDig);
            else if (action == 16)
            {
                // The world locks a cell and tells the job manager.
                world.SetCellFlags(cell.x, cell.y, CellFlags::kFrontLocked);
                jobs->OnCellChanged(cell);
            }
            else if (action == 17)
                world.ClearCellFlags(cell.x, cell.y, CellFlags::kFrontLocked);
            else if (action > 17)
                jobs->Update(0.5f);
            // The step's action and cell lead, so that a difference names what made it.
            std::string state = "action " + std::to_string(action) + " at " + std::to_string(cell.x) + "," +
                                std::to_string(cell.y) + ": ";
            for (const Ref<CharTask>& job : list)
                state += std::to_string(job->cell.x) + "," + std::to_string(job->cell.y) + " a" +
                         std::to_string(job->active) + " k" + std::to_string(job->keepMarker) + " h" +
                         std::to_string(job->holdTime) + "; ";
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    state += std::to_string(world.GetCell(x, y)->flags) + "/" +
                             std::to_string(world.GetCell(x, y)->extraFlags) + " ";
            states.push_back(std::move(state));
        }
        return states;
    };
    const std::vector<std::string> renewed = run(false);
    const std::vector<std::string> walked = run(true);
    ASSERT_EQ(renewed.size(), walked.size());
    size_t marked = 0;
    for (size_t step = 0; step < renewed.size(); ++step)
    {
        ASSERT_EQ(renewed[step], walked[step]) << "step " << step;
        // Each job writes exactly one semicolon into the state and the cell part writes none, so
        // counting them gives the length of the job list at that step.
        marked = std::max(marked, static_cast<size_t>(std::count(renewed[step].begin(), renewed[step].end(), ';')));
    }
    // Guards the test itself: with few jobs, stopping early and walking the whole group would
    // hardly differ, and equal states would prove little.
    EXPECT_GT(marked, 40u) << "the run grows groups of many jobs";
}

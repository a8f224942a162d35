// The dwarf's digging: the blows a block needs on arrival, the blows on the work animation's
// "attack" markers, the break with its drops and what follows, the failures on arrival and while
// working, the tool choice and the ore bonus the world reads from the digger.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Sets up a 12 x 12 world with a stone floor and drives the dwarf's digging step by step. The
// helpers build on each other: TakeJob() gives the job and fills in the path search, Arrive() puts
// the dwarf at the end of its path, StartDigging() passes the turn to the block, and Blow() fires
// one marker. A test can enter at the step it needs without waiting for searches or animations.
// The dwarves are owned here, while the manager holds plain pointers to them.
class WorkerDigTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The miner parameter 1.5 scales the skill: a value of 20 gives a divisor of 1 + 20/100 x
        // 1.5 = 1.3, which the table of blows relies on.
        dir.Write(Skills::kFile, R"(<skills><skill name="miner" title="Miner" properties="miner=1.5"/>
            <skill name="logger" title="Logger" properties="logger=1"/></skills>)");
        Skills::LoadDefinitions();
        // The tools differ in just what the choice weighs: the kind of block they serve
        // (apply_tool1 or apply_tool2) and their speed. stone_dagger has neither and is the
        // fallback; charm adds to the drops and helmet allows work under water.
        Resources(R"(<resource name="stone"/><resource name="wood"/><resource name="ore"/>
            <resource name="stone_dagger"/>
            <resource name="pick" class="pick" properties="apply_tool1,speed=2"/>
            <resource name="fastpick" class="pick" properties="apply_tool1,speed=4"/>
            <resource name="shovel" class="axe" properties="apply_tool2,speed=1"/>
            <resource name="blunt" class="axe" properties="apply_tool1,speed=0"/>
            <resource name="charm" class="item" properties="miner_drop=1"/>
            <resource name="helmet" class="item" properties="diver_helm"/>)");
        // Only soil names a tool kind, the second. The tree's column parts become block types of
        // their own, found by joined names: toptree, pillartree and bottomtree.
        Blocks(R"(<block name="rock" resource="stone" extract="3" properties="stone"/>
            <block name="soil" resource="stone" extract="2" properties="dirt,apply_tool2"/>
            <block name="vein" resource="ore" extract="1" properties="resource,stone"/>
            <block name="vine" resource="wood" extract="1" properties="creep_plant"/>
            <block name="tree" resource="wood" extract="2" properties="tree"><collumn>
                <block name="top"/><block name="pillar"/><block name="bottom"/></collumn></block>)");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        // Flags are cleared in each cell so that a dig mark found later can only come from the
        // code under test.
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x)
                world.GetCell(CellPos{x, y})->flags = 0;
        // A floor on row 9.
        for (int32_t x = 0; x < 12; ++x)
            Front(x, 9, "rock");
        // A fixed seed makes whatever is drawn from Random the same in each run.
        Random::Seed(3);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        // The pointer is not kept: the manager is reached, and released in TearDown, through its
        // static functions.
        new BlocksManager();
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        // The dwarves go first, while the managers and the world they were made with still exist.
        dwarves.clear();
        AIManager::ReleaseInstance();
        BlocksManager::ReleaseInstance();
        StoreAchievements::Shutdown();
        Store::Shutdown();
        Config::ReleaseInstance();
        // The counting listeners are registered with this fixture as owner and write to local
        // variables of a test, so they must not stay behind.
        RemoveGlobalEventListeners(this);
        Worker::ResetSpeechTimes();
        WorldDataTest::TearDown();
    }
    int32_t Id(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // Writes the block straight into the cell, with none of the game's reactions to building. Rows
    // count downwards: row 8 is the one just above the floor, and a tree grows towards smaller
    // rows.
    void Front(int32_t x, int32_t y, const char* name)
    {
        world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(Id(name));
    }
    // A dwarf standing on the floor with a work animation that fires markers on demand.
    Worker& Dwarf(int32_t x)
    {
        // Each dwarf has its own allocation, so the returned reference and the manager's pointer
        // stay valid when the vector grows.
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(x, 8);
        // Identifiers run 1001, 1002 and so on, since the new dwarf is already counted. The ore
        // bonus finds its digger by this number.
        dwarf.SetIdentity(new BaseIdentifierItem(1000 + dwarves.size()));
        // The slots must exist before they are filled by index. Only the four named below get an
        // animation; the others stay empty.
        dwarf.GetAnimations().resize(static_cast<size_t>(Worker::kAnimationSlots));
        for (const char* name : {"stop", "dig", "cut", "move"})
            dwarf.GetAnimations()[static_cast<size_t>(Worker::AnimationSlot(name))] =
                Ref<IAnimation>(new FakeAnimation());
        // Registered so that the world and the job code can find the dwarf through the manager.
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    // The dwarf takes the job; its searches find the way of the cells (of no points when none
    // are given) and the job starts.
    void TakeJob(Worker& dwarf, CharTask* job, const std::vector<vec2i>& way = {})
    {
        Ref<AIManager::Candidate> offer(new AIManager::Candidate());
        offer->worker = &dwarf;
        offer->task = Ref<CharTask>(job);
        offer->goal = job->GetCell();
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(dwarf.TakeTask(*offer));
        PathMan* planner = dwarf.GetPathPlanner();
        // The searches are completed by hand instead of being run. The length counts steps, not
        // points: a way of five cells gives 4. Without a way it is 2 and the list of points stays
        // empty.
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            PathContainer* container = planner->At(i)->container.Get();
            planner->At(i)->done = 1;
            container->found = 1;
            container->length = way.empty() ? 2 : static_cast<int32_t>(way.size()) - 1;
            for (const vec2i& cell : way)
                container->points.push_back(Ref<PathPoint>(new PathPoint(cell.x, cell.y, nullptr)));
        }
        // Picks up the finished searches and starts the job; only now does the dwarf's activity
        // become digging.
        dwarf.UpdateJobStart();
        ASSERT_EQ(dwarf.GetActivity(), Worker::kActivityDig);
    }
    // The dwarf takes the job and stands beside its cell, arrived.
    void Arrive(Worker& dwarf, CharTask* job)
    {
        TakeJob(dwarf, job);
        const vec2i here = dwarf.GetOccupiedCell();
        // The path consists of the dwarf's own cell, so he already stands at its end. The goal is
        // the job's cell, to be reached from beside it.
        dwarf.SetPath(std::vector<vec2i>{here}, vec2i(job->GetCell().x, job->GetCell().y), AI::kArriveBesideGoal, true);
        // Set directly, because DoDigTask() is about to be called as on arrival and no walk has
        // taken place.
        dwarf.SetStateRaw(AI::kStateArrived);
    }
    // Arrival, then the turn to the block ends in the working state.
    void StartDigging(Worker& dwarf, CharTask* job)
    {
        Arrive(dwarf, job);
        // This call works out the blows needed, marks the cell and starts the turn to the block.
        // The next two lines put in place what the end of that turn would bring, so it has to come
        // first.
        dwarf.DoDigTask(0.1f);
        dwarf.SetStateRaw(AI::kStateWorking);
        dwarf.SetAnimationIndex(Worker::AnimationSlot("dig"));
    }
    // One marker and one dispatch make one blow. Code that answers a blow clears the marker, so it
    // has to be set again each time.
    static void Blow(Worker& dwarf)
    {
        dwarf.GetCurrentAnimation()->SetEvent(String("attack"));
        dwarf.DispatchActivity(0.1f);
    }

    AIManager* manager = nullptr;
    // Sole owner of the dwarves. Tests that loop over cases clear it to begin each case with a
    // fresh dwarf.
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerDigTest, TheBlowsABlockNeedsOnArrival)
{
    // Read from the block type, so the expectations follow the definition instead of repeating a
    // number.
    const float tree = world.GetBlockType(Id("pillartree"))->GetTotalExtract();
    struct Case
    {
        const char* what;
        int32_t column;   // rows of tree above the floor, 0 for a rock at (6, 8)
        const char* tool; // equipped in slot 3, null for none
        float miner;      // skill value, 0 for none
        float expected;   // before the 0.76 share
        const char* held; // the tool in hand
    } cases[] = {
        {"a rock with the fallback tool", 0, nullptr, 0.0f, 3.0f, "stone_dagger"},
        {"a pick of speed 2 halves it", 0, "pick", 0.0f, 1.5f, "pick"},
        {"a miner of 20 at parameter 1.5 divides by 1.3", 0, nullptr, 20.0f, 3.0f / 1.3f, "stone_dagger"},
        {"a tree column of height 5: factor 2.5", 5, nullptr, 0.0f, tree * 2.5f, "stone_dagger"},
        {"a tree of height 1: factor 1, never below", 1, nullptr, 0.0f, tree, "stone_dagger"},
    };
    // The table gives the strength before the arrival share. A pick of speed 2 turns 3 into 1.5,
    // and x 0.76 leaves 1.14. A column counts half its height: 5 gives 2.5, while 1 would give 0.5
    // and is raised to 1.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The old dwarves are dropped before the world they stand in is built again. The new world
        // has no blocks, so the floor is laid once more.
        dwarves.clear();
        world.Create(12, 12);
        for (int32_t x = 0; x < 12; ++x)
            Front(x, 9, "rock");
        CellPos cell{6, 8};
        if (c.column == 0)
            Front(6, 8, "rock");
        else
        {
            // Builds upwards from the floor: for a height of 5, i = 0 is the bottom at row 8 and i
            // = 4 the top at row 4. A single block is a pillar, and that case has to be tested
            // first, since i = 0 would otherwise make it a bottom.
            for (int32_t i = 0; i < c.column; ++i)
                Front(6, 8 - i,
                      c.column == 1       ? "pillartree"
                      : i == 0            ? "bottomtree"
                      : i + 1 == c.column ? "toptree"
                                          : "pillartree");
        }
        // Column 5 is directly left of the block at 6, which is why the turn below goes to the
        // right.
        Worker& dwarf = Dwarf(5);
        if (c.tool)
            dwarf.SetSlotItem(3, Res(c.tool));
        if (c.miner > 0.0f)
        {
            ASSERT_TRUE(dwarf.GetSkills().AddOrImproveByName("miner", c.miner));
        }
        CharTask* job = manager->AddDigTask(cell);
        Arrive(dwarf, job);
        dwarf.DoDigTask(0.1f);
        EXPECT_NEAR(dwarf.GetWorkTime(), c.expected * 0.76f, 1e-4f);
        EXPECT_EQ(dwarf.GetHeldWeapon(), Res(c.held));
        EXPECT_EQ(dwarf.GetState(), AI::kStateToRightSide) << "the block is to the right: the dwarf turns to it";
        EXPECT_TRUE(world.TestCellFlags(6, 8, CellFlags::kMarked)) << "the cell carries its dig mark";
        // The job is removed before the next case replaces the dwarf and the world it refers to.
        manager->RemoveTask(job);
    }
}

TEST_F(WorkerDigTest, TheDiggerSetsOutWithTheToolForItsBlockInHand)
{
    Front(8, 8, "rock");
    Worker& dwarf = Dwarf(3);
    dwarf.SetSlotItem(3, Res("pick"));
    // -1 means an empty hand: owning the pick in slot 3 does not yet put it there.
    ASSERT_EQ(dwarf.GetHeldWeapon(), -1);
    CharTask* job = manager->AddDigTask(CellPos{8, 8});
    // A real way is needed here, since the dwarf is to set out walking. It ends at (7, 8), the
    // cell beside the block.
    TakeJob(dwarf, job, {vec2i(3, 8), vec2i(4, 8), vec2i(5, 8), vec2i(6, 8), vec2i(7, 8)});
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
    EXPECT_EQ(dwarf.GetHeldWeapon(), Res("pick"));
    // A change of equipment chooses the hand item again: the digger keeps the job's tool.
    dwarf.SetHeldWeapon(-1);
    dwarf.UpdateHeldItem();
    EXPECT_EQ(dwarf.GetHeldWeapon(), Res("pick"));
    manager->RemoveTask(job);
}

TEST_F(WorkerDigTest, DwarvesOnOneTreeColumnShareItsBlows)
{
    // Five blocks from row 4 to row 8, so the column's factor is 2.5 as in the table above.
    for (int32_t y = 4; y <= 8; ++y)
        Front(6, y, y == 8 ? "bottomtree" : y == 4 ? "toptree" : "pillartree");
    const float strength = world.GetBlockType(Id("pillartree"))->GetTotalExtract() * 2.5f;
    Worker& first = Dwarf(5);
    Worker& second = Dwarf(7);
    CharTask* a = manager->AddDigTask(CellPos{6, 8});
    CharTask* b = manager->AddDigTask(CellPos{6, 6});
    // The first two dwarves are put to work by hand, without a path or an arrival, because only
    // their state and their work times matter.
    a->worker = &first;
    b->worker = &second;
    first.SetStateRaw(AI::kStateWorking);
    second.SetStateRaw(AI::kStateWorking);
    // One time lies above the coming share and one below it, so both sides of the comparison are
    // covered.
    first.SetWorkTime(100.0f);
    second.SetWorkTime(1.0f);
    Worker& third = Dwarf(5);
    CharTask* c = manager->AddDigTask(CellPos{6, 7});
    Arrive(third, c);
    third.DoDigTask(0.1f);
    // Three dwarves now dig the column, so each is given a third of its strength. Only the
    // newcomer's time also gets the 0.76 share; the first dwarf's 100 falls to the plain third.
    EXPECT_NEAR(third.GetWorkTime(), strength / 3.0f * 0.76f, 1e-4f);
    EXPECT_NEAR(first.GetWorkTime(), strength / 3.0f, 1e-4f) << "a longer work time is lowered";
    EXPECT_FLOAT_EQ(second.GetWorkTime(), 1.0f) << "a shorter one stays";
}

TEST_F(WorkerDigTest, EachAttackMarkerIsOneBlowAndTheLastBreaksTheBlockWithItsDrops)
{
    int hits = 0;
    int completes = 0;
    AddGlobalEventListener(HashString("Worker_HitBlock"), GlobalEventListener{new CountingListener(&hits), this});
    // The fixture is the owner here as well, which lets TearDown remove both listeners at once.
    AddGlobalEventListener(HashString("Worker_DigComplete"),
                           GlobalEventListener{new CountingListener(&completes), this});
    Front(6, 8, "rock");
    Worker& dwarf = Dwarf(5);
    CharTask* job = manager->AddDigTask(CellPos{6, 8});
    StartDigging(dwarf, job);
    // 3 x 0.76 = 2.28: three blows of strength 1.
    const size_t before = world.GetDroppedEntities().size();
    // Time alone passes here; the animation has no marker set.
    dwarf.DispatchActivity(0.1f);
    EXPECT_EQ(hits, 0) << "no marker, no blow";
    Blow(dwarf);
    Blow(dwarf);
    EXPECT_EQ(hits, 2);
    EXPECT_TRUE(dwarf.GetCurrentAnimation()->GetEvent().empty()) << "each blow clears its marker";
    EXPECT_EQ(world.GetFrontBlockIndex(6, 8), Id("rock"));
    // Blows are therefore not subtracted from the work time. They add up separately and are
    // compared with it: after two, 2 is still less than 2.28, and the third passes it.
    EXPECT_FLOAT_EQ(dwarf.GetWorkTime(), 3.0f * 0.76f) << "the work time only falls to 0 with the mark";
    // An elevator whose shaft ends on the block.
    Ref<ElevatorFunicularEntity> elevator(new ElevatorFunicularEntity(6, 4, 7));
    Blow(dwarf);
    EXPECT_EQ(world.GetFrontBlockIndex(6, 8), -1) << "the last blow breaks the block in the same frame";
    EXPECT_EQ(elevator->GetShaft().size(), 5u) << "the shaft reaches into the opened cell at once";
    EXPECT_EQ(completes, 1);
    EXPECT_GT(world.GetDroppedEntities().size(), before) << "its drops fall";
    EXPECT_FLOAT_EQ(dwarf.GetBlocksDug(), 1.0f);
    EXPECT_EQ(manager->FindTask(CellPos{6, 8}, CharTask::kDig), nullptr) << "the job is done";
    EXPECT_EQ(dwarf.GetTask(), nullptr);
    // Compare the test with a second job beside this one, where the dwarf ends without any
    // activity and can take it at once.
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityTimedIdle) << "no job next door: a short idle";
    EXPECT_TRUE(dwarf.HasGrab()) << "the fall catch is armed";
}

TEST_F(WorkerDigTest, ACellDugOutOnABiomeLevelIsAPointOfTheMatch)
{
    struct BiomeSource final : GameSession::ISource
    {
        bool biome = false;
        int32_t GetNetworkMode() const override { return GameSession::kNetworkAlone; }
        GameSession::Peers GetPeers() const override { return {}; }
        bool IsBiomeLevel() const override { return biome; }
        bool IsFullLight() const override { return false; }
        bool IsPointerLightOff() const override { return false; }
        bool IsCrasherMode() const override { return false; }
    } source;
    // The source set here is local to the test, so the earlier one is remembered and put back
    // before this one goes out of scope.
    const GameSession::ISource* previous = GameSession::GetSource();
    GameSession::SetSource(&source);
    // The statistics are shared by the program; starting from 0 makes the exact comparison below
    // valid.
    MatchStatistics::Set(MatchStatistics::kPoints, 0.0f);
    // The ordinary level comes first: its block must leave the points at 0, so the single point
    // after the second pass can only be the biome's.
    for (bool biome : {false, true})
    {
        source.biome = biome;
        Front(6, 8, "rock");
        Worker& dwarf = Dwarf(5);
        StartDigging(dwarf, manager->AddDigTask(CellPos{6, 8}));
        // Three blows suffice for a rock: 3 x 0.76 = 2.28.
        for (int blow = 0; blow < 3; ++blow)
            Blow(dwarf);
        ASSERT_EQ(world.GetFrontBlockIndex(6, 8), -1);
        EXPECT_EQ(MatchStatistics::Get(MatchStatistics::kPoints), biome ? 1.0f : 0.0f) << biome;
    }
    MatchStatistics::Set(MatchStatistics::kPoints, 0.0f);
    GameSession::SetSource(previous);
}

TEST_F(WorkerDigTest, AJobNextDoorFreesTheDwarfForItAndAWorkTimeBelowMinusTwoBreaksWithoutABlow)
{
    Front(6, 8, "rock");
    Front(7, 8, "rock");
    Worker& dwarf = Dwarf(5);
    CharTask* job = manager->AddDigTask(CellPos{6, 8});
    // The neighbouring job is the only thing that sets this case apart from a normal finish. It is
    // left untaken here.
    manager->AddDigTask(CellPos{7, 8});
    StartDigging(dwarf, job);
    // Set below the limit of -2 by hand. The dispatch that follows has no marker, so the break can
    // only come from the work time.
    dwarf.SetWorkTime(-2.5f);
    dwarf.DispatchActivity(0.1f);
    EXPECT_EQ(world.GetFrontBlockIndex(6, 8), -1);
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
    EXPECT_EQ(dwarf.GetTask(), nullptr);
}

// Each block plays one failure through. They share one world, so a block that needs the rock lays
// it again and takes its job away at the end.
TEST_F(WorkerDigTest, FailuresOnArrivalAndWhileWorking)
{
    {
        SCOPED_TRACE("an empty job on arrival");
        Front(6, 8, "rock");
        Worker& dwarf = Dwarf(5);
        CharTask* job = manager->AddDigTask(CellPos{6, 8});
        Arrive(dwarf, job);
        // The job is emptied between arrival and the start of work, so DoDigTask() has to check it
        // again rather than rely on the earlier acceptance.
        job->valid = 0;
        dwarf.DoDigTask(0.1f);
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
        manager->RemoveTask(job);
    }
    {
        SCOPED_TRACE("not at the path's goal");
        Worker& dwarf = Dwarf(2);
        CharTask* job = manager->AddDigTask(CellPos{6, 8});
        Arrive(dwarf, job);
        // The path now ends at (3, 8) while the dwarf stands at (2, 8). Being in the arrived state
        // is not enough, and the cell must not be marked from afar.
        dwarf.SetPath(std::vector<vec2i>{vec2i(2, 8), vec2i(3, 8)}, vec2i(6, 8), AI::kArriveBesideGoal, true);
        dwarf.DoDigTask(0.1f);
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        EXPECT_FALSE(world.TestCellFlags(6, 8, CellFlags::kMarked));
        manager->RemoveTask(job);
    }
    {
        SCOPED_TRACE("a job for an object that is no longer at the cell");
        Front(6, 8, "rock");
        Worker& dwarf = Dwarf(5);
        CharTask* job = manager->AddDigTask(CellPos{6, 8});
        Arrive(dwarf, job);
        // The entity is alive but was not placed in the world, so a look at the cell cannot find
        // it. Such a job has lost its purpose for anyone, which is why it is removed and not just
        // given up.
        Ref<ItemEntity> gone(new ItemEntity());
        job->SetEntity(gone.Get());
        job->removeBlock = -1;
        dwarf.DoDigTask(0.1f);
        EXPECT_EQ(manager->FindTask(CellPos{6, 8}, CharTask::kDig), nullptr) << "the job is removed";
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    }
    {
        SCOPED_TRACE("the block vanished while working");
        Front(6, 8, "rock");
        Worker& dwarf = Dwarf(5);
        CharTask* job = manager->AddDigTask(CellPos{6, 8});
        StartDigging(dwarf, job);
        // The rock is taken away behind the job's back. The cell keeps its mark, so it is the
        // missing block that ends the work.
        world.GetCell(CellPos{6, 8})->front = -1;
        Blow(dwarf);
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone) << "the job is abandoned";
        EXPECT_EQ(dwarf.GetTask(), nullptr);
        manager->RemoveTask(job);
    }
    {
        SCOPED_TRACE("the cell lost its mark while working");
        Front(6, 8, "rock");
        Worker& dwarf = Dwarf(5);
        CharTask* job = manager->AddDigTask(CellPos{6, 8});
        StartDigging(dwarf, job);
        // The opposite case: the rock stays and only the mark goes, as when the order to dig is
        // withdrawn. The dwarf has to stop before the blow lands.
        world.ClearCellFlags(6, 8, CellFlags::kMarked);
        Blow(dwarf);
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        EXPECT_EQ(world.GetFrontBlockIndex(6, 8), Id("rock")) << "no blow was struck";
        manager->RemoveTask(job);
    }
}

TEST_F(WorkerDigTest, TheToolForABlock)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> slots; // slots 0, 1, 2 ...
        const char* block;
        const char* expected;
    } cases[] = {
        {"nothing equipped: the fallback", {}, "rock", "stone_dagger"},
        {"a block without tool kinds takes the first kind", {"shovel", "pick"}, "rock", "pick"},
        {"the faster of two", {"pick", "fastpick"}, "rock", "fastpick"},
        {"a tie goes to the earlier slot", {"fastpick", "pick", "fastpick"}, "rock", "fastpick"},
        {"speed 0 is never taken", {"blunt"}, "rock", "stone_dagger"},
        {"a block of the second kind", {"pick", "shovel"}, "soil", "shovel"},
        {"no block type: either kind", {"pick", "shovel"}, nullptr, "pick"},
        {"an index outside the table counts as no block", {"shovel", "pick"}, "outside", "pick"},
    };
    // A block that names no tool kind is treated as the first kind, so for rock the shovel in slot
    // 0 is passed over and the pick in slot 1 taken. Soil asks for the second kind and reverses
    // that. Without a block both kinds are allowed.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        Worker& dwarf = Dwarf(3);
        for (size_t i = 0; i < c.slots.size(); ++i)
            dwarf.SetSlotItem(static_cast<int32_t>(i), Res(c.slots[i]));
        // No block becomes -1, and "outside" becomes 999, an index past the end of the small block
        // table.
        const int32_t block = !c.block ? -1 : std::string(c.block) == "outside" ? 999 : Id(c.block);
        EXPECT_EQ(dwarf.ChooseTool(block), Res(c.expected));
    }
}

TEST_F(WorkerDigTest, TheDiggersOreBonusDropsOneMoreUnitOfEachResource)
{
    for (bool charm : {false, true})
    {
        SCOPED_TRACE(charm);
        dwarves.clear();
        // Laid again in each pass, because the crash below removes it.
        Front(6, 8, "vein");
        Worker& dwarf = Dwarf(5);
        if (charm)
            dwarf.SetSlotItem(6, Res("charm"));
        EXPECT_FLOAT_EQ(dwarf.GetMinerDropBonus(), charm ? 1.0f : 0.0f);
        const size_t before = world.GetDroppedEntities().size();
        // The block is broken directly, without a dig job. The world is given only the digger's
        // identifier and must find the dwarf, and through him the bonus, by it.
        world.CrashBlock(6, 8, -1, dwarf.GetIdentity()->GetIdentifier(), 0, false, true);
        // The vein yields one unit of ore, and the charm's miner_drop=1 adds one more: 1 + 1 = 2.
        // The difference is used because the first pass's drop is still lying there.
        EXPECT_EQ(world.GetDroppedEntities().size() - before, charm ? 2u : 1u);
    }
}

// Runs the whole chain through the normal updates: unlike TakeJob(), nothing here completes the
// searches or sets a state by hand. Only the animation's markers are still supplied by the test.
TEST_F(WorkerDigTest, ADwarfWalksToAMarkedBlockDigsItOutAndItsDropsFall)
{
    Front(8, 8, "rock");
    Worker& dwarf = Dwarf(2);
    // The body of the shipped definition.
    dwarf.SetSize(30, 50);
    dwarf.SetWalkSpeed(80);
    dwarf.SetCell(2, 8);
    CharTask* job = manager->AddDigTask(CellPos{8, 8});
    Ref<AIManager::Candidate> offer(new AIManager::Candidate());
    offer->worker = &dwarf;
    offer->task = Ref<CharTask>(job);
    offer->goal = job->GetCell();
    ASSERT_TRUE(dwarf.TakeTask(*offer));
    const size_t before = world.GetDroppedEntities().size();
    int32_t frame = 0;
    int32_t blows = 0;
    std::string trail;
    // The limit keeps a dwarf that got stuck from hanging the test: 2000 frames of 0.05 seconds
    // are 100 seconds of game time.
    for (; frame < 2000 && world.GetFrontBlockIndex(8, 8) != -1; ++frame)
    {
        // The work animation reaches its attack marker every half second.
        if (dwarf.GetState() == AI::kStateWorking && frame % 10 == 0 && dwarf.GetCurrentAnimation())
        {
            dwarf.GetCurrentAnimation()->SetEvent(String("attack"));
            ++blows;
        }
        // The state is remembered to note each change as frame:state/activity@cell. The trail is
        // printed only if the block is not dug out, to show where the dwarf stopped.
        const int32_t was = dwarf.GetState();
        dwarf.Update(0.05f);
        world.Update(0.05f);
        if (dwarf.GetState() != was)
            trail += " " + std::to_string(frame) + ":" + std::to_string(dwarf.GetState()) + "/" +
                     std::to_string(dwarf.GetActivity()) + "@" + std::to_string(dwarf.GetOccupiedCell().x) + "," +
                     std::to_string(dwarf.GetOccupiedCell().y);
    }
    ASSERT_EQ(world.GetFrontBlockIndex(8, 8), -1) << "dug out after " << frame << " frames, state " << dwarf.GetState()
                                                  << ", activity " << dwarf.GetActivity() << trail;
    // Also shows that no marker was wasted: each one set during the work counted as a blow.
    EXPECT_EQ(blows, 3) << "three blows for a strength of 3 x 0.76";
    EXPECT_EQ(dwarf.GetAnimationIndex(), Worker::AnimationSlot("dig")) << "it dug with its dig animation";
    EXPECT_LE(std::abs(dwarf.GetOccupiedCell().x - 8), 1) << "beside the block";
    EXPECT_GT(world.GetDroppedEntities().size(), before) << "the block dropped its resources";
}

TEST_F(WorkerDigTest, ACreepingPlantOnThePathIsDugOutAndTheSavedJobTakenBack)
{
    Front(10, 8, "rock");
    // The plant stands at (4, 8), between the dwarf and the rock, and closes the way he is about
    // to be given.
    Front(4, 8, "vine");
    Worker& dwarf = Dwarf(2);
    CharTask* job = manager->AddDigTask(CellPos{10, 8});
    Arrive(dwarf, job);
    const std::vector<vec2i> way{vec2i(2, 8), vec2i(3, 8), vec2i(4, 8), vec2i(5, 8)};
    // Replaces the one-cell path from Arrive() with a way that leads through the plant. Its goal
    // (9, 8) is remembered and must come back with the job.
    dwarf.SetPath(way, vec2i(9, 8), AI::kArriveBesideGoal, true);
    dwarf.SetStateRaw(AI::kStateWalking);
    // One step before the plant, so that it is the next cell on the way when the obstacle check
    // runs.
    dwarf.SetCell(3, 8);
    dwarf.CheckPathObstacle();
    ASSERT_EQ(dwarf.GetInterruptedTask(), job) << "the job is set aside";
    ASSERT_NE(dwarf.GetTask(), job);
    // A new job has been made for the plant's cell, and the dwarf holds it in place of the rock's.
    EXPECT_EQ(dwarf.GetTask()->GetCell(), (CellPos{4, 8}));
    EXPECT_EQ(dwarf.GetState(), AI::kStateToRightSide) << "the dwarf turns to the plant";
    // Exactly the vine's extract of 1, so a single blow is enough below. With the usual share it
    // would be 0.76.
    EXPECT_FLOAT_EQ(dwarf.GetWorkTime(), 1.0f) << "no skill and no 0.76 share for an obstacle";
    // Skips the turn to the plant in the same way as StartDigging().
    dwarf.SetStateRaw(AI::kStateWorking);
    dwarf.SetAnimationIndex(Worker::AnimationSlot("dig"));
    Blow(dwarf);
    EXPECT_EQ(world.GetFrontBlockIndex(4, 8), -1) << "the plant is gone";
    // The job, its activity, the walking state and the path goal return together; without the path
    // the dwarf would not know where to go on.
    EXPECT_EQ(dwarf.GetTask(), job) << "the saved job is taken back";
    EXPECT_EQ(dwarf.GetInterruptedTask(), nullptr);
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityDig);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
    EXPECT_EQ(dwarf.GetPathGoal(), vec2i(9, 8)) << "with its path";
}

TEST_F(WorkerDigTest, AJobUnderWaterTakesADivingHelmetOrIsGivenUp)
{
    const CellPos cell{6, 8};
    Front(6, 8, "rock");
    const int32_t helmet = Res("helmet");
    Worker& dwarf = Dwarf(5);
    CharTask* job = manager->AddDigTask(cell);
    Arrive(dwarf, job);
    // A dry job needs no helmet.
    EXPECT_TRUE(dwarf.TakeDivingHelmet());
    EXPECT_EQ(dwarf.GetHeadgear(), -1);
    // Under water: the first helmet in stock, none without.
    Water::SetCellWater(world, cell, 5);
    // No helmet is in stock yet, so the same call now fails for the flooded cell.
    EXPECT_FALSE(dwarf.TakeDivingHelmet());
    VoduvResource::Get(helmet)->SetStockCount(1);
    EXPECT_TRUE(dwarf.TakeDivingHelmet());
    EXPECT_EQ(dwarf.GetHeadgear(), helmet);
    EXPECT_TRUE(dwarf.WearsDivingHelmet());
    // Wearing the helmet takes it out of the stock, so no second dwarf can be given the same one.
    EXPECT_EQ(VoduvResource::GetStockCountAt(helmet), 0);
    // Out of the water the helmet goes back to the stock.
    dwarf.UpdatePathChecks();
    EXPECT_EQ(dwarf.GetHeadgear(), -1);
    EXPECT_FALSE(dwarf.IsWaterImmune());
    EXPECT_EQ(VoduvResource::GetStockCountAt(helmet), 1);

    // Walking into deep water to the job with no helmet to take: the dwarf says so and gives up.
    VoduvResource::Get(helmet)->SetStockCount(0);
    // Now the dwarf's own cell is flooded too, and the stock is empty again.
    Water::SetCellWater(world, CellPos{5, 8}, 5);
    dwarf.SetStateRaw(AI::kStateWalking);
    // The override is shared by the workers, so it is set for this one call and put back to -1
    // straight after it.
    Worker::SetScreenTestOverride(1);
    dwarf.UpdatePathChecks();
    Worker::SetScreenTestOverride(-1);
    // The job is dropped, where the earlier failed call for a helmet only returned false.
    EXPECT_EQ(dwarf.GetTask(), nullptr);
    EXPECT_TRUE(Worker::WasSaid("SpeechNoDivingHelm"));
}

TEST_F(WorkerDigTest, GatheringTheDigsDropsWaitsUntilOneIsTaken)
{
    Worker& dwarf = Dwarf(5);
    auto first = std::make_unique<DynamicEntity>(Res("stone"));
    auto second = std::make_unique<DynamicEntity>(Res("stone"));
    // The list does not own the drops: the test keeps them and can destroy one while the dwarf is
    // still waiting for it.
    dwarf.AddDigDrop(first.get());
    dwarf.AddDigDrop(second.get());
    // Gives the idle timer a value of 1, so that the 0 expected later proves the wait was cut
    // short.
    dwarf.ResetToIdle(1.0f, AI::kActivityNone, AI::kStateStanding, false);
    dwarf.SetMoveMode(Worker::kMoveGatherDrops);
    // A drop that is gone leaves the list; the dwarf waits on for the other.
    first.reset();
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.CountDigDrops(), 1u);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveGatherDrops);
    // Taken: the wait ends.
    second->SetCollectState(3);
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.CountDigDrops(), 0u);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_FLOAT_EQ(dwarf.GetIdleTimer(), 0.0f);
    // With nothing left to wait for the mode ends at once.
    dwarf.ResetToIdle(1.0f, AI::kActivityNone, AI::kStateStanding, false);
    dwarf.SetMoveMode(Worker::kMoveGatherDrops);
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
}

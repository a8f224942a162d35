// The later steps of the dwarf's frame on a small world: the sleeping pose and what wakes it,
// getting out of lava and deep water, the hair idle, losing grip on a rock or a crumbling block,
// the visit marks a walking dwarf leaves on the cells in its sight, the bubbles under water, the
// settling of a stopped dwarf and the pause behind a dwarf walking ahead, the poses of a paused
// rider, a carried dwarf stopping with its holder, the fall flags and the parachute of a long fall.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "framework/engParticleManager.h"
#include "framework/engXml.h"
#include "tests/Game/dwarves/ParachuteSkeleton.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
// An animation that only exists: enough for the frame to know the dwarf has one in a slot.
class ShrugAnimation : public IAnimation
{
public:
    void Draw(const vec2f&, float, bool, int32_t) override {}
    void Update(float) override {}
    int32_t GetKind() const override { return kSkeletalAnimation; }
    const String& GetEvent() const override { return event; }
    void SetEvent(const String& name) override { event = name; }
    void ClearEvent() override { event.clear(); }
    void Play(bool) override {}
    void Stop() override {}
    // Not finished and still playing, whichever of the two is asked: the shrug stays under way
    // however long a test runs, so nothing can end it by waiting for its last picture.
    bool IsFinished() const override { return false; }
    bool IsPlaying() const override { return true; }
    bool IsPaused() const override { return false; }
    bool IsLooping() const override { return false; }
    void SetPaused(bool) override {}
    void SetManual(bool) override {}
    bool IsManual() const override { return false; }
    void SetFrozen(bool) override {}

    // GetEvent hands out a reference, so the name needs a member that lives as long as the
    // animation.
    String event;
};

// Each test sets up a dwarf's state by hand and then mostly calls a single step of its frame, so
// that no other step can change the result. Dwarves stand on row 8, on the floor of row 9. The
// cases of a test share the one world, so each case takes back the blocks and water it laid and
// removes its dwarf from the manager before the next one starts.
class WorkerFrameLaterStepsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The properties tell the cases apart: the helmet's constant_hat keeps it on the head
        // where the plain cap may come off, and the bow's missile is what puts an archer into its
        // ranged stance.
        Resources(R"(<resource name="stone" build="rock"/><resource name="helmet" properties="constant_hat"/>
                     <resource name="cap"/><resource name="bow" properties="missile"/>)");
        // Magma is marked through because the lava cases lay it into the very cell the dwarf
        // occupies, while the crumbling block is one to stand on.
        Blocks(R"(<block name="rock"/><block name="magma" through="true" properties="lava"/>
                  <block name="crumble" properties="fall=100"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        // A floor on row 9, the rows above it explored.
        for (int32_t x = 0; x < 12; ++x)
        {
            // The index can be asked for only now that the blocks are loaded. A cell keeps it as
            // int16_t, hence the cast from the wider index; -1 stands for no block there.
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(Block("rock"));
            for (int32_t y = 0; y < 9; ++y)
                world.ClearCellFlags(x, y, CellFlags::kHidden);
        }
        Config& config = *Config::Instance();
        // The grip cases lie on both sides of these values: drops of 2 and 4 free cells around the
        // height of 3, and waits of 0.5 and 1.5 around the 1 second after which a grip may be lost
        // again.
        config.nofallheight = 3;
        config.chanceofbreak = 100;
        config.breakagaintime = 1.0f;
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        // The dwarves point at the world and are known to the manager, so they have to go while
        // both still exist.
        dwarves.clear();
        if (Effecter::InstanceIfExists())
            Effecter::ReleaseInstance();
        if (Scale::InstanceIfExists())
            Scale::ReleaseInstance();
        // The effects were given a bare pointer to this catalogue, so it may go only after they
        // have been released above.
        catalogue.reset();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Block(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // The reference stays valid when more dwarves are made, since the vector moves only its
    // pointers as it grows. Removing a dwarf from the manager does not destroy it; it lives until
    // the list is cleared. The size of 30 by 50 is what the expected place of the bubbles is
    // worked out from.
    Worker& Dwarf(CellPos cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(cell.x, cell.y);
        dwarf.SetSize(30, 50);
        manager->AddWorker(&dwarf);
        return dwarf;
    }

    // The effects with the game's own "bubbles" effect file; null when the file is missing.
    Effecter* BubblesEffects()
    {
        // The picture the effect draws with is made known to the test engine, both as a loaded
        // picture and as an existing file, before the catalogue and the effects are made.
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        const char* source = std::getenv("QM_SOURCE_DIR");
        // The fallback to the current directory only keeps a null pointer out of the path. With
        // the variable unset the check below still returns null, even if the file happens to be
        // there.
        std::ifstream file(std::filesystem::path(source ? source : ".") / "content/gfx/particles/bubbles.xml");
        if (!source || !file)
            return nullptr;
        std::stringstream text;
        text << file.rdbuf();
        // The effect file is copied into the test's own data folder, so the effects find it under
        // the game's usual relative path and the source tree is only read.
        dir.Write("gfx/particles/bubbles.xml", text.str());
        catalogue = std::make_unique<engParticleManager>();
        // Nothing here deletes the effects: TearDown finds them as the current instance and
        // releases them. The catalogue stays with the fixture, because they get only a bare
        // pointer to it.
        Effecter* effects = new Effecter();
        effects->SetCatalogue(catalogue.get());
        return effects;
    }

    // A walker on its way right along row 8, at the given x, with a path ahead of it.
    Worker& Walker(int32_t column, float x)
    {
        Worker& dwarf = Dwarf(CellPos{column, 8});
        // Only x is moved. The height stays as SetCell placed it, so the walker keeps its feet on
        // the floor while it stands anywhere within its column.
        dwarf.SetPosition(vec2f(x, dwarf.GetPosition().y));
        dwarf.SetWalkSpeed(80);
        dwarf.AI::SetActivity(Worker::kActivityBuild);
        dwarf.SetStateRaw(AI::kStateWalking);
        dwarf.SetVelocity(vec2f(40.0f, 0.0f));
        // The path begins with the next cell, as the walker is already in its own column. From
        // column 3 it is 4, 5 and 6, so column + 3 must still lie inside the 12 columns.
        dwarf.SetPath({vec2i(column + 1, 8), vec2i(column + 2, 8), vec2i(column + 3, 8)}, vec2i(column + 3, 8),
                      AI::kArriveOnGoal, true);
        return dwarf;
    }

    AIManager* manager = nullptr;
    // Owns each dwarf a test makes, including those already removed from the manager, so
    // references held by a test stay good to its end.
    std::vector<std::unique_ptr<Worker>> dwarves;
    std::unique_ptr<engParticleManager> catalogue;
};
} // namespace

TEST_F(WorkerFrameLaterStepsTest, ASleepingDwarfSnoresInItsPoseAndWaterOfTwoFifthsWakesIt)
{
    struct Case
    {
        int32_t water;
        bool wakes;
    };
    // Levels count in fifths of a cell. 1 and 2 enclose the limit: one fifth lets the dwarf sleep
    // on, two fifths wake it, and a full cell does so as well.
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{5, true}})
    {
        SCOPED_TRACE(c.water);
        Worker& dwarf = Dwarf(CellPos{3, 8});
        Water::SetCellWater(world, CellPos{3, 8}, c.water);
        dwarf.SetStateRaw(AI::kStateSleeping);
        dwarf.UpdateSleepPose();
        if (c.wakes)
        {
            EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
            EXPECT_FALSE(dwarf.IsSnoring()) << "no snoring once awake";
        }
        else
        {
            EXPECT_EQ(dwarf.GetState(), AI::kStateSleeping);
            EXPECT_TRUE(dwarf.IsSnoring());
            EXPECT_EQ(dwarf.GetAnimationCode(), 79) << "the sleeping pose";
            // Awake, the snoring stops.
            dwarf.SetStateRaw(AI::kStateStanding);
            dwarf.UpdateSleepPose();
            EXPECT_FALSE(dwarf.IsSnoring());
        }
        // The next case's dwarf sleeps in the same cell and must not find this water there.
        Water::SetCellWater(world, CellPos{3, 8}, 0);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameLaterStepsTest, ADwarfStepsOutOfLavaAndDeepWaterOnlyAfterItsTime)
{
    struct Case
    {
        const char* what;
        int32_t state;
        float seconds;
        bool lava;
        int32_t water;
        bool steps;
    };
    // The times enclose the waits: 0.4 and 0.6 seconds for an idle dwarf, 0.9 and 1.1 for one that
    // has arrived. Water counts here only when the cell is full, so a waiting dwarf stays put at 4
    // and leaves at 5. Five seconds on plain ground show that time alone moves nobody.
    const Case cases[] = {
        {"idle in lava", AI::kStateStanding, 0.6f, true, 0, true},
        {"idle in lava, too soon", AI::kStateStanding, 0.4f, true, 0, false},
        {"idle on plain ground", AI::kStateStanding, 5.0f, false, 0, false},
        {"waiting in lava", AI::kStateWaitingForPath, 0.6f, true, 0, true},
        {"waiting in full water", AI::kStateWaitingForPath, 0.6f, false, 5, true},
        {"waiting in shallow water", AI::kStateWaitingForPath, 0.6f, false, 4, false},
        {"arrived in lava", AI::kStateArrived, 1.1f, true, 0, true},
        {"arrived in lava, too soon", AI::kStateArrived, 0.9f, true, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written in each case, with -1 where there is no lava, so the magma of an earlier case
        // does not stay in the shared cell.
        world.GetCell(CellPos{5, 8})->front = static_cast<int16_t>(c.lava ? Block("magma") : -1);
        Water::SetCellWater(world, CellPos{5, 8}, c.water);
        Worker& dwarf = Dwarf(CellPos{5, 8});
        dwarf.SetStateRaw(c.state);
        // Set after the state, so that the case's own time counts whatever the change of state did
        // to it.
        dwarf.SetStateTime(c.seconds);
        dwarf.UpdateGettingAway();
        // Comparing the test's outcome with the flag checks both directions: a dwarf that should
        // step aside does, and one that should stay has not been given that activity.
        EXPECT_EQ(dwarf.GetActivity() == Worker::kActivityStepAside, c.steps);
        if (c.steps)
        {
            EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
        }
        Water::SetCellWater(world, CellPos{5, 8}, 0);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameLaterStepsTest, AFemaleDwarfIdleForFiveSecondsWithHerHatOnTakesItOffUnlessItStaysOn)
{
    struct Case
    {
        const char* what;
        int32_t gender;
        float seconds;
        bool hatForced;
        const char* hat;
        bool hairIdle;
    };
    // The first case meets each condition, and the others spoil one apiece: the time, the gender,
    // the hat being worn, and a hat whose property forbids taking it off. A failing case therefore
    // points at its own condition.
    const Case cases[] = {
        {"she takes it off", 1, 5.5f, true, "cap", true},        {"too soon", 1, 4.5f, true, "cap", false},
        {"a male dwarf", 0, 5.5f, true, "cap", false},           {"no hat on", 1, 5.5f, false, "cap", false},
        {"a hat that stays on", 1, 5.5f, true, "helmet", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(CellPos{4, 8});
        dwarf.SetGender(c.gender);
        dwarf.SetSlotItem(0, Res(c.hat));
        dwarf.SetHatForced(c.hatForced);
        dwarf.SetStateRaw(AI::kStateStanding);
        dwarf.SetStateTime(c.seconds);
        dwarf.UpdateHairIdle();
        EXPECT_EQ(dwarf.GetActivity() == Worker::kActivityHairIdle, c.hairIdle);
        // The hair idle uses one and the same number as its activity and as its state, which is
        // why a state is compared with an activity constant here.
        EXPECT_EQ(dwarf.GetState() == Worker::kActivityHairIdle, c.hairIdle);
        if (c.hairIdle)
        {
            // Starting the idle does not clear the mark yet: right after this step the hat still
            // counts as worn.
            EXPECT_TRUE(dwarf.IsHatForced());
        }
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameLaterStepsTest, GripIsLostOnARockClimbOrACrumblingBlockOnlyOverAShortDropAndAfterTheWait)
{
    struct Case
    {
        const char* what;
        bool climbing;
        bool crumbling;
        int32_t floorRow;
        float wait;
        bool lost;
    };
    // The dwarf at row 6; the drop below it ends on the floor row.
    const Case cases[] = {
        {"climbing a rock over a short drop", true, false, 9, 1.5f, true},
        {"climbing, grip lost too lately", true, false, 9, 0.5f, false},
        {"climbing high above the ground", true, false, 11, 1.5f, false},
        {"standing on a crumbling block", false, true, 7, 1.5f, true},
        {"standing on firm ground", false, false, 7, 1.5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The column is emptied first, the fixture's floor on row 9 included. Otherwise the case
        // with its floor on row 11 would still end its drop at row 9.
        for (int32_t y = 7; y < 12; ++y)
            world.GetCell(CellPos{6, y})->front = -1;
        world.GetCell(CellPos{6, c.floorRow})->front =
            static_cast<int16_t>(c.crumbling ? Block("crumble") : Block("rock"));
        Worker& dwarf = Dwarf(CellPos{6, 6});
        dwarf.SetStateRaw(c.climbing ? AI::kStateClimbing : AI::kStateStanding);
        // What an older fall left: a grip lost on the walk's climb must not land the dwarf in it.
        dwarf.SetStateBeforeFall(AI::kStateStanding);
        // Kept to compare against, since losing the grip adds 2 to whatever fall height the dwarf
        // already had.
        const int32_t fallHeight = dwarf.GetFallHeight();
        // The whole wait is handed over as the time of a single frame: 1.5 seconds pass the 1
        // second set in the fixture at once, 0.5 do not. A lost grip then starts the count again
        // from zero.
        dwarf.UpdateGrip(c.wait);
        EXPECT_EQ(dwarf.HasLostGrip(), c.lost);
        if (c.lost)
        {
            EXPECT_EQ(dwarf.GetFallHeight(), fallHeight + 2);
            EXPECT_FLOAT_EQ(dwarf.GetGripTime(), 0.0f);
            // Only a climber goes over to falling at once. The dwarf on the crumbling block keeps
            // standing and merely carries the mark of the lost grip.
            EXPECT_EQ(dwarf.GetState(), c.climbing ? AI::kStateFalling : AI::kStateStanding);
            if (c.climbing)
            {
                EXPECT_EQ(dwarf.GetStateBeforeFall(), AI::kStateWalking) << "the landing goes on with the walk";
            }
        }
        // The order matters when the case's floor was row 9 itself: the cell is emptied first and
        // then gets the common rock floor back. The other way round the floor would be left with a
        // hole.
        world.GetCell(CellPos{6, c.floorRow})->front = -1;
        world.GetCell(CellPos{6, 9})->front = static_cast<int16_t>(Block("rock"));
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameLaterStepsTest, AWalkingDwarfMarksTheCellsInItsSightAsVisitedAndTellsWhereItWas)
{
    // Collects the cells the walking dwarf reports, in the order they come, so that the last entry
    // can be compared with the end of the walk.
    struct Sink
    {
        void OnVisit(int32_t x, int32_t y) { told.emplace_back(x, y); }
        std::vector<std::pair<int32_t, int32_t>> told;
    } sink;
    // The address of the sink serves as the listener's key, and the same address takes it off
    // again after the walk.
    AddGlobalEventListener(HashString("Worker_LastVisitTime"),
                           {new Container<Sink, void(int32_t, int32_t)>(&sink, &Sink::OnVisit), &sink});
    // Two broken cells the colony knows, seen at the clock's start: one within the sight of the
    // walk's end, one beyond it.
    Ref<CrashVisitHistory> held(new CrashVisitHistory());
    CrashVisitHistory& history = *held;
    // The clock is global to the program. The crashes are recorded at 0 and the walk happens at
    // 100, so a time of 100 can only come from the walk. It is put back to 0 afterwards for the
    // tests that follow.
    WorldClock = 0.0f;
    Worker& dwarf = Dwarf(CellPos{1, 8});
    const int32_t reach = dwarf.GetRadius() - 1;
    ASSERT_GT(reach, 0);
    // The farther of the two cells lies on row 8 - reach - 1, so a reach below 7 keeps it inside
    // the world. With a reach of 4, for example, the cells are on rows 4 and 3, and only the first
    // is in sight from row 8.
    ASSERT_LT(reach, 7);
    history.RecordCrash(world, CellPos{8, 8 - reach});
    history.RecordCrash(world, CellPos{8, 8 - reach - 1});
    WorldClock = 100.0f;
    dwarf.SetWalkSpeed(80);
    dwarf.WalkTo(CellPos{8, 8}, nullptr);
    // Ends on arrival, or after 600 frames of 0.05 seconds, which is 30 seconds of walking. A
    // dwarf that never arrives is then caught by the assertion on its cell instead of hanging the
    // test.
    for (int32_t frame = 0; frame < 600 && dwarf.GetOccupiedCell() != vec2i(8, 8); ++frame)
    {
        PathSearchBudget::Reset();
        dwarf.Update(0.05f);
    }
    // The sink is a local, so the listener is taken off as soon as the walk is over, ahead of the
    // assertions below that may leave the test early.
    RemoveGlobalEventListeners(&sink);
    WorldClock = 0.0f;
    const auto& told = sink.told;
    ASSERT_EQ(dwarf.GetOccupiedCell(), vec2i(8, 8));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(8, 8));
    ASSERT_EQ(history.GetEntries().size(), 2u);
    EXPECT_FLOAT_EQ(history.GetEntries()[0].time, 100.0f) << "within sight";
    EXPECT_FLOAT_EQ(history.GetEntries()[1].time, 0.0f) << "beyond sight";
    // The grid's last-visit time (the rat nests' footsteps) follows the same sight.
    EXPECT_FLOAT_EQ(world.GetCell(8, 8 - reach)->visitTime, 100.0f) << "within sight";
    EXPECT_FLOAT_EQ(world.GetCell(8, 8 - reach - 1)->visitTime, 0.0f) << "beyond sight";
    EXPECT_FLOAT_EQ(world.GetCell(8, 8)->visitTime, 100.0f) << "the dwarf's own cell";
    // The history was made by this test and the fixture's TearDown does not release it, so it is
    // let go here, after the last look at its entries.
    CrashVisitHistory::ReleaseInstance();
}

TEST_F(WorkerFrameLaterStepsTest, ADwarfUnderWaterBreathesBubblesInFrontOfItsFaceOnlyBelowTheSurface)
{
    Effecter* effects = BubblesEffects();
    ASSERT_NE(effects, nullptr);

    struct Case
    {
        int32_t water;
        int8_t facing;
        bool bubbles;
    };
    // Four fifths leave air above the water and give no bubbles; only a full cell does. The full
    // cell comes once for each facing, because the bubbles have to change sides with the dwarf.
    for (const Case& c : {Case{0, 1, false}, Case{4, 1, false}, Case{5, 1, true}, Case{5, -1, true}})
    {
        SCOPED_TRACE(testing::Message() << c.water << " facing " << int32_t{c.facing});
        Worker& dwarf = Dwarf(CellPos{4, 8});
        Water::SetCellWater(world, CellPos{4, 8}, c.water);
        dwarf.SetFacing(c.facing);
        dwarf.UpdateBubbles();
        // An effect number of -1 means that none is playing. This is an assertion because the
        // number is used below to look up the effect's record.
        ASSERT_EQ(dwarf.GetBubblesEffect() != -1, c.bubbles);
        if (c.bubbles)
        {
            // Half a width to the side it faces, a quarter of its height up.
            const Effecter::Record* record = effects->GetRecord(dwarf.GetBubblesEffect());
            ASSERT_NE(record, nullptr);
            const vec2f at = dwarf.GetExactPosition();
            // With a width of 30 the offset is 15, to the right for a facing of 1 and to the left
            // for -1. A quarter of the height of 50 is 12.5, taken off because y grows downwards.
            EXPECT_FLOAT_EQ(record->position.x, at.x + static_cast<float>(c.facing) * 15.0f);
            EXPECT_FLOAT_EQ(record->position.y, at.y - 12.5f);
            // Out of the water the bubbles stop.
            Water::SetCellWater(world, CellPos{4, 8}, 3);
            dwarf.UpdateBubbles();
            EXPECT_EQ(dwarf.GetBubblesEffect(), -1);
        }
        Water::SetCellWater(world, CellPos{4, 8}, 0);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameLaterStepsTest, AbortingAJobStopsItsWorkEffectAndWakesASleepingDwarf)
{
    Effecter* effects = BubblesEffects();
    ASSERT_NE(effects, nullptr);
    // Set to a known value before the dwarf sleeps, since the rest countdown started on waking is
    // compared with it at the end.
    Config::Instance()->resttimeinterval = 240.0f;
    Worker& worker = Dwarf(CellPos{3, 8});
    const vec2f at = worker.GetExactPosition();
    const int32_t effect = effects->Play("bubbles", &at, true, false, 0.0f, 97, 0.0f, false, false, 0.0f, 0.0f);
    ASSERT_NE(effect, -1);
    worker.SetWorkEffect(effect);
    worker.AbortTask();
    EXPECT_EQ(worker.GetWorkEffect(), -1);
    // The record has to outlive the abort: the dwarf has forgotten the number, but the effect
    // itself is still listed, and its stopping mark is the proof that it was told to end.
    ASSERT_NE(effects->GetRecord(effect), nullptr);
    EXPECT_TRUE(effects->GetRecord(effect)->stopping) << "the effect is stopped, not only forgotten";

    Worker& sleeper = Dwarf(CellPos{5, 8});
    sleeper.SetState(AI::kStateSleeping);
    sleeper.AbortTask();
    EXPECT_EQ(sleeper.GetState(), AI::kStateStanding);
    // Merely changing the state to standing would not show the difference, so the countdown is
    // checked too: waking starts it afresh from the configured interval.
    EXPECT_FLOAT_EQ(sleeper.GetRestCountdown(), 240.0f) << "woken, not only stood up";
    EXPECT_EQ(sleeper.GetAnimationCode(), 83);
}

TEST_F(WorkerFrameLaterStepsTest, OnlyAStoppedDwarfAtRestStandsAgainWhileWorkSleepAndWaitingKeepTheirState)
{
    struct Case
    {
        const char* what;
        int32_t state;
        float speed;
        int32_t water;
        bool settles;
    };
    // Settling needs a stopped state, no speed and water of at most 3; the second to fourth cases
    // probe speed and depth. The limits differ from step to step: 2 wakes a sleeper, 4 already
    // keeps a stopped dwarf from settling, and 5 is needed for bubbles or for getting out. The
    // remaining cases are at rest on dry ground, so their state alone holds them back.
    const Case cases[] = {
        {"stopped, at rest", AI::kStateRefusing, 0.0f, 0, true},
        {"stopped, in shallow water", AI::kStateRefusing, 0.0f, 3, true},
        {"stopped, still sliding", AI::kStateRefusing, 20.0f, 0, false},
        {"stopped, in deep water", AI::kStateRefusing, 0.0f, 4, false},
        {"working", AI::kStateWorking, 0.0f, 0, false},
        {"crafting", AI::kStateCrafting, 0.0f, 0, false},
        {"sleeping", AI::kStateSleeping, 0.0f, 0, false},
        {"eating", AI::kStateEating, 0.0f, 0, false},
        {"arrived", AI::kStateArrived, 0.0f, 0, false},
        {"waiting for a path", AI::kStateWaitingForPath, 0.0f, 0, false},
        {"hanging", AI::kStateHanging, 0.0f, 0, false},
        {"paused", AI::kStateTimedIdle, 0.0f, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(CellPos{6, 8});
        Water::SetCellWater(world, CellPos{6, 8}, c.water);
        dwarf.SetStateRaw(c.state);
        dwarf.SetVelocity(vec2f(c.speed, 0.0f));
        // The step also reports whether it settled the dwarf, and that answer has to agree with
        // the state found afterwards.
        EXPECT_EQ(dwarf.UpdateSettling(), c.settles);
        EXPECT_EQ(dwarf.GetState(), c.settles ? AI::kStateStanding : c.state);
        Water::SetCellWater(world, CellPos{6, 8}, 0);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameLaterStepsTest, ARefusingDwarfWithACantDoAnimationShrugsToItsEnd)
{
    Worker& dwarf = Dwarf(CellPos{6, 8});
    std::vector<Ref<IAnimation>>& animations = dwarf.GetAnimations();
    // The animation goes into slot 3, so the list needs at least four entries. It is only ever
    // lengthened, which leaves slots already filled as they are.
    if (animations.size() < 4)
        animations.resize(4);
    animations[3] = Ref<IAnimation>(new ShrugAnimation());
    dwarf.SetStateRaw(AI::kStateRefusing);
    // At rest and on dry ground a refusing dwarf would settle, as the first case of the test
    // before shows. The animation in slot 3 is the only thing left to prevent it.
    dwarf.SetVelocity(vec2f(0.0f, 0.0f));
    EXPECT_FALSE(dwarf.UpdateSettling()) << "the shrug is not cut short";
    EXPECT_EQ(dwarf.GetState(), AI::kStateRefusing);
    manager->RemoveWorker(&dwarf);
}

TEST_F(WorkerFrameLaterStepsTest, ADwarfPausesBehindOneWalkingJustAheadButNotBesideOneInItsOwnCell)
{
    const float cell = static_cast<float>(world.GetCellSize());
    struct Case
    {
        const char* what;
        int32_t column; // of the other dwarf
        float x;        // within that column, in cells
        bool pauses;
    };
    // The follower stands near the right side of column 3, walking right.
    const Case cases[] = {
        {"just ahead on the next cell", 4, 0.2f, true},
        {"beside it in its own cell", 3, 0.9f, false},
        {"on the next cell but out of reach", 4, 0.9f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& follower = Walker(3, 3.75f * cell);
        Worker& other = Walker(c.column, (static_cast<float>(c.column) + c.x) * cell);
        // Both run the step, although they see each other: the one behind may pause, the one in
        // front has to walk on, or two dwarves could wait for each other.
        follower.UpdateTraffic();
        other.UpdateTraffic();
        EXPECT_EQ(follower.GetState() == AI::kStateTimedIdle, c.pauses);
        EXPECT_EQ(other.GetState(), AI::kStateWalking) << "the one ahead never waits";
        if (c.pauses)
        {
            EXPECT_EQ(follower.GetActivity(), AI::kActivityTimedIdle);
            // The pause replaces activity and state, so the ones the walker had, building and
            // walking, must be kept for it to take up again.
            EXPECT_EQ(follower.GetResumeActivity(), Worker::kActivityBuild) << "it goes on with its work";
            EXPECT_EQ(follower.GetResumeState(), AI::kStateWalking);
        }
        manager->RemoveWorker(&follower);
        manager->RemoveWorker(&other);
    }
}

TEST_F(WorkerFrameLaterStepsTest, TheShieldAndWorkMarkersOfTheAnimationAreReadAndUsedUp)
{
    struct Case
    {
        const char* marker;
        int32_t state;
        bool cleared;
        bool shieldOpen;
    };
    // The same marker can have different fates: the unlocking one opens the shield in an attack,
    // is used up without opening it at work, and is left alone when the dwarf stands. A marker
    // that neither step uses, such as the shot in an attack, has to stay on the animation.
    const Case cases[] = {
        {"block_unlock", AI::kStateAttacking, true, true},  {"block_lock", AI::kStateAttacking, true, false},
        {"eff", AI::kStateAttacking, true, false},          {"eff", AI::kStateWorking, true, false},
        {"step", AI::kStateCrafting, true, false},          {"attack", AI::kStateWorking, false, false},
        {"attack", AI::kStateCrafting, false, false},       {"gun_reload", AI::kStateAttacking, true, false},
        {"gun_reload", AI::kStateWorking, true, false},     {"gun_shot", AI::kStateAttacking, false, false},
        {"block_unlock", AI::kStateWorking, true, false},   {"eff", AI::kStateWalking, false, false},
        {"block_unlock", AI::kStateStanding, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.marker << " in state " << c.state);
        Worker& dwarf = Dwarf(CellPos{2, 8});
        Ref<AnimationEntity> animation(new AnimationEntity(nullptr));
        dwarf.GetAnimations().push_back(Ref<IAnimation>(animation.Get()));
        // Chooses the animation just added as the current one; the steps can read a marker only
        // from the animation the dwarf is playing.
        dwarf.AI::SetAnimation(0);
        animation->SetEvent(String(c.marker));
        dwarf.SetStateRaw(c.state);
        // The two steps share one marker, and reading it uses it up. The shield's step therefore
        // comes first and the work step sees what it has left, so the result below is that of both
        // together.
        dwarf.UpdateShieldMarkers();
        dwarf.UpdateWorkMarkers();
        EXPECT_EQ(animation->GetEvent().empty(), c.cleared);
        EXPECT_EQ(dwarf.IsShieldOpen(), c.shieldOpen);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameLaterStepsTest, ARangedApproachEndsInAFiringPositionOnceTheTargetIsWithinShotRange)
{
    struct Case
    {
        const char* what;
        int32_t targetColumn;
        int32_t pathPoints; // the dwarf at the first
        int32_t state;
        bool positions;
    };
    // The bow's range is the dwarf's base of 6 cells.
    const Case cases[] = {
        {"within range, near the end of its path", 6, 3, AI::kStateWalking, true},
        {"the target out of range", 9, 3, AI::kStateWalking, false},
        {"too many points left", 6, 7, AI::kStateWalking, false},
        {"no longer moving", 6, 3, AI::kStateStanding, false},
        {"in a jump", 6, 3, AI::kStateJumpAcross, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& archer = Dwarf(CellPos{2, 8});
        Worker& target = Dwarf(CellPos{c.targetColumn, 8});
        archer.SetSlotItem(Worker::kWeaponSlot, Res("bow"));
        archer.AI::SetActivity(Worker::kActivityFight);
        // The stance follows from the held item, so it is brought up to date only after the bow is
        // in its slot and the dwarf is fighting. Without the stance the cases below would prove
        // nothing, hence the assertion.
        archer.UpdateHeldItem();
        ASSERT_TRUE(archer.IsRangedStance());
        archer.SetAttackTarget(&target);
        std::vector<vec2i> points;
        // The points start one column ahead of the archer: three of them are columns 3 to 5, seven
        // are columns 3 to 9.
        for (int32_t i = 1; i <= c.pathPoints; ++i)
            points.emplace_back(2 + i, 8);
        archer.SetPath(points, points.back(), AI::kArriveOnGoal, true);
        archer.SetPathIndex(0);
        archer.SetStateRaw(c.state);
        archer.SetApproachingForShot(true);
        archer.UpdateRangedApproach();
        EXPECT_FALSE(archer.IsApproachingForShot()) << "the approach ends in every case";
        EXPECT_EQ(archer.GetShotRequestKind() != 0, c.positions);
        // The archer lets go of its target before either is taken out of the manager, so no link
        // to a finished case is left behind.
        archer.SetAttackTarget(nullptr);
        manager->RemoveWorker(&archer);
        manager->RemoveWorker(&target);
    }
}

TEST_F(WorkerFrameLaterStepsTest, APausedDwarfSitsInATrolleyAndLooksDownOnlyFromACabinThatCarriesItDown)
{
    struct Case
    {
        const char* what;
        int32_t state;
        int32_t moveMode;
        bool liftRiding;
        int32_t code;
    };
    // A code of 0 means that the step chose no pose. The last three cases show that being carried
    // down, riding and being paused are needed together: each has two of them and still gets no
    // pose.
    const Case cases[] = {
        {"seated in a trolley", AI::kStateTimedIdle, 9, false, 73},
        {"carried down by a cabin", AI::kStateTimedIdle, Worker::kMoveElevatorRide, true, 20},
        {"in a cabin going up", AI::kStateTimedIdle, Worker::kMoveElevatorRide, false, 0},
        {"waiting for the cabin", AI::kStateTimedIdle, Worker::kMoveElevatorWait, true, 0},
        {"not paused", AI::kStateWalking, Worker::kMoveElevatorRide, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(CellPos{3, 8});
        dwarf.SetStateRaw(c.state);
        dwarf.SetMoveModeRaw(c.moveMode);
        dwarf.SetLiftRiding(c.liftRiding);
        dwarf.UpdatePausedPose();
        EXPECT_EQ(dwarf.GetAnimationCode(), c.code);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameLaterStepsTest, ACarriedDwarfAndItsHolderStopOnlyWhileTheHolderLeapsWithIt)
{
    struct Case
    {
        const char* what;
        int32_t dwarfState;
        int32_t holderState;
        bool held;
        bool stops;
    };
    // Only the first case has the link and both creatures leaping. Each of the others lacks one of
    // these three, and then neither of the two may lose its speed.
    const Case cases[] = {
        {"carried through a leap", AI::kStateJumpAcross, AI::kStateJumpAcross, true, true},
        {"carried while the holder walks", AI::kStateJumpAcross, AI::kStateWalking, true, false},
        {"held but walking itself", AI::kStateWalking, AI::kStateJumpAcross, true, false},
        {"its own leap, nobody holds it", AI::kStateJumpAcross, AI::kStateJumpAcross, false, false},
    };
    // Both parts of each speed differ from zero and the two speeds differ from each other, so a
    // stop on one axis only, or a mixed-up speed, would be noticed.
    const vec2f dwarfSpeed(40.0f, -30.0f);
    const vec2f holderSpeed(-50.0f, 20.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(CellPos{3, 6});
        // The holder is a plain creature owned by the case alone and not listed with the manager,
        // so that it can be destroyed below while the dwarf lives on.
        auto holder = std::make_unique<AI>(String("grabber"), &world);
        holder->SetStateRaw(c.holderState);
        holder->SetVelocity(holderSpeed);
        dwarf.SetStateRaw(c.dwarfState);
        dwarf.SetVelocity(dwarfSpeed);
        if (c.held)
            dwarf.SetHolder(holder.get());
        dwarf.UpdateCarriedHold();
        EXPECT_EQ(dwarf.GetVelocity().x, c.stops ? 0.0f : dwarfSpeed.x);
        EXPECT_EQ(dwarf.GetVelocity().y, c.stops ? 0.0f : dwarfSpeed.y);
        EXPECT_EQ(holder->GetVelocity().x, c.stops ? 0.0f : holderSpeed.x);
        EXPECT_EQ(holder->GetVelocity().y, c.stops ? 0.0f : holderSpeed.y);
        // A holder that goes leaves no link behind: the dwarf leaps on by itself.
        holder.reset();
        EXPECT_EQ(dwarf.GetHolder(), nullptr);
        // The first case has just stopped the dwarf, so it gets its speed back. It is still
        // leaping, and with the holder gone the step must leave that speed alone.
        dwarf.SetVelocity(dwarfSpeed);
        dwarf.UpdateCarriedHold();
        EXPECT_EQ(dwarf.GetVelocity().x, dwarfSpeed.x);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameLaterStepsTest, TheFallFlagsMakeADwarfHangClimbOnOrStepOutAndEndWhereItStands)
{
    // Row 8 stands on the floor; (5, 6) is open air, with a block at (4, 7) to stand on beside it.
    world.GetCell(CellPos{4, 7})->front = static_cast<int16_t>(Block("rock"));
    // The three marks the step reads and rewrites. The same form serves for what a case starts
    // with and for what must be left of it.
    struct Flags
    {
        bool falling;
        bool offClimb;
        bool offRock;
    };
    struct Case
    {
        const char* what;
        bool inAir;
        int32_t state;
        Flags before;
        float climbSpeed;
        bool steered;
        // Expected:
        bool hangs;
        Flags after;
        int32_t state2;
        int32_t moveMode;
        bool stepsOut;
    };
    const int32_t walk = AI::kStateWalking;
    const int32_t climb = AI::kStateClimbing;
    const int32_t wall = Worker::kMoveWall;
    // Falling outranks the other two marks: with all three set only falling remains. The climb and
    // rock marks are dropped where the dwarf can stand, when it still moves up or down a climb, or
    // in a leap. In the air they turn a walk back into climbing, and an idle dwarf steps out,
    // unless the player steers it or it is paused.
    const Case cases[] = {
        {"no flag: the hang ends",
         false,
         AI::kStateStanding,
         {false, false, false},
         0,
         false,
         false,
         {false, false, false},
         AI::kStateStanding,
         0,
         false},
        {"landed and idle: the fall ends",
         false,
         AI::kStateStanding,
         {true, false, false},
         0,
         false,
         false,
         {false, false, false},
         AI::kStateStanding,
         0,
         false},
        {"falling through the air",
         true,
         AI::kStateFalling,
         {true, true, true},
         0,
         false,
         true,
         {true, false, false},
         AI::kStateFalling,
         0,
         false},
        {"off a climb, walking in the air: back on the ladder",
         true,
         walk,
         {false, true, false},
         0,
         false,
         true,
         {false, true, false},
         climb,
         0,
         false},
        {"off a rock, turning in the air: back on the wall",
         true,
         AI::kStateToLeftSide,
         {false, false, true},
         0,
         false,
         true,
         {false, false, true},
         climb,
         wall,
         false},
        {"off a climb where it can stand: the flags go",
         false,
         walk,
         {false, true, false},
         0,
         false,
         false,
         {false, false, false},
         walk,
         0,
         false},
        {"still climbing on",
         true,
         climb,
         {false, true, false},
         -40.0f,
         false,
         false,
         {false, false, false},
         climb,
         0,
         false},
        {"in a leap",
         true,
         AI::kStateJumpAcross,
         {false, false, true},
         0,
         false,
         false,
         {false, false, false},
         AI::kStateJumpAcross,
         0,
         false},
        {"off a climb, idle in the air: steps out",
         true,
         AI::kStateStanding,
         {false, true, false},
         0,
         false,
         true,
         {false, false, false},
         walk,
         0,
         true},
        {"the same, steered by the player",
         true,
         AI::kStateStanding,
         {false, true, false},
         0,
         true,
         true,
         {false, true, false},
         AI::kStateStanding,
         0,
         false},
        {"the same, paused",
         true,
         AI::kStateTimedIdle,
         {false, true, false},
         0,
         false,
         true,
         {false, true, false},
         AI::kStateTimedIdle,
         0,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cell (5, 6) has nothing under it, so a dwarf cannot stand there, but the rock at (4, 7)
        // gives it a place to step out to. Cell (3, 8) is on the floor.
        Worker& dwarf = Dwarf(c.inAir ? CellPos{5, 6} : CellPos{3, 8});
        if (c.steered)
            dwarf.SetPlayerControlled(true);
        dwarf.SetStateRaw(c.state);
        // Left hanging by an earlier frame when no flag is set any more.
        dwarf.SetHanging(!c.before.falling && !c.before.offClimb && !c.before.offRock);
        dwarf.SetFallFlags(c.before.falling, c.before.offClimb, c.before.offRock);
        // A case without a climbing speed gets one to the side, so that a dwarf which has to hold
        // still really has something to lose.
        dwarf.SetVelocity(c.climbSpeed != 0.0f ? vec2f(0.0f, c.climbSpeed) : vec2f(25.0f, 0.0f));
        // The wall is on the left and the dwarf looks right. Only the case that ends on the rock
        // wall may turn it round, and the facing of -1 checked at the end shows that it did.
        dwarf.SetWallSide(-1);
        dwarf.SetFacing(1);
        dwarf.UpdateFallFlags();
        // A dwarf that steps out still counts as hanging right after this step, although its marks
        // are gone. It takes a further run without any mark, as in the first case, to end the
        // hang.
        EXPECT_EQ(dwarf.IsHanging(), c.hangs);
        EXPECT_EQ(dwarf.HasLostGrip(), c.after.falling);
        EXPECT_EQ(dwarf.HasFallenOffClimb(), c.after.offClimb);
        EXPECT_EQ(dwarf.HasFallenOffRock(), c.after.offRock);
        EXPECT_EQ(dwarf.GetState(), c.state2);
        EXPECT_EQ(dwarf.GetMoveMode(), c.moveMode);
        EXPECT_EQ(dwarf.GetActivity() == Worker::kActivityStepAside, c.stepsOut);
        if (c.hangs)
        {
            EXPECT_EQ(dwarf.GetVelocity().x, 0.0f) << "a hanging dwarf holds still";
            EXPECT_EQ(dwarf.GetVelocity().y, 0.0f);
        }
        // On a rock wall the dwarf faces the wall it climbs.
        EXPECT_EQ(dwarf.GetFacing(), c.after.offRock ? -1 : 1);
        manager->RemoveWorker(&dwarf);
    }

    // The frame runs the step: a dwarf that lost its grip and stands on the ground again ends
    // its fall there.
    Worker& landed = Dwarf(CellPos{3, 8});
    landed.SetFallFlags(true, false, false);
    landed.SetHanging(true);
    // A whole frame this time instead of the single step, which shows that the frame itself calls
    // it.
    landed.Update(0.05f);
    EXPECT_FALSE(landed.HasLostGrip());
    EXPECT_FALSE(landed.IsHanging());
    manager->RemoveWorker(&landed);

    // A dwarf that lost its grip lands walking on, its feet on the edge beside a cell it cannot
    // stand in: its fall is over, so it walks on rather than hanging there with no speed.
    Worker& onEdge = Dwarf(CellPos{5, 6});
    onEdge.SetStateRaw(walk);
    // This is what sets the dwarf apart from the one falling through the air in the table: the
    // cell is the same and cannot be stood in, but the feet touch ground, and that ends the fall.
    onEdge.SetOnGround(true);
    onEdge.SetFallFlags(true, false, false);
    onEdge.SetVelocity(vec2f(-80.0f, 0.0f));
    onEdge.UpdateFallFlags();
    EXPECT_FALSE(onEdge.HasLostGrip());
    EXPECT_FALSE(onEdge.IsHanging());
    // The speed must survive. A hang would have set it to zero and left the dwarf on the edge in a
    // walking state without moving.
    EXPECT_EQ(onEdge.GetVelocity().x, -80.0f);
    manager->RemoveWorker(&onEdge);
}

TEST_F(WorkerFrameLaterStepsTest, ALongFallOpensTheParachuteNearTheGroundAndTheDwarfLandsUnhurt)
{
    LoadParachuteSkeleton(dir);
    // A fatal failure inside the helper ends only the helper, so the test has to ask for it and
    // stop here itself.
    ASSERT_FALSE(HasFailure());
    Config::Instance()->blocksize = 60;
    // Seven free cells lie below the dwarf; its parachute is switched on as its definition does.
    Worker& dwarf = Dwarf(CellPos{5, 1});
    dwarf.GetParachute().SetActive(true);
    dwarf.GetParachute().LoadParams(nullptr);
    dwarf.SetHealth(50.0f, 50.0f);
    bool glided = false;
    int32_t openedAtFreeCells = -1;
    // Runs for at most 400 frames of 0.02 seconds, 8 seconds in all. Landing ends the loop only
    // once a glide has been seen, so a parachute that has not opened yet cannot end it early.
    for (int32_t frame = 0; frame < 400 && !(glided && dwarf.GetParachute().IsLanded()); ++frame)
    {
        PathSearchBudget::Reset();
        dwarf.Update(0.02f);
        if (dwarf.GetParachute().IsGliding() && !glided)
        {
            glided = true;
            // Row 8 is the last free one above the floor, so this counts the free cells below the
            // dwarf: on row 5 it gives 3, for rows 6, 7 and 8. It is taken in the first gliding
            // frame only.
            openedAtFreeCells = 8 - dwarf.GetOccupiedCell().y;
            EXPECT_EQ(dwarf.GetState(), AI::kStateFalling);
            EXPECT_FLOAT_EQ(dwarf.GetVelocity().y, ParachuteImpl::kGlideSpeed);
        }
    }
    // Needed besides the next check, since a parachute that never opened would leave the count at
    // -1 and pass the limit.
    EXPECT_TRUE(glided);
    EXPECT_LE(openedAtFreeCells, ParachuteImpl::kOpenCells) << "it opens only near the ground";
    ASSERT_TRUE(dwarf.GetParachute().IsLanded());
    EXPECT_EQ(dwarf.GetParachute().GetState(), ParachuteImpl::kLanding);
    EXPECT_FLOAT_EQ(dwarf.GetHealth(), 50.0f) << "a glide ends without fall damage";
    manager->RemoveWorker(&dwarf);
    // The dwarf and its parachute are destroyed here, ahead of TearDown, so that they are gone
    // before the animator is released.
    dwarves.clear();
    SpineAnimator::ReleaseInstance();
}

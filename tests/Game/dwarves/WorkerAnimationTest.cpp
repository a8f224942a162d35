// The dwarf's animations: the choice from state, activity, weapon, load and health, the dwarf's
// own animation change (shield stand, long idle, missing animations) and the marker reactions.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/HashString.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Fixture for tests that write a dwarf's state, activity, load and equipment directly, run
// OnAnimationEvent and compare the resulting animation by name. The dwarf stands at (5, 8) on a
// floor of rock, and its animation slots hold fakes, so no animation data is loaded and a test can
// finish an animation by hand.
class WorkerAnimationTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The properties decide which animation a held item leads to. The staff carries both
        // missile and magic_staff while the bow has missile alone, so the two show that
        // magic_staff takes precedence: "magic_attack" against "bow".
        Resources(R"(<resource name="stone"/><resource name="wood"/><resource name="stone_dagger"/>
            <resource name="shield" class="item" properties="armor"/>
            <resource name="pistol" class="weapon" properties="pistol"/>
            <resource name="jetpack" class="item" properties="jetpack"/>
            <resource name="parachute" class="item" properties="parachute"/>
            <resource name="sword" class="weapon" properties="sword"/>
            <resource name="staff" class="weapon" properties="missile,magic_staff"/>
            <resource name="bow" class="weapon" properties="missile"/>)");
        Blocks(R"(<block name="rock" resource="stone"/><block name="tree" resource="wood" properties="tree"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        // Row 9 is the floor under the dwarf's cell (5, 8). Rows count downwards here, so row 7 is
        // above the dwarf and row 9 below it, which the dig cases rely on.
        for (int32_t x = 0; x < 12; ++x)
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(Id("rock"));
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        // The dwarves were built with a pointer to the world, and the manager was handed raw
        // pointers to them, so they are destroyed while both still exist.
        dwarves.clear();
        AIManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Id(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // A dwarf with an animation in every slot but the ones left out.
    Worker& Dwarf(const std::vector<std::string>& missing = {})
    {
        // The vector owns the dwarf through a unique_ptr, so the returned reference stays valid
        // when more dwarves are added. It dangles after dwarves.clear(), which is why the loops
        // fetch a new one for each case.
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(5, 8);
        auto& slots = dwarf.GetAnimations();
        slots.resize(static_cast<size_t>(Worker::kAnimationSlots));
        // Each slot gets a fake of its own, so that plays, finished and paused read from one
        // animation cannot have been changed through another slot.
        for (auto& slot : slots)
            slot = Ref<IAnimation>(new FakeAnimation());
        // Left-out animations are blanked after the fill. An empty Ref is how a slot says it has
        // no animation, and the fallback tests depend on that.
        for (const std::string& name : missing)
            slots[static_cast<size_t>(Worker::AnimationSlot(name.c_str()))] = Ref<IAnimation>();
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    static std::string Shown(const Worker& dwarf)
    {
        // The shared name table is tried first, for indices from 1 to kAnimationCount inclusive;
        // higher ones are looked up in the dwarf's own table. An index found in neither comes back
        // as digits, so a failed comparison still tells which one was playing.
        const int32_t index = dwarf.GetAnimationIndex();
        if (index >= 1 && index <= AI::kAnimationCount)
            return AI::kAnimationNames[index];
        for (const auto& [name, slot] : Worker::GetDwarfAnimationTable())
            if (slot == index)
                return name;
        return std::to_string(index);
    }

    // Borrowed from the singleton; TearDown releases the instance, so nothing here deletes it.
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerAnimationTest, TheAnimationOfTheFrameFromStateActivityWeaponLoadAndHealth)
{
    struct Case
    {
        const char* what;
        int32_t state;
        int32_t activity;
        float speed;     // horizontal speed
        int32_t carried; // resource units in hand
        float health;    // share of the maximum
        bool shield;
        const char* weapon;
        float seconds; // in the state
        const char* expected;
        // Last and defaulted, so that rows which do not care about the previous animation can
        // leave it out; they start from index 0.
        const char* from = nullptr; // the animation playing before
    } cases[] = {
        {"walking with two units", AI::kStateWalking, 0, 50.0f, 2, 1.0f, false, nullptr, 0.0f, "walk_carry"},
        {"walking with one unit", AI::kStateWalking, 0, 50.0f, 1, 1.0f, false, nullptr, 0.0f, "move"},
        {"one unit, wounded", AI::kStateWalking, 0, 50.0f, 1, 0.3f, false, nullptr, 0.0f, "walk_sad"},
        {"at 0.4 of the health never sad", AI::kStateWalking, 0, 50.0f, 0, 0.4f, false, nullptr, 0.0f, "move"},
        {"carrying comes before sadness", AI::kStateWalking, 0, 50.0f, 2, 0.1f, false, nullptr, 0.0f, "walk_carry"},
        {"two units with a shield", AI::kStateWalking, 0, 50.0f, 2, 1.0f, true, nullptr, 0.0f, "walk_carry_shield"},
        {"walking with a shield", AI::kStateWalking, 0, 50.0f, 0, 1.0f, true, nullptr, 0.0f, "walk_shield"},
        {"walking with a pistol", AI::kStateWalking, 0, 50.0f, 2, 1.0f, false, "pistol", 0.0f, "walk_pistol"},
        {"fleeing", AI::kStateWalking, 21, 50.0f, 0, 1.0f, false, nullptr, 0.0f, "escape"},
        {"fleeing with a shield", AI::kStateWalking, 21, 50.0f, 0, 1.0f, true, nullptr, 0.0f, "escape_shield"},
        {"stopping on a path", AI::kStateWalking, 0, 0.0f, 0, 1.0f, false, nullptr, 0.0f, "stop", "walk_carry"},
        {"standing, first seconds", AI::kStateStanding, 0, 0.0f, 0, 1.0f, false, nullptr, 1.0f, "stop"},
        {"standing, after 5 s", AI::kStateStanding, 0, 0.0f, 0, 1.0f, false, nullptr, 6.0f, "idle"},
        {"standing with a shield", AI::kStateStanding, 0, 0.0f, 0, 1.0f, true, nullptr, 1.0f, "stop_shield"},
        {"idling with a shield", AI::kStateStanding, 0, 0.0f, 0, 1.0f, true, nullptr, 6.0f, "idle_shield"},
        {"standing with a pistol", AI::kStateStanding, 0, 0.0f, 0, 1.0f, false, "pistol", 1.0f, "stop_pistol"},
        {"idling with a pistol", AI::kStateStanding, 0, 0.0f, 0, 1.0f, false, "pistol", 6.0f, "idle_pistol"},
        {"dancing starts its dance", 46, 0, 0.0f, 0, 1.0f, false, nullptr, 0.0f, "dance"},
        {"pleasure", 45, 0, 0.0f, 0, 1.0f, false, nullptr, 0.0f, "pleasure"},
        {"striking with a sword", AI::kStateAttacking, 25, 0.0f, 0, 1.0f, false, "sword", 0.0f, "attack_sword"},
        {"casting with a staff", AI::kStateAttacking, 25, 0.0f, 0, 1.0f, false, "staff", 0.0f, "magic_attack"},
        {"shooting a bow", AI::kStateAttacking, 25, 0.0f, 0, 1.0f, false, "bow", 0.0f, "bow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new dwarf for each row keeps the shield, weapon and load of one case from deciding the
        // animation of the next.
        dwarves.clear();
        Worker& dwarf = Dwarf();
        // The index is written directly instead of going through SetAnimation, which would apply
        // the dwarf's own substitutions. The row "stopping on a path" needs this: walk_carry is
        // already playing when the speed is 0, and it has to give way to stop.
        dwarf.SetAnimationIndex(c.from ? Worker::AnimationSlot(c.from) : 0);
        dwarf.SetStateRaw(c.state);
        if (c.activity != 0)
            dwarf.SetActivity(c.activity);
        dwarf.SetVelocity(vec2f(c.speed, 0.0f));
        // A carried unit is one entry in the list. Two stones make two entries and give
        // walk_carry, while a single one still counts as walking unloaded and gives move.
        for (int32_t i = 0; i < c.carried; ++i)
            dwarf.GetCarried().push_back(Res("stone"));
        // The share becomes points out of 100: 0.3 is 30 and shows walk_sad, 0.4 is 40 and still
        // shows move. The row with 10 points and two units shows that the load is considered
        // before health.
        dwarf.SetHealth(100.0f * c.health, 100.0f);
        if (c.shield)
            dwarf.SetSlotItem(6, Res("shield"));
        if (c.weapon)
            dwarf.SetHeldTool(Res(c.weapon));
        // The rows use 1 s and 6 s, one on either side of the 5 s after which standing turns into
        // idling, for the plain, shield and pistol variants alike.
        dwarf.SetStateTime(c.seconds);
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_EQ(Shown(dwarf), c.expected);
    }
    // A monk strikes bare-handed.
    dwarves.clear();
    Worker& monk = Dwarf();
    // Kind 0 is a real monk kind and not the absence of one. State and activity match the sword
    // row, so the kind and the empty hand are what lead to monk_attack.
    monk.SetMonkKind(0);
    monk.SetStateRaw(AI::kStateAttacking);
    monk.SetActivity(25);
    monk.OnAnimationEvent(0.1f);
    EXPECT_EQ(Shown(monk), "monk_attack");
}

// The hair idle ends when its "helmet_off" animation has played; a dwarf without that animation
// leaves it at once instead of standing in it for good (she took no work and no meal again).
TEST_F(WorkerAnimationTest, TheHairIdleWaitsForItsAnimationAndEndsAtOnceWithoutOne)
{
    // Both runs set the same activity and state; the filled or empty "helmet_off" slot is the one
    // difference. With it the state survives the first call, without it that same call already
    // ends the idle.
    for (const bool hasAnimation : {true, false})
    {
        SCOPED_TRACE(hasAnimation ? "with the animation" : "without it");
        dwarves.clear();
        Worker& dwarf = hasAnimation ? Dwarf() : Dwarf({"helmet_off"});
        dwarf.SetActivity(Worker::kActivityHairIdle);
        dwarf.SetStateRaw(Activities::kStateHelmetOff);
        dwarf.OnAnimationEvent(0.1f);
        if (hasAnimation)
        {
            EXPECT_EQ(Shown(dwarf), "helmet_off");
            EXPECT_EQ(dwarf.GetState(), Activities::kStateHelmetOff) << "it waits while the animation plays";
        }
        else
        {
            EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
            EXPECT_EQ(dwarf.GetActivity(), 0);
            // Leaving the idle has to undo the forced hat together with the state and the
            // activity, all within the one call.
            EXPECT_FALSE(dwarf.IsHatForced());
        }
    }
}

TEST_F(WorkerAnimationTest, ClimbsEdgesSeatsAndFlightShowTheirOwnAnimations)
{
    struct Case
    {
        const char* what;
        int32_t state;
        int32_t mode;      // movement mode
        int32_t direction; // of the climb: -1 up, 0 level, 1 down
        // The previous animation matters as much as the direction. Direction 0 keeps
        // rock_climb_down if that was playing but gives rock_climb from a stand, and an edge
        // animation under way is kept even when the direction now says the opposite.
        const char* from;  // the animation playing before
        const char* expected;
    } cases[] = {
        {"up a rock wall", AI::kStateClimbing, Worker::kMoveWall, -1, "stop", "rock_climb"},
        {"down a rock wall", AI::kStateClimbing, Worker::kMoveWall, 1, "stop", "rock_climb_down"},
        {"level after going down", AI::kStateClimbing, Worker::kMoveWall, 0, "rock_climb_down", "rock_climb_down"},
        {"up again after going down", AI::kStateClimbing, Worker::kMoveWall, -1, "rock_climb_down", "rock_climb"},
        {"level from a stand", AI::kStateClimbing, Worker::kMoveWall, 0, "stop", "rock_climb"},
        {"pulling up at a wall's top", AI::kStateClimbing, Worker::kMoveSideEdge, -1, "rock_climb", "rock_climb_end"},
        {"lowering over a side edge", AI::kStateClimbing, Worker::kMoveSideEdge, 1, "stop", "rock_climb_down_end"},
        {"an edge move goes on", AI::kStateClimbing, Worker::kMoveSideEdge, -1, "rock_climb_down_end",
         "rock_climb_down_end"},
        {"out of a shaft", AI::kStateClimbing, Worker::kMoveTopEdge, -1, "stop", "climb_end"},
        {"into a shaft", AI::kStateClimbing, Worker::kMoveTopEdge, 1, "stop", "climb_down_end"},
        {"seated in a trolley", AI::kStateTimedIdle, Worker::kMoveRailRide, 0, "stop", "sitting"},
        {"waiting at an elevator", AI::kStateTimedIdle, Worker::kMoveElevatorWait, 0, "stop", "stop"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        Worker& dwarf = Dwarf();
        dwarf.SetAnimationIndex(Worker::AnimationSlot(c.from));
        dwarf.SetStateRaw(c.state);
        dwarf.SetMoveModeRaw(c.mode);
        // The direction is an input of its own beside the mode: with kMoveTopEdge, -1 leads to
        // climb_end and 1 to climb_down_end.
        dwarf.SetEdgeDirection(c.direction);
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_EQ(Shown(dwarf), c.expected);
    }

    // Flying with a jetpack shows the jetpack; flying without one does not.
    dwarves.clear();
    Worker& flyer = Dwarf();
    flyer.SetStateRaw(AI::kStateWalking);
    // The flying flag is set before the dwarf owns a jetpack, so the first check proves that the
    // flag alone is not enough. The same dwarf then gets the item and nothing else changes.
    flyer.SetFlying(true);
    flyer.OnAnimationEvent(0.1f);
    EXPECT_NE(Shown(flyer), "jetpack");
    flyer.SetSlotItem(6, Res("jetpack"));
    // Stops here if the item is not recognised as a jetpack, so that an equipment failure is not
    // mistaken for a wrong animation choice.
    ASSERT_TRUE(flyer.HasJetpack());
    flyer.OnAnimationEvent(0.1f);
    EXPECT_EQ(Shown(flyer), "jetpack");
}

TEST_F(WorkerAnimationTest, AParachuteShowsTheFlightBeforeItOpensAndTheLandingOnce)
{
    // Both runs go through the same fall and landing. Comparing the result of each name test with
    // equipped covers the two in one line: without a parachute, "fly" and "landing" must not
    // appear.
    for (bool equipped : {true, false})
    {
        SCOPED_TRACE(equipped ? "a parachute equipped" : "none equipped");
        dwarves.clear();
        Worker& dwarf = Dwarf();
        if (equipped)
            dwarf.SetSlotItem(6, Res("parachute"));
        ASSERT_EQ(dwarf.HasParachute(), equipped);
        dwarf.SetStateRaw(AI::kStateFalling);
        dwarf.SetOnGround(false);
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_EQ(Shown(dwarf) == "fly", equipped) << "in the air, not open yet";
        // Open, the dwarf hangs under the canopy in its fall.
        dwarf.GetParachute().PlayIdle();
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_NE(Shown(dwarf), "fly");
        // Touching down, the landing plays once.
        dwarf.SetOnGround(true);
        dwarf.SetStateRaw(AI::kStateStanding);
        dwarf.GetParachute().PlayLanding();
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_EQ(Shown(dwarf) == "landing", equipped);
        // The remaining steps inspect the landing animation, which is not the current one for a
        // dwarf without a parachute.
        if (!equipped)
            continue;
        // The cast holds because Dwarf() filled the slots with FakeAnimation objects. The pointer
        // is kept so the same fake can be finished by hand below.
        auto* landing = static_cast<FakeAnimation*>(dwarf.GetCurrentAnimation());
        dwarf.OnAnimationEvent(0.1f);
        // Two frames have passed since PlayLanding and the count is still 1, so the second frame
        // let the running animation go on instead of restarting it.
        EXPECT_EQ(landing->plays, 1) << "started once";
        EXPECT_TRUE(dwarf.IsParachuteLandingPending());
        landing->finished = true;
        // The frame that finds the landing finished clears the pending flag; the frame after it
        // has to choose something else.
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_FALSE(dwarf.IsParachuteLandingPending());
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_NE(Shown(dwarf), "landing") << "not again while the canopy still lands";
    }
}

TEST_F(WorkerAnimationTest, TheWorkAnimationFollowsTheBlockAndTheGoal)
{
    struct Case
    {
        const char* what;
        const char* block;
        CellPos cell;
        // Names of the slots to leave empty. The last row omits dig_up alone, and digging below
        // still falls back to dig although dig_down is present.
        std::vector<std::string> missing;
        const char* expected;
    } cases[] = {
        {"a rock beside the dwarf", "rock", {6, 8}, {}, "dig"},
        {"a tree", "tree", {6, 8}, {}, "cut"},
        {"a block above", "rock", {5, 7}, {}, "dig_up"},
        {"a block below", "rock", {5, 9}, {}, "dig_down"},
        {"below, without dig_up", "rock", {5, 9}, {"dig_up"}, "dig"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dwarves.clear();
        world.GetCell(c.cell)->front = static_cast<int16_t>(Id(c.block));
        Worker& dwarf = Dwarf(c.missing);
        CharTask* job = manager->AddDigTask(c.cell);
        // The offer is filled in by hand with the worker, the task and the goal, so the dwarf
        // takes exactly this job without the manager having to choose one.
        Ref<AIManager::Candidate> offer(new AIManager::Candidate());
        offer->worker = &dwarf;
        offer->task = Ref<CharTask>(job);
        offer->goal = c.cell;
        ASSERT_TRUE(dwarf.TakeTask(*offer));
        PathMan* planner = dwarf.GetPathPlanner();
        // The planned searches are marked done and found by hand, before UpdateJobStart runs, so
        // that the start of the job does not depend on a real path search.
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = 1;
        }
        dwarf.UpdateJobStart();
        // The path is the single cell (5, 8), where the dwarf already stands, and the goal is the
        // block itself. From that pair come the cases: (6, 8) is beside, (5, 7) above and (5, 9)
        // below.
        dwarf.SetPath(std::vector<vec2i>{vec2i(5, 8)}, vec2i(c.cell.x, c.cell.y), AI::kArriveBesideGoal, true);
        dwarf.SetStateRaw(AI::kStateWorking);
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_EQ(Shown(dwarf), c.expected);
        auto* playing = static_cast<FakeAnimation*>(dwarf.GetCurrentAnimation());
        // The count is compared with itself and not with 1, as the steps before may have started
        // the animation. An unfinished one leaves it unchanged; a finished one raises it by
        // exactly one.
        const int plays = playing->plays;
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_EQ(playing->plays, plays) << "a playing work animation goes on";
        playing->finished = true;
        dwarf.OnAnimationEvent(0.1f);
        EXPECT_EQ(playing->plays, plays + 1) << "and restarts once it has finished";
        manager->RemoveTask(job);
        // The world is shared by the cases, so the cell is put back. Row 9 gets its rock again
        // because it is the floor; the others are emptied with -1, otherwise the tree at (6, 8)
        // would still stand there in later cases.
        world.GetCell(c.cell)->front = c.cell.y == 9 ? static_cast<int16_t>(Id("rock")) : -1;
    }
}

TEST_F(WorkerAnimationTest, BuildingShowsTheShortBuildAtTheEnd)
{
    Worker& dwarf = Dwarf();
    dwarf.SetStateRaw(AI::kStateCrafting);
    dwarf.OnAnimationEvent(0.1f);
    EXPECT_EQ(Shown(dwarf), "voduv_short") << "no build time left";
    // With both build animations missing, the choice goes on to the general "action".
    Worker& other = Dwarf({"voduv_short", "voduv"});
    other.SetStateRaw(AI::kStateCrafting);
    other.OnAnimationEvent(0.1f);
    EXPECT_EQ(Shown(other), "action");
}

TEST_F(WorkerAnimationTest, TheDwarfsOwnAnimationChange)
{
    Worker& dwarf = Dwarf({"walk_sad"});
    // The index goes back to 1 before each change in this test, so that a check does not start
    // from the result of the one before it.
    dwarf.SetAnimationIndex(1);
    // The shield is in slot 7 here and in slot 6 in the other tests; it has to count in either.
    dwarf.SetSlotItem(7, Res("shield"));
    dwarf.SetAnimation(AI::kAnimStop);
    EXPECT_EQ(Shown(dwarf), "stop_shield") << "standing with a shield";
    dwarf.SetAnimationIndex(1);
    dwarf.SetStateRaw(AI::kStateSleeping);
    dwarf.SetAnimation(AI::kAnimStop);
    EXPECT_EQ(Shown(dwarf), "stop") << "sleeping with a shield";
    // The shield comes off before the long idle is tested, since a dwarf with a shield shows
    // idle_shield instead of idle.
    dwarf.SetSlotItem(7, -1);
    dwarf.SetAnimationIndex(1);
    dwarf.SetStateRaw(AI::kStateStanding);
    dwarf.SetStateTime(5.5f);
    dwarf.SetAnimation(AI::kAnimStop);
    EXPECT_EQ(Shown(dwarf), "idle") << "the long idle after 5 s";
    EXPECT_TRUE(static_cast<FakeAnimation*>(dwarf.GetCurrentAnimation())->looping);
    // Without this the 5.5 s from above would still apply, and the fallback to stand would turn
    // into the long idle.
    dwarf.SetStateTime(0.0f);
    dwarf.SetAnimationIndex(1);
    dwarf.SetAnimation(Worker::AnimationSlot("walk_sad"));
    EXPECT_EQ(Shown(dwarf), "stop") << "a missing animation becomes stand";
    dwarf.SetAnimationIndex(1);
    dwarf.SetAnimation(500);
    EXPECT_EQ(Shown(dwarf), "stop") << "so does one outside the table";
}

TEST_F(WorkerAnimationTest, ArmedPosesAndTheShieldJumpMarker)
{
    Worker& dwarf = Dwarf();
    // The raw indices sit on the edges of the armed ranges, with their neighbours in the list
    // below: 2 is in and 3 out, 11 is out and 12 in, 25 is in and 26 out, 110 is in and 111 out.
    // Index 56 is a gap between 55 and 57.
    for (int32_t index : {1, 2, 12, 20, 23, 25, 36, 40, 55, 57, 96, 110})
        EXPECT_TRUE(dwarf.IsArmedPose(index)) << index;
    for (int32_t index : {3, 11, 26, 56, 58, 95, 111})
        EXPECT_FALSE(dwarf.IsArmedPose(index)) << index;
    // A pistol replaces the list of poses instead of adding to it: index 2 was armed a moment ago
    // and no longer is.
    dwarf.SetHeldTool(Res("pistol"));
    EXPECT_TRUE(dwarf.IsArmedPose(46));
    EXPECT_TRUE(dwarf.IsArmedPose(81));
    EXPECT_FALSE(dwarf.IsArmedPose(2)) << "with a gun only the gun poses";

    dwarf.SetHeldTool(-1);
    dwarf.SetSlotItem(6, Res("shield"));
    dwarf.SetAnimationIndex(Worker::AnimationSlot("jump_shield"));
    dwarf.SetStateRaw(AI::kStateJumpUp);
    // Fetched before the event, so the checks look at the jump animation itself whatever the dwarf
    // shows afterwards.
    auto* jump = static_cast<FakeAnimation*>(dwarf.GetCurrentAnimation());
    jump->event = String("jump");
    dwarf.OnAnimationEvent(0.1f);
    EXPECT_TRUE(jump->paused) << "the jump waits in the air";
    // The marker is emptied when it is handled, so the next frame does not find it again.
    EXPECT_TRUE(jump->event.empty());
}

// The rat: its hunger clock, the hunt through a room's items with the wheat fallback, its
// messages, aggression spread by a dwarf's hit with its timers, another attacker's hit called to
// the rats around, eating one lying item while "eat" plays, cornering and fleeing, its own
// target choice, catching, the climbing tasks, the wall tests along its path and a climb onto a
// step, the path rule with and without a climb speed and its record with the older one-field nest
// cell.
#include "Source/Game/ai/AI_TaskClimbing.h"
#include "Source/Game/ai/AI_TaskFollowToAniPoint.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/environment/Wheat.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/world/BlocksManager.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/races/RatTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace rattest;
using testsupport::MemoryByteStream;

namespace
{
// These tests put a rat into a small painted world, push it through Think, Post, OnMessage,
// ApplyDamage and Update, and read the outcome back from its task queue, timers and getters.
// RatTest covers behaviour on the plain floor or on walls painted by the test itself; RatFoodTest,
// further down, adds wheat blocks and lying food. A decision is checked by the types of the tasks
// it queues, so many tests call Clear or send a message by hand where the game would walk the rat
// there. The path search budget is shared state, and both fixtures reset it before each test.
class RatTest : public RatWorldTest
{
protected:
    void SetUp() override
    {
        RatWorldTest::SetUp();
        PathSearchBudget::Reset();
    }
    // Dereferencing each task gives typeid its dynamic type, so the list names the concrete task
    // classes in queue order. The type_info objects live as long as the program, which keeps the
    // returned pointers usable after the rat drops its tasks.
    std::vector<const std::type_info*> QueueTypes(const Rat& rat) const
    {
        std::vector<const std::type_info*> types;
        for (const AI_TaskInterface* task : rat.GetQueue())
            types.push_back(&typeid(*task));
        return types;
    }
};
} // namespace

TEST_F(RatTest, AFullRatStarvesInItsDrainTime)
{
    Rat* rat = MakeRat(vec2i(5, 8));
    ASSERT_NE(rat, nullptr);
    EXPECT_EQ(rat->GetType(), Rat::kTypeRat);
    EXPECT_FLOAT_EQ(rat->GetSatietyDrainTime(), 180.0f);
    rat->SetSatietyReserve(100.0f);
    // The rat kind drains a full 100 in 180 s, so nine updates of 10 s take 100 * 90 / 180 = 50.
    for (int i = 0; i < 9; ++i)
        rat->Update(10.0f);
    EXPECT_NEAR(rat->GetSatietyReserve(), 50.0f, 0.01f);
    for (int i = 0; i < 9; ++i)
        rat->Update(10.0f);
    EXPECT_NEAR(rat->GetSatietyReserve(), 0.0f, 0.01f) << "hungry after 180 s";
    // One update past empty must clamp the reserve; the comparison is exact because a clamp gives
    // 0 itself and not a value near it.
    rat->Update(10.0f);
    EXPECT_EQ(rat->GetSatietyReserve(), 0.0f) << "never below 0";
}

TEST_F(RatTest, TheHuntVisitsTheRoomItemsNearestFirstThenGoesForWheatWithoutAny)
{
    House* room = Room(2, 5, 12, 8);
    // The table is registered first but stands 5 cells from the rat, the bed only 1 cell away, so
    // following the order of the lists would visit the wrong item first.
    room->tables.push_back(Ref<HouseItem>(new HouseItem(CellPos{10, 8})));
    room->beds.push_back(Ref<HouseItem>(new HouseItem(CellPos{4, 8})));
    Rat* rat = MakeRat(vec2i(5, 8));
    // With a nest cell set the queue ends in a fourth task, AI_TaskIdle; the wheat test further
    // down sets no nest and finds only the first three.
    rat->SetNestCell(vec2i(7, 8));
    rat->SetSatietyReserve(0.0f);

    rat->Think();
    EXPECT_EQ(rat->GetSearchedSpots(), std::vector<vec2i>({vec2i(4, 8)})) << "the nearer item first";
    const auto queued = QueueTypes(*rat);
    // The size is asserted because the next lines index the queue; a shorter one must stop the
    // test here.
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_EQ(*queued[0], typeid(AI_TaskGoto));
    EXPECT_EQ(*queued[1], typeid(AI_TaskSendMessageAtPos));
    EXPECT_EQ(*queued[2], typeid(AI_TaskWaitForState));
    EXPECT_EQ(*queued[3], typeid(AI_TaskIdle));

    // Clear empties the task queue but not the list of searched spots, so the next Think moves on
    // to the table instead of choosing the bed again.
    rat->Clear();
    rat->Think();
    EXPECT_EQ(rat->GetSearchedSpots(), std::vector<vec2i>({vec2i(4, 8), vec2i(10, 8)}));
    rat->Clear();
    // Both items have been searched by now, so this third Think empties the list, starts the food
    // cooldown and falls back to wheat, of which this world has none.
    rat->Think();
    EXPECT_TRUE(rat->GetSearchedSpots().empty()) << "nothing left: the list starts again";
    EXPECT_FLOAT_EQ(rat->GetFoodCooldown(), Rat::kFoodCooldown);
    EXPECT_EQ(QueueTypes(*rat).size(), 2u) << "no wheat: a stroll and a rest";

    rat->Clear();
    // No Update has run since the cooldown was set, so it is still at its full value. Had a new
    // hunt begun, the list would hold (4, 8) again.
    rat->Think();
    EXPECT_TRUE(rat->GetSearchedSpots().empty()) << "the cooldown spaces the hunts out";
}

TEST_F(RatTest, MessagesStartEatingAlertAndEndAClimb)
{
    Rat* rat = MakeRat(vec2i(5, 8));
    struct Case
    {
        const char* what;
        const char* message;
        int32_t activity;
        int32_t state;
    };
    // One rat serves both cases, and 0 is the activity and state it starts with, so a message that
    // wrongly changed either would also show in the case after it.
    const Case cases[] = {
        {"eat without food near", "eat", 0, 0},
        {"an unknown message", "sing", 0, 0},
    };
    for (const Case& c : cases)
    {
        rat->Post(String(c.message));
        EXPECT_EQ(rat->GetActivity(), c.activity) << c.what;
        EXPECT_EQ(rat->GetState(), c.state) << c.what;
    }

    rat->Post(String("aggres"));
    EXPECT_TRUE(rat->IsAggressive());
    EXPECT_FLOAT_EQ(rat->GetAggressionTimer(), Rat::kCallAggression);
    // The call sets 10 s and 4 s pass, leaving 6. A second call that restarted the timer would put
    // it back to 10, which the next check rules out.
    rat->Update(4.0f);
    rat->Post(String("aggres"));
    EXPECT_FLOAT_EQ(rat->GetAggressionTimer(), Rat::kCallAggression - 4.0f) << "already aggressive: unchanged";
    EXPECT_EQ(rat->GetHostility(), IEnemyBase::kHostile);
    // These 6 s use up the rest of the first call's time (4 + 6 = 10), and hostility falls back
    // together with the aggression.
    rat->Update(6.0f);
    EXPECT_FALSE(rat->IsAggressive()) << "10 s after the call";
    EXPECT_EQ(rat->GetHostility(), IEnemyBase::kHarmless);
}

TEST_F(RatTest, ADwarfsHitAlertsTheRatsAroundAndADwarfAtHalfHealthCornersIt)
{
    // The call reaches 4 cells: the rat at column 8 is 3 away from the one that is hit, the rat at
    // column 20 is 15 away.
    Rat* hit = MakeRat(vec2i(5, 8));
    Rat* near = MakeRat(vec2i(8, 8));
    Rat* far = MakeRat(vec2i(20, 8));
    Monster* dwarf = Other(vec2i(4, 8));
    // Other makes type code 1 by default, which the rat takes for a dwarf; the same hit from
    // another type angers nobody, as the next test shows.
    hit->ApplyDamage(dwarf, 1.0f, 0);
    EXPECT_TRUE(hit->IsAggressive());
    EXPECT_FLOAT_EQ(hit->GetAggressionTimer(), Rat::kHitAggression) << "the hit rat: 5 s";
    EXPECT_TRUE(near->IsAggressive());
    EXPECT_FLOAT_EQ(near->GetAggressionTimer(), Rat::kCallAggression) << "a neighbour: 10 s";
    EXPECT_FALSE(far->IsAggressive()) << "beyond 4 cells";
    EXPECT_FALSE(hit->IsCornered());
    EXPECT_EQ(hit->FindTarget(), dwarf) << "an aggressive rat picks the dwarf in reach";
    EXPECT_EQ(far->FindTarget(), nullptr) << "a calm rat picks none";

    Rat* weak = MakeRat(vec2i(14, 8));
    // The added 1 is what the following hit takes away again, so the rat ends at 40% of its
    // maximum, under the half at which a dwarf's hit corners it.
    weak->SetHealth(weak->GetMaxHealth() * 0.4f + 1.0f);
    weak->ApplyDamage(Other(vec2i(15, 8)), 1.0f, 0);
    EXPECT_TRUE(weak->IsCornered()) << "hit by a dwarf at 40% health";
    // At 40% health the rat would otherwise flee, so being cornered has to override the health
    // rule.
    EXPECT_FALSE(weak->ShouldRetreat(nullptr)) << "a cornered rat stays";
    // For a rat that isn't cornered the answer depends on health alone: below half of the maximum
    // it retreats. The expected value is computed from the same threshold, so the check holds on
    // whichever side the hit left the rat.
    EXPECT_TRUE(hit->ShouldRetreat(nullptr) == (hit->GetHealth() < 0.5f * hit->GetMaxHealth()));
}

TEST_F(RatTest, AnotherAttackersHitMakesItTheTargetOfTheRatsAroundThatAreFreeToTakeIt)
{
    Rat* hit = MakeRat(vec2i(5, 8));
    Rat* near = MakeRat(vec2i(8, 8));
    Rat* far = MakeRat(vec2i(20, 8));
    // This rat and the next stand one cell from the rat that is hit, well inside the call's reach,
    // so only their own condition can keep them from taking the target.
    Rat* fighting = MakeRat(vec2i(6, 8));
    Rat* remembering = MakeRat(vec2i(4, 8));
    // Type code 77 is not the dwarf's 1, so the hit follows the branch that passes on a target
    // instead of spreading aggression.
    Monster* beast = Other(vec2i(3, 8), 77);
    fighting->SetActivity(Activities::kActivityAttack);
    remembering->RememberAttacker(beast, -1.0f);

    hit->ApplyDamage(beast, 1.0f, 0);
    EXPECT_EQ(hit->GetAttackTarget(), beast) << "the attacker becomes its target";
    EXPECT_FALSE(hit->IsAggressive()) << "only a dwarf's hit angers a rat";
    EXPECT_EQ(near->GetAttackTarget(), beast) << "called within 4 cells with the attacker's id";
    EXPECT_EQ(far->GetAttackTarget(), nullptr) << "beyond 4 cells";
    EXPECT_EQ(fighting->GetAttackTarget(), nullptr) << "a fighting rat ignores the call";
    EXPECT_EQ(remembering->GetAttackTarget(), nullptr) << "an attacker it remembers is not taken";

    // A call naming no object changes nothing.
    far->OnMessage(String("attack"), SimpleVariant(uint64_t{0x7FFFFFFF12345ull}));
    EXPECT_EQ(far->GetAttackTarget(), nullptr);
    // The message carries the attacker's network id as a uint64_t, not a pointer, and the receiver
    // looks the object up. This rat is 17 cells from the beast and still accepts it, so the 4 cell
    // limit belongs to the sender of the call and not to the receiver.
    far->OnMessage(String("attack"), SimpleVariant(static_cast<uint64_t>(beast->GetNetworkId())));
    EXPECT_EQ(far->GetAttackTarget(), beast);
}

TEST_F(RatTest, AHurtRatFleesFiveCellsAndCalmsDown)
{
    Rat* rat = MakeRat(vec2i(10, 8));
    // The rat is angered first so that the check after Retreat proves the aggression was ended
    // there and not merely absent.
    rat->Post(String("aggres"));
    // 30% is below the half under which ShouldRetreat says yes, and without a dwarf's hit the rat
    // is not cornered.
    rat->SetHealth(rat->GetMaxHealth() * 0.3f);
    ASSERT_TRUE(rat->ShouldRetreat(nullptr));
    rat->Retreat(nullptr);
    EXPECT_FALSE(rat->IsAggressive());
    EXPECT_EQ(rat->GetActivity(), Activities::kActivityFleeing);
    // The walk comes first and the state change second, so the new state is only set once the way
    // has been run.
    const auto queued = QueueTypes(*rat);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(*queued[0], typeid(AI_TaskGoto));
    EXPECT_EQ(*queued[1], typeid(AI_TaskSetState));
}

TEST_F(RatTest, ACaughtRatFadesShowsItsCaughtAnimationAndDiesFourSecondsLater)
{
    Rat* rat = MakeRat(vec2i(5, 8));
    // The value sent with the message identifies the catcher and is kept by the rat, which reports
    // it as 12.
    rat->OnMessage(String("catch"), SimpleVariant(int32_t{12}));
    EXPECT_TRUE(rat->IsCaught());
    EXPECT_EQ(rat->GetCatcher(), 12);
    EXPECT_FLOAT_EQ(rat->GetLifeTime(), Rat::kCaughtLifeTime);
    // The fade takes the first second of the remaining life time, so the rat is fully transparent
    // while still alive.
    rat->Update(1.0f);
    EXPECT_EQ(rat->GetAnimationIndex(), Rat::kAnimCaught);
    EXPECT_EQ(rat->GetColor()->a, 0) << "faded over 1 s";
    EXPECT_NE(rat->GetState(), Activities::kStateDead);
    // 1.0 + 3.1 = 4.1 s lies just past the 4 s life time, which keeps rounding in the timer from
    // deciding the result.
    rat->Update(3.1f);
    EXPECT_EQ(rat->GetState(), Activities::kStateDead);
}

TEST_F(RatTest, AWalkingRatBesideAWallQueuesTheClimbInOrderAndTheLastTaskEndsIt)
{
    // A wall of three blocks right of the rat.
    Paint({"..........", "..........", "......#...", "......#...", "......#...", "......#...", "......#...",
           "......#...", "......#...", "##########"});
    Rat* rat = MakeRat(vec2i(5, 8));
    // The path climbs column 5 from row 8 to row 1, with the wall of column 6 on its right from
    // row 8 up to row 2, and then steps onto (6, 1), the cell above the wall's top.
    rat->SetPath({vec2i(5, 8), vec2i(5, 7), vec2i(5, 6), vec2i(5, 5), vec2i(5, 4), vec2i(5, 3), vec2i(5, 2),
                  vec2i(5, 1), vec2i(6, 1)},
                 vec2i(6, 1), 0, true);
    // The state is set directly and UpdateMovement is called once by hand, so the climb is
    // recognised in a single step without the rat having moved first.
    rat->SetStateRaw(Activities::kStateWalking);
    rat->UpdateMovement();
    ASSERT_TRUE(rat->IsClimbing());
    const auto queued = QueueTypes(*rat);
    // Only the first six tasks are fixed; others may follow them, but fewer would make the
    // indexing below run past the end.
    ASSERT_GE(queued.size(), 6u);
    // The order matters: reach the edge of the cell, get onto the wall, climb, get off at the far
    // end, and only then set the state and send the closing message.
    EXPECT_EQ(*queued[0], typeid(AI_TaskGotoEdge));
    EXPECT_EQ(*queued[1], typeid(AI_TaskFollowToAniPoint));
    EXPECT_EQ(*queued[2], typeid(AI_TaskClimbing));
    EXPECT_EQ(*queued[3], typeid(AI_TaskFollowToAniPoint));
    EXPECT_EQ(*queued[4], typeid(AI_TaskSetState));
    EXPECT_EQ(*queued[5], typeid(AI_TaskSendMessage));
    // The message is posted by hand because the queue is never run here; receiving it is what
    // clears the climbing flag.
    rat->Post(String("rcf"));
    EXPECT_FALSE(rat->IsClimbing());
}

TEST_F(RatTest, TheClimbTestsReadTheWallFromThePointTheRatWalksToNext)
{
    // A block two high in columns 2-3 and a step one high in columns 7-10, on the floor of row 9.
    std::vector<std::string> rows(7, std::string(14, '.'));
    rows.push_back("..##..........");
    rows.push_back("..##...####...");
    rows.push_back(std::string(14, '#'));
    Paint(rows);
    Rat* rat = MakeRat(vec2i(11, 8));
    struct Case
    {
        const char* what;
        vec2i cell;
        std::vector<vec2i> path;
        // Index into the path of the point the rat is walking to, which is the point the tests
        // start reading from.
        int32_t index;
        bool down;
        // Side of the rat on which the wall is expected: -1 for left, 1 for right.
        int32_t side;
        bool found;
        vec2i out;
    };
    // In the first case the rat is at (11, 8) and path[3] is (11, 7). The step's block (10, 8) is
    // on its left, so the run ends at (11, 7). In the third, path[2] is (1, 6) and the path sinks
    // to (1, 8) along the block in column 2, a fall of two rows. The last case falls only from row
    // 7 to row 8 and so must not start a climb.
    const Case cases[] = {
        {"walking up beside the step: the run is the cell above it",
         vec2i(11, 8),
         {vec2i(13, 8), vec2i(12, 8), vec2i(11, 8), vec2i(11, 7), vec2i(10, 7), vec2i(9, 7)},
         3,
         false,
         -1,
         true,
         vec2i(11, 7)},
        {"the step is on the left, not the right",
         vec2i(11, 8),
         {vec2i(13, 8), vec2i(12, 8), vec2i(11, 8), vec2i(11, 7), vec2i(10, 7), vec2i(9, 7)},
         3,
         false,
         1,
         false,
         vec2i(11, 7)},
        {"lowering itself off the block's left end: the run goes down beside it",
         vec2i(2, 6),
         {vec2i(3, 6), vec2i(2, 6), vec2i(1, 6), vec2i(1, 7), vec2i(1, 8), vec2i(0, 8)},
         2,
         true,
         1,
         true,
         vec2i(1, 8)},
        {"a drop of one block onto the floor needs no climb",
         vec2i(7, 7),
         {vec2i(8, 7), vec2i(7, 7), vec2i(6, 7), vec2i(6, 8), vec2i(5, 8)},
         2,
         true,
         1,
         false,
         vec2i(6, 8)},
    };
    for (const Case& c : cases)
    {
        rat->SetCell(c.cell.x, c.cell.y);
        rat->SetPath(c.path, c.path.back(), AI::kArriveOnGoal, true);
        // The index counts into the path, so it is set after the path; the check that follows
        // makes sure it was accepted before any result is judged.
        rat->SetPathIndex(c.index);
        ASSERT_EQ(rat->GetPathIndex(), c.index) << c.what;
        // No cell has these coordinates, so a test that reports success without filling in the end
        // of the run fails.
        vec2i out(-1, -1);
        const bool found =
            c.down ? rat->GetClimber().PathGoesDown(c.side, out) : rat->GetClimber().CanClimbUp(c.side, out);
        EXPECT_EQ(found, c.found) << c.what;
        // The end cell has a meaning only when a climb was found, so it isn't compared otherwise.
        if (c.found)
        {
            EXPECT_EQ(out, c.out) << c.what;
        }
    }
}

TEST_F(RatTest, ARatWalkingOverAStepClimbsOntoItAndNeverStandsInRock)
{
    // The step of columns 7-10 in row 8 lies between the rat and its goal.
    Paint({"..............................", "..............................", "..............................",
           "..............................", "..............................", "..............................",
           "..............................", "..............................", ".......####...................",
           "##############################"});
    // This kind has both a walk speed and a climb speed; the plain rat kind defines neither, so it
    // could not cross the step.
    auto* rat = dynamic_cast<Rat*>(
        MonstersManager::Instance()->CreateCreature(String("walking_rat"), vec2i(13, 8), false, nullptr));
    ASSERT_NE(rat, nullptr);
    m_objects->FlushPending();
    rat->Add(new AI_TaskGoto(rat, new PathMaker(rat, new PathContainer()), vec2i(3, 8), Rat::kActivityWalk, 1));
    bool climbed = false;
    bool onTheStep = false;
    // 600 frames of 1/60 s give the rat 10 s for the way; dying ends the loop early and fails the
    // check after it.
    for (int frame = 0; frame < 600 && !rat->IsDying(); ++frame)
    {
        // The budget is renewed for each simulated frame; otherwise the searches of earlier frames
        // would use up what later ones need.
        PathSearchBudget::Reset();
        rat->Update(1.0f / 60.0f);
        const vec2i cell = rat->GetCell();
        // Checked in every frame, since a rat that passes through the rock and comes out again
        // would look right at the end.
        ASSERT_FALSE(world.IsCellBlocked(cell.x, cell.y, false, false, InvalidCellPosition))
            << "frame " << frame << " in the rock of (" << cell.x << ", " << cell.y << ")";
        // Both flags latch: the climb and the stay on the step are over before the loop ends, so
        // the last frame alone would not show them.
        climbed = climbed || rat->IsClimbing();
        // The step fills row 8, so standing on it means row 7 above columns 7 to 10.
        onTheStep = onTheStep || (cell.y == 7 && cell.x >= 7 && cell.x <= 10);
    }
    EXPECT_FALSE(rat->IsDying());
    EXPECT_TRUE(climbed);
    EXPECT_TRUE(onTheStep) << "the climb ends on top of the step";
}

TEST_F(RatTest, WithoutAClimbSpeedTheRatTakesNoWallNodes)
{
    Paint({"......", "..#...", "..#...", "######"});
    Rat* rat = MakeRat(vec2i(1, 2));
    // This kind sets no climb speed, which is the condition the whole test rests on.
    ASSERT_EQ(rat->GetClimbSpeed(), 0);
    AI::SearchNode node;
    node.node = vec2i(1, 1);
    const vec2i parent(1, 2);
    // The node stores only a pointer, so the parent cell has to outlive it.
    node.parent = &parent;
    // Flag 2 marks a hold on the wall to the right, and column 2 does have a block there; the node
    // is refused all the same because the rat cannot climb.
    node.moveFlags = 2;
    EXPECT_FALSE(rat->CanMoveUp(vec2i(1, 0), node)) << "a wall node in mid air";
    // A node the rat can stand in needs no hold, so the same step upwards is allowed without a
    // climb speed.
    node.standable = true;
    EXPECT_TRUE(rat->CanMoveUp(vec2i(1, 0), node)) << "a node it can stand in";
}

TEST_F(RatTest, WithAClimbSpeedItsSearchTakesWallNodesItCanHoldOn)
{
    // A wall in column 2 of rows 2 and 3 over the floor.
    Paint({"......", "......", "..#...", "..#...", "######"});
    auto* rat = dynamic_cast<Rat*>(
        MonstersManager::Instance()->CreateCreature(String("climbing_rat"), vec2i(1, 3), false, nullptr));
    ASSERT_NE(rat, nullptr);
    m_objects->FlushPending();
    ASSERT_GT(rat->GetClimbSpeed(), 0);
    struct Case
    {
        const char* what;
        vec2i node;
        vec2i parent;
        uint32_t moveFlags;
        int32_t water;
        bool usable;
    };
    // Flag 1 is a hold on the left wall and 2 on the right. At (1, 2) the block (2, 2) is on the
    // right and (0, 2) on the left is open, so flag 2 is accepted and flag 1 refused. Water level
    // 3 makes the node usable with no flag at all. At (4, 2) both flags are set, but columns 3 and
    // 5 are open, so flags without a real wall are not enough.
    const Case cases[] = {
        {"holding on to the wall on its right", vec2i(1, 2), vec2i(1, 3), 2, 0, true},
        {"a left-wall hold with no wall on its left", vec2i(1, 2), vec2i(1, 3), 1, 0, false},
        {"deep water beside the wall below", vec2i(1, 2), vec2i(1, 3), 0, 3, true},
        {"in mid air away from any wall", vec2i(4, 2), vec2i(4, 3), 3, 0, false},
    };
    for (const Case& c : cases)
    {
        AI::SearchNode node;
        node.node = c.node;
        node.parent = &c.parent;
        node.moveFlags = c.moveFlags;
        node.waterLevel = c.water;
        // The question is always about the cell directly above the node, for example from (1, 2)
        // to (1, 1).
        EXPECT_EQ(rat->CanMoveUp(vec2i(c.node.x, c.node.y - 1), node), c.usable) << c.what;
    }
}

TEST_F(RatTest, TheRecordKeepsTheNestCellAndOlderFilesHoldItsColumnAlone)
{
    Rat* rat = MakeRat(vec2i(5, 8));
    rat->SetNestCell(vec2i(7, 3));
    MemoryByteStream first;
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        rat->SaveState(first);
        // The copy starts on another cell and without a nest, so the value compared below can only
        // come from the record.
        Rat* copy = MakeRat(vec2i(1, 8));
        // Writing left the stream at its end; loading has to start from the first byte.
        first.Rewind();
        ASSERT_TRUE(copy->LoadState(first));
        EXPECT_EQ(copy->GetNestCell(), vec2i(7, 3));
        MemoryByteStream second;
        copy->SaveState(second);
        // Comparing the bytes of both saves covers each field written, not just the nest cell: one
        // that loading loses or changes would differ in the second save.
        EXPECT_EQ(second.Bytes(), first.Bytes()) << "saving, loading and saving again";
    }
    // Only the nest cell's bytes: the older layout takes one field, the newer needs two.
    struct Case
    {
        int version;
        bool nestRead;
        vec2i nest;
    };
    // The four bytes 9, 0, 0, 0 are one little-endian integer, 9. One version before the pair it
    // is the column, and the row becomes 0, giving (9, 0). From the pair's version on two integers
    // are needed, so the read falls short and the nest stays at (0, 0).
    const Case cases[] = {
        {SaveVersion::kRatNestCellPair - 1, true, vec2i(9, 0)},
        {SaveVersion::kRatNestCellPair, false, vec2i(0, 0)},
    };
    for (const Case& c : cases)
    {
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream stream(std::vector<uint8_t>{9, 0, 0, 0});
        Rat* loaded = MakeRat(vec2i(2, 8));
        // Loading fails in both cases because the stream ends after the nest cell. That cell is
        // read first, so the older layout keeps its value even though the load as a whole reports
        // failure.
        EXPECT_FALSE(loaded->LoadState(stream)) << "the creature's record is missing";
        EXPECT_EQ(loaded->GetNestCell(), c.nest) << c.version;
    }
}

// ---- Wheat and food lying in a room ----

namespace
{
// Adds two wheat plants on the floor, at columns 8 and 12, and resources of which only bread and
// tonic are food. Tests place lying items with Drop and let the rat find them.
class RatFoodTest : public RatWorldTest
{
protected:
    void SetUp() override
    {
        RatWorldTest::SetUp();
        PathSearchBudget::Reset();
        // Bread and tonic fill equally, so only the elixir property can make the rat treat them
        // differently.
        Resources(R"(<resource name="meat"/><resource name="bone"/><resource name="wool"/>
            <resource name="bread" application="food" properties="satiety=20"/>
            <resource name="tonic" application="food" properties="satiety=20,elixir"/>)");
        Blocks(std::string(worldtest::kGridBlocks) +
               R"(<block name="wheat" through="true" properties="plant,param1=crop,param2=plant"/>)");
        // The definitions must be loaded before Index can find a block by name, and the legend
        // must be filled before Paint turns the letters into blocks.
        LoadResourcesAndBlocks();
        legendFront['#'] = Index("rock");
        legendFront['w'] = Index("wheat");
        std::vector<std::string> rows(8, std::string(30, '.'));
        rows.push_back("........w...w.................");
        rows.push_back(std::string(30, '#'));
        Paint(rows);
        // The painted cells hold only block indexes, so the manager is told of each wheat block by
        // hand and creates the Wheat instances for them.
        m_blocks = new BlocksManager();
        for (int32_t x : {8, 12})
            m_blocks->OnBlockPlaced(CellPos{x, 8}, Index("wheat"), true);
    }
    void TearDown() override
    {
        // The fixture owns the manager and deletes it while the world is still there, before the
        // base class takes that down.
        delete m_blocks;
        RatWorldTest::TearDown();
    }
    // Places the item at the middle of the cell and gives it the collect state: in these tests 1
    // is food the rat accepts, 0 lies loose and 3 is taken. Returns null when nothing was spawned,
    // so callers assert the result.
    DynamicEntity* Drop(const char* resource, const vec2i& cell, int32_t state)
    {
        const float size = static_cast<float>(world.GetCellSize());
        DynamicEntity* item = world.SpawnDroppedResource(
            world.FindResourceIndex(HashString(resource)),
            vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size), -1);
        if (item)
            item->SetCollectState(state);
        return item;
    }
    BlocksManager* m_blocks = nullptr;
};
} // namespace

TEST_F(RatFoodTest, AHungryRatWithoutRoomFoodGoesForTheNearestUneatenWheatAndEatsIt)
{
    Rat* rat = MakeRat(vec2i(5, 8));
    ASSERT_NE(dynamic_cast<Wheat*>(m_blocks->GetInstanceAt(CellPos{8, 8}).Get()), nullptr);
    EXPECT_EQ(rat->FindWheat(), vec2i(8, 8));
    // Marking the cell by hand stands for an earlier meal: the plant 3 cells away drops out and
    // the one 7 cells away is next.
    world.GetCell(8, 8)->extraFlags |= Rat::kEatenWheat;
    EXPECT_EQ(rat->FindWheat(), vec2i(12, 8)) << "eaten wheat is never chosen again";

    rat->SetSatietyReserve(0.0f);
    rat->Think();
    EXPECT_FLOAT_EQ(rat->GetFoodCooldown(), Rat::kFoodCooldown);
    const std::vector<const std::type_info*> expected = {&typeid(AI_TaskGoto), &typeid(AI_TaskSendMessageAtPos),
                                                         &typeid(AI_TaskWaitForState)};
    ASSERT_EQ(rat->GetQueue().size(), expected.size()) << "without a nest it stays after eating";
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(typeid(*rat->GetQueue()[i]), *expected[i]) << i;

    // The rat is put on the plant and sent the message itself, in place of running the walk and
    // the send task queued above.
    rat->SetCell(12, 8);
    rat->Post(String("eat_wheat"));
    EXPECT_EQ(rat->GetActivity(), Rat::kActivityEat);
    EXPECT_EQ(rat->GetState(), Rat::kStateEat);
    // The comparison covers all the stage bits, so eating must set the eaten mark and leave no
    // other stage behind.
    EXPECT_EQ(world.GetCell(12, 8)->extraFlags & Rat::kWheatStageBits, Rat::kEatenWheat) << "marked eaten";
    // Both plants are eaten now, and (0, 0) is the answer for no wheat.
    EXPECT_EQ(rat->FindWheat(), vec2i(0, 0));
}

TEST_F(RatFoodTest, WhileEatPlaysItTakesOneLyingFoodAndWhenItEndsItIsFedAndHealed)
{
    Rat* rat = MakeRat(vec2i(5, 8));
    // Taken by reference, so growing the list and putting in the fake animation changes what the
    // rat itself plays.
    auto& animations = rat->GetAnimations();
    if (animations.size() <= static_cast<size_t>(Rat::kAnimEat))
        animations.resize(static_cast<size_t>(Rat::kAnimEat) + 1);
    // The Ref in the rat's list keeps the fake alive; this raw pointer is only for steering it.
    auto* eat = new FakeAnimation();
    animations[static_cast<size_t>(Rat::kAnimEat)] = Ref<IAnimation>(eat);
    // The first item lies one cell away and the second on the rat's own cell, so the check below
    // shows that the order of the world's list decides and not the distance.
    DynamicEntity* first = Drop("bread", vec2i(6, 8), 1);
    DynamicEntity* second = Drop("bread", vec2i(5, 8), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    rat->SetSatietyReserve(0.0f);
    rat->SetHealth(5.0f);
    // As at the end of its walk to the food: the queue waits for the meal to end.
    rat->Add(new AI_TaskWaitForState(rat, Activities::kStateStanding));
    rat->Post(String("eat"));
    ASSERT_EQ(rat->GetState(), Rat::kStateEat);
    rat->SetAnimation(Rat::kAnimEat);
    eat->Play(false);

    rat->Update(0.01f);
    EXPECT_EQ(first->GetCollectState(), 1) << "nothing taken before the \"eat\" event";
    eat->SetEvent(String("eat"));
    rat->Update(0.01f);
    EXPECT_EQ(first->GetCollectState(), 3) << "the first lying food of the world's list";
    EXPECT_NEAR(first->GetLifeTime(), 0.1f, 0.02f);
    // The same event a second time within one meal must not take another item, though one still
    // lies in reach.
    eat->SetEvent(String("eat"));
    rat->Update(0.01f);
    EXPECT_EQ(second->GetCollectState(), 1) << "only one item is taken";

    // The end of the animation, not the taking of the food, is what feeds and heals the rat and
    // returns it to standing, the state the queued task waits for.
    eat->finished = true;
    rat->Update(0.01f);
    // From 0 the meal fills at least half of the satiety, 50 of 100; the 0.1 leaves room for what
    // the short update drains.
    EXPECT_GT(rat->GetSatietyReserve(), 0.5f * static_cast<float>(rat->GetSatiety()) - 0.1f);
    EXPECT_LE(rat->GetSatietyReserve(), static_cast<float>(rat->GetSatiety()));
    EXPECT_FLOAT_EQ(rat->GetHealth(), rat->GetMaxHealth());
    EXPECT_EQ(rat->GetActivity(), Activities::kActivityNone);
    EXPECT_EQ(rat->GetState(), Activities::kStateStanding);
}

TEST_F(RatFoodTest, EatStartsOnlyBesideLyingFoodThatFills)
{
    struct Case
    {
        const char* what;
        const char* resource;
        vec2i cell;
        int32_t state;
        bool eats;
    };
    // The rat stands at (5, 8), so column 6 is within reach and column 7 is not. Each refused case
    // differs from the first in one respect: its collect state, its kind or its distance.
    const Case cases[] = {
        {"bread on a table beside it", "bread", vec2i(6, 8), 1, true},
        {"bread lying loose", "bread", vec2i(6, 8), 0, false},
        {"an elixir", "tonic", vec2i(6, 8), 1, false},
        {"bread two cells away", "bread", vec2i(7, 8), 1, false},
    };
    for (const Case& c : cases)
    {
        Rat* rat = MakeRat(vec2i(5, 8));
        DynamicEntity* item = Drop(c.resource, c.cell, c.state);
        ASSERT_NE(item, nullptr) << c.what;
        rat->Post(String("eat"));
        EXPECT_EQ(rat->GetState() == Rat::kStateEat, c.eats) << c.what;
        // The item is still found after the meal has begun, because it is taken only at the
        // animation's event and no Update runs here.
        EXPECT_EQ(rat->FindFoodNear() == item, c.eats) << c.what;
        // The world is shared by all cases, so the item is marked taken; otherwise the next rat
        // would find it instead of its own.
        item->SetCollectState(3);
    }
}

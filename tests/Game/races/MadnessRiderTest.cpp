// The madness rider: the catch chance by frame rate, the catch on contact, the leap and the glue,
// the drain's timing, the releases by hits, death and destruction, no targets while riding, the
// network copy's caught object and the roam plan, and its movement rules: the walls its search
// climbs and the climbs it leaps.
#include "Source/Game/races/MadnessRider.h"

#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/FrameRate.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/World.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
constexpr const char* kRiderDefinitions = R"(
    <creature name="madness_rider"><params><ai value="madness_rider"/><healt value="500"/><height value="40"/>
        <width value="30"/><radius value="8"/><attack value="10"/><walk_speed value="50"/></params></creature>)";

const uint32_t kCatchParam = HashName("NET_PARAM_CATCH_ENEMY");
const uint32_t kHeldParam = HashName(Worker::kParamCatchByRider);

// A dwarf that attackers cannot reach for now.
class ReachlessDwarf : public Worker
{
public:
    // The answer is fixed, so a target search that still returns this dwarf has ignored the reach
    // test, however near the dwarf stands.
    bool IsOutOfReach() const override { return true; }
};

// Each test starts in a grid of 20 by 6 cells: rows 0 to 4 are open air and row 5 is the floor.
// Riders and dwarves are made on demand by the helpers, and states are mostly set by hand so that
// a test controls exactly which frame does what.
class MadnessRiderTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Paint({"....................", "....................", "....................", "....................",
               "....................", "####################"});
        CurrentWorld = &world;
        Creatures(kRiderDefinitions);
        EnemyManager::Instance();
        // A frame rate of 0 makes every catch roll succeed, so the tests that need a caught dwarf
        // do not depend on luck.
        FrameRate::Set(0);
        // The fixed seed makes the trials of the chance test give the same share on each run.
        Random::Seed(11);
    }
    void TearDown() override
    {
        // The frame rate is static, so it is put back here as well and no value set by a test
        // reaches the next one.
        FrameRate::Set(0);
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // The default cell (5, 4) is directly above the floor row. The definitions must have been read
    // by then, because LoadParams takes the rider's values from them.
    MadnessRider* MakeRider(const vec2i& cell = vec2i(5, 4))
    {
        auto* rider = new MadnessRider(String("madness_rider"), &world);
        rider->LoadParams();
        rider->SetCell(cell.x, cell.y);
        auto& animations = rider->GetAnimations();
        // Just the two animations of the catch are replaced by fakes, since the tests have to
        // raise an event on one and make the other the current one.
        for (int32_t index : {MadnessRider::kAnimCatch, MadnessRider::kAnimCatchIdle})
        {
            anims[index] = new FakeAnimation();
            animations[static_cast<size_t>(index)] = Ref<IAnimation>(anims[index]);
        }
        m_objects->FlushPending();
        return rider;
    }
    // Takes a point in world units, not a cell, and sets no cell; a test that depends on the
    // dwarf's cell has to call SetCell itself. The dwarf starts with a full health of 100, which
    // the drain tests count down from.
    Worker* MakeDwarf(const vec2f& at, bool reachable = true)
    {
        auto* dwarf = reachable ? new Worker() : new ReachlessDwarf();
        dwarf->SetLayerMask(8);
        dwarf->SetTypeCode(Properties::InitTypeNames("worker"));
        dwarf->SetHealth(100.0f, 100.0f);
        // Without gravity the dwarf stays at the exact point given, even in open air, so the
        // offsets that the contact test measures do not drift.
        dwarf->SetGravity(false);
        dwarf->SetPosition(at);
        m_objects->FlushPending();
        EnemyManager::Instance()->Register(dwarf);
        return dwarf;
    }
    // A rider in an attack on a dwarf standing at the offset from it, with the catch certain.
    MadnessRider* Engaged(Worker*& dwarf, const vec2f& offset = vec2f(20.0f, 0.0f))
    {
        // The rider is made first because the dwarf's place is relative to it. The dwarf goes back
        // to the caller through the reference, and no Update runs here, so the catch falls in the
        // first frame that the test itself runs.
        MadnessRider* rider = MakeRider();
        dwarf = MakeDwarf(rider->GetPosition() + offset);
        rider->SetAttackTarget(dwarf);
        rider->SetActivity(AI::kActivityAttack);
        rider->SetStateRaw(AI::kStateAttacking);
        return rider;
    }
    // A dwarf that never had the parameter counts as free, because the default is false.
    static bool Held(const Worker* dwarf) { return dwarf->GetBool(kHeldParam, false); }

    // Plain pointers to the fakes of the rider made last: another MakeRider overwrites them, so a
    // test with two riders can steer only the second one's animations.
    FakeAnimation* anims[MadnessRider::kAnimTableSize] = {};
};
} // namespace

TEST_F(MadnessRiderTest, TheCatchChanceIsSpreadOverTheFramesOfASecond)
{
    struct Row
    {
        int32_t fps;
        double low;
        double high;
    };
    // 0.2 per second of contact: at 60 frames about one frame in 300 catches; without a counted
    // second the first contact catches.
    const Row rows[] = {{0, 1.0, 1.0}, {1, 0.17, 0.23}, {10, 0.015, 0.025}, {60, 0.002, 0.0047}};
    // With 40000 trials the rarest row, 60 frames, expects about 133 catches, and its bounds allow
    // 80 to 188. Far fewer trials would let the share scatter beyond such narrow bounds.
    constexpr int kTrials = 40000;
    for (const Row& row : rows)
    {
        int caught = 0;
        for (int i = 0; i < kTrials; ++i)
            caught += MadnessRider::CatchSucceeds(row.fps) ? 1 : 0;
        const double share = static_cast<double>(caught) / kTrials;
        EXPECT_GE(share, row.low) << row.fps << " fps";
        EXPECT_LE(share, row.high) << row.fps << " fps";
    }
}

TEST_F(MadnessRiderTest, ContactInTheAttackCatchesTheDwarf)
{
    struct Row
    {
        vec2f offset;
        bool caught;
    };
    // The offsets run from the rider to the dwarf and mark the edges of the contact: less than 60
    // to either side and less than 10 up or down. So (-59, 9) is still a contact, while exactly 60
    // across or exactly 10 in height is not.
    const Row rows[] = {{{20.0f, 0.0f}, true},
                        {{-59.0f, 9.0f}, true},
                        {{60.0f, 0.0f}, false},
                        {{0.0f, 10.0f}, false},
                        {{0.0f, -10.0f}, false}};
    for (const Row& row : rows)
    {
        Worker* dwarf = nullptr;
        MadnessRider* rider = Engaged(dwarf, row.offset);
        // A step of no length is enough: the catch and its first drain depend on the contact in
        // this frame and not on time passed.
        rider->Update(0.0f);
        EXPECT_EQ(rider->GetCaught() == dwarf, row.caught) << row.offset.x << "," << row.offset.y;
        EXPECT_EQ(Held(dwarf), row.caught);
        if (!row.caught)
            continue;
        EXPECT_EQ(rider->GetState(), MadnessRider::kRiding);
        EXPECT_EQ(rider->GetActivity(), MadnessRider::kRiding);
        EXPECT_EQ(rider->GetHitCount(), 0);
        // The parameter carries the low 32 bits of the dwarf's id. Both sides are compared as
        // unsigned, because an id with its top bit set reads as a negative int.
        EXPECT_EQ(static_cast<uint32_t>(rider->GetIntParam(kCatchParam, -1)),
                  static_cast<uint32_t>(dwarf->GetNetworkId() & 0xFFFFFFFFu));
        // One bite takes 7 health, 100 - 7 = 93, and not the attack value of 10 from the
        // definition.
        EXPECT_FLOAT_EQ(dwarf->GetHealth(), 93.0f) << "the first drain comes with the catch's frame";
        // Every row makes a new pair while the old one stays in the world, so the ride is ended
        // before the next row starts.
        rider->ReleaseDwarf();
    }
}

TEST_F(MadnessRiderTest, TheCatchEventLeapsOntoTheHeadAndTheRideGluesTheRiderToTheDwarf)
{
    Worker* dwarf = nullptr;
    MadnessRider* rider = Engaged(dwarf);
    rider->Update(0.0f);
    ASSERT_EQ(rider->GetCaught(), dwarf);
    // The rider is turned left before the event fires, so that the dwarf's facing checked below
    // can only have come from the rider.
    rider->SetFacing(-1);
    rider->SetAnimation(MadnessRider::kAnimCatch);
    // The event counts on the catch animation while that one is current, so the animation is
    // selected first and the event is raised on its fake.
    anims[MadnessRider::kAnimCatch]->SetEvent(String("catch"));
    rider->Update(0.01f);
    EXPECT_TRUE(anims[MadnessRider::kAnimCatch]->GetEvent().empty()) << "the event is consumed";
    EXPECT_EQ(dwarf->GetFacing(), -1) << "set_way turns the dwarf to the rider's facing";
    ASSERT_FALSE(rider->GetQueue().empty());
    // The leap has to be at the front of the queue, since it must run before the other five tasks
    // of the plan. The cast gives null for another kind of task, which the next check reports.
    auto* leap = dynamic_cast<AI_TaskDirectFlyNoState*>(rider->GetQueue().front());
    ASSERT_NE(leap, nullptr);
    EXPECT_EQ(leap->target, dwarf->GetPosition()) << "no skeletons here: the head point is the dwarf's";
    EXPECT_FLOAT_EQ(leap->speed, 100.0f);
    EXPECT_EQ(rider->GetQueue().size(), 6u);

    // Riding: the rider sits where the dwarf goes.
    rider->SetAnimation(MadnessRider::kAnimCatchIdle);
    // The dwarf is moved far from the rider in one jump, so the rider can match its position only
    // by being set there, not by walking.
    dwarf->SetPosition(vec2f(500.0f, 250.0f));
    static_cast<AI*>(dwarf)->SetFacing(1);
    rider->Update(0.01f);
    EXPECT_EQ(rider->GetPosition(), vec2f(500.0f, 250.0f));
    // The cell must follow the position in the same step: with cells of 40 units, whole-number
    // division gives 500 / 40 = 12 and 250 / 40 = 6.
    EXPECT_EQ(rider->GetCell(), vec2i(500 / 40, 250 / 40));
    EXPECT_EQ(rider->GetFacing(), 1);
    EXPECT_EQ(rider->FindTarget(), nullptr) << "no target while riding";
    EXPECT_FALSE(rider->CanEngage(dwarf));
}

TEST_F(MadnessRiderTest, TheDrainBitesOnceASecondAndItsTimerCarriesOverToTheNextCatch)
{
    Worker* dwarf = nullptr;
    MadnessRider* rider = Engaged(dwarf);
    rider->Update(0.0f);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 93.0f);
    // The first bite set the timer to one second, and three steps of 0.3 leave about 0.1 of it.
    for (int i = 0; i < 3; ++i)
        rider->Update(0.3f);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 93.0f) << "0.9 s: no second bite yet";
    // This step passes the end by 0.1 s. The overshoot is dropped and the timer starts again from
    // a full second, which is why the 0.4 s that follow leave 0.6 and not 0.5.
    rider->Update(0.2f);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 86.0f);
    rider->Update(0.4f);
    rider->ReleaseDwarf();
    EXPECT_FALSE(Held(dwarf));
    EXPECT_NEAR(rider->GetDrainTimer(), 0.6f, 1e-4f) << "a release leaves the timer";

    // A release clears the activity and the state, so the attack is set up again by hand. The
    // timer is the one thing that stays from the first ride.
    rider->SetAttackTarget(dwarf);
    rider->SetActivity(AI::kActivityAttack);
    rider->SetStateRaw(AI::kStateAttacking);
    rider->Update(0.0f);
    ASSERT_EQ(rider->GetCaught(), dwarf);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 86.0f) << "the next catch bites when the carried timer runs out";
    // The carried 0.6 s run out here, so the bite comes well before a full second of the second
    // ride: 86 - 7 = 79.
    rider->Update(0.6f);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 79.0f);
}

TEST_F(MadnessRiderTest, ThreeHitsDeathAndDestructionFreeTheDwarf)
{
    {
        Worker* dwarf = nullptr;
        MadnessRider* rider = Engaged(dwarf);
        rider->Update(0.0f);
        // The dwarf it rides strikes it: its own target, so the hits only count.
        rider->ApplyDamage(dwarf, 1.0f, 0);
        rider->ApplyDamage(dwarf, 1.0f, 0);
        EXPECT_EQ(rider->GetCaught(), dwarf) << "two hits are shrugged off";
        rider->ApplyDamage(dwarf, 1.0f, 0);
        EXPECT_EQ(rider->GetCaught(), nullptr);
        EXPECT_FALSE(Held(dwarf));
        EXPECT_EQ(rider->GetState(), AI::kStateStanding);
        EXPECT_EQ(rider->GetActivity(), AI::kActivityNone);
        // The default of -1 tells a parameter set to 0 from one that is missing: a release has to
        // write the 0, so that peers learn of it too.
        EXPECT_EQ(rider->GetIntParam(kCatchParam, -1), 0);
        EXPECT_TRUE(rider->IsEmpty());
        rider->ReleaseDwarf();
        EXPECT_EQ(rider->GetState(), AI::kStateStanding) << "a second release does nothing";

        rider->SetAttackTarget(dwarf);
        rider->SetActivity(AI::kActivityAttack);
        rider->SetStateRaw(AI::kStateAttacking);
        rider->Update(0.0f);
        // The first ride ended with a count of 3. Without the restart, a single hit would end the
        // second ride.
        EXPECT_EQ(rider->GetHitCount(), 0) << "the count restarts with the next catch";
        rider->Die();
        EXPECT_FALSE(Held(dwarf)) << "death lets go";
    }
    {
        Worker* dwarf = nullptr;
        MadnessRider* rider = Engaged(dwarf);
        rider->Update(0.0f);
        ASSERT_TRUE(Held(dwarf));
        // The rider is deleted in the middle of the ride, without Die or ReleaseDwarf, so only its
        // destructor can clear the mark on the dwarf, which is still alive.
        delete rider;
        EXPECT_FALSE(Held(dwarf)) << "destruction lets go";
    }
}

TEST_F(MadnessRiderTest, ACopyTakesItsCaughtObjectFromThePeers)
{
    Worker* dwarf = MakeDwarf(vec2f(200.0f, 270.0f));
    MadnessRider* copy = MakeRider();
    const uint64_t id = dwarf->GetNetworkId();
    ASSERT_NE(id, 0u);
    // The 64-bit id travels as two ints, the low half first. The receiver has to join both halves
    // to find the dwarf.
    copy->OnNetParamReceived(kCatchParam, NetParamValue{NetParamValue::kIntPair, static_cast<int32_t>(id & 0xFFFFFFFFu),
                                                        static_cast<int32_t>(id >> 32)});
    EXPECT_EQ(copy->GetCaught(), dwarf);
    copy->SetAnimation(MadnessRider::kAnimCatchIdle);
    // No Update is called on the copy here: the step effect alone must move it, and it does so
    // even with a time step of 0.
    copy->PlayStepEffect(0.0f);
    EXPECT_EQ(copy->GetPosition(), dwarf->GetPosition()) << "the copy's step glues it to the dwarf";

    copy->OnNetParamReceived(kCatchParam, NetParamValue{NetParamValue::kIntPair, 12345, 0});
    EXPECT_EQ(copy->GetCaught(), nullptr) << "an id that names no object catches nothing";
    copy->OnNetParamReceived(kCatchParam, NetParamValue{NetParamValue::kIntPair, static_cast<int32_t>(id & 0xFFFFFFFFu),
                                                        static_cast<int32_t>(id >> 32)});
    // A single int of 0 is the other form that ends a ride. The dwarf was caught again just
    // before, so the null result comes from this message and not from the unknown id above.
    copy->OnNetParamReceived(kCatchParam, NetParamValue{NetParamValue::kInt, 0, 0});
    EXPECT_EQ(copy->GetCaught(), nullptr);

    // Riding with nothing caught returns to standing at the next update.
    copy->SetStateRaw(MadnessRider::kRiding);
    copy->Update(0.0f);
    EXPECT_NE(copy->GetState(), MadnessRider::kRiding);
}

// With no dwarf in the world, Think falls back to a plan of four tasks that starts with a walk to
// cell (0, 0).
TEST_F(MadnessRiderTest, WithoutAWaveTargetItRoamsTowardsTheCornerCell)
{
    MadnessRider* rider = MakeRider();
    rider->Think();
    ASSERT_EQ(rider->GetQueue().size(), 4u);
    auto* walk = dynamic_cast<AI_TaskGoto*>(rider->GetQueue().front());
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->target, vec2i(0, 0));
    EXPECT_EQ(walk->activity, MadnessRider::kActivityRoam);
    rider->Think();
    EXPECT_EQ(rider->GetQueue().size(), 4u) << "no new plan while one is queued";
    // The walk's search runs within a few frames; a request with no path to fill was never
    // searched, and the rider waited for it until the walk's time-out.
    bool waited = false;
    bool answered = false;
    // An answer counts only after the rider was seen waiting, so a rider that never asks for a
    // path fails as well. Ten steps of 0.05 give the search half a second.
    for (int i = 0; i < 10 && !answered; ++i)
    {
        rider->Update(0.05f);
        waited = waited || rider->GetState() == AI::kStateWaitingForPath;
        answered = waited && rider->GetState() != AI::kStateWaitingForPath;
    }
    EXPECT_TRUE(answered) << "the walk's search ran";
}

TEST_F(MadnessRiderTest, APermeableBlockIsOpenToItsDiggingSearch)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="web" properties="path_permeable"/>)");
    LoadResourcesAndBlocks();
    // The legend is filled after the load, because Index looks the names up among the blocks just
    // loaded and the web is new there.
    legendFront['#'] = Index("rock");
    legendFront['p'] = Index("web");
    Paint({"....................", "....................", "....................", "....................",
           ".......p.<..........", "####################"});
    // The door at (9, 4) gets the flag by hand, since painting a block does not tell the search
    // that somebody built it.
    world.GetCell(9, 4)->flags = MadnessRider::kBuiltFlag;
    MadnessRider* rider = MakeRider(vec2i(5, 4));
    const vec2i from(6, 4);
    EXPECT_TRUE(rider->IsCellBlocked(7, 4, false, from)) << "without digging the web blocks";
    EXPECT_FALSE(rider->IsCellBlocked(7, 4, true, from)) << "with digging it is open";
    rider->SetActivity(AI::kActivityAttack);
    // The same cell is asked again with the attack activity, because a rule that depended on the
    // activity could close the web during a fight.
    EXPECT_FALSE(rider->IsCellBlocked(7, 4, true, from)) << "also in a fight";
    EXPECT_FALSE(rider->IsCellBlocked(9, 4, true, from)) << "a built door";
    EXPECT_TRUE(rider->IsCellBlocked(7, 5, true, from)) << "rock stays rock";
}

namespace
{
// A wall of the height (in cells) standing on the floor in column 8, in the open (no back walls).
std::vector<std::string> WallOf(int32_t height)
{
    // Five open rows with the floor added last. The wall grows upwards from row 4, so a height of
    // 2 fills rows 4 and 3, and 0 leaves the way open. A height above 5 would give a negative row
    // index.
    std::vector<std::string> rows(5, std::string(20, '.'));
    for (int32_t k = 0; k < height; ++k)
        rows[static_cast<size_t>(4 - k)][8] = '#';
    rows.emplace_back(20, '#');
    return rows;
}
} // namespace

TEST_F(MadnessRiderTest, ItsSearchClimbsWallsThatItCanLeapAndNoHigher)
{
    struct Case
    {
        int32_t height;
        bool found;
    };
    // A wall of one is a hop; two are climbed from the ground in one go (a leap); three and more
    // need a hold that the open air does not give.
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}};
    for (const Case& c : cases)
    {
        Paint(WallOf(c.height));
        // The budget is shared by all searches, so it is refilled for each case; otherwise a case
        // could fail because of what the earlier ones had used.
        PathSearchBudget::Reset();
        // Start and goal are on the floor at either side of the wall in column 8, so each route
        // has to go over it.
        MadnessRider* rider = MakeRider(vec2i(5, 4));
        EXPECT_EQ(rider->RunPathSearchNow(vec2i(12, 4), AI::kArriveOnGoal), c.found) << "a wall of " << c.height;
        delete rider;
    }
}

TEST_F(MadnessRiderTest, ItLeapsAClimbOfTwoOrThreeCellsOnLandAndNeverFour)
{
    struct Case
    {
        int32_t climb;
        int32_t side;
        bool leaps;
    };
    // The climb of three goes to the left, so the sign of the sideways speed is checked in both
    // directions.
    const Case cases[] = {{1, 1, false}, {2, 1, true}, {3, -1, true}, {4, 1, false}};
    for (const Case& c : cases)
    {
        Paint({"....................", "....................", "....................", "....................",
               "....................", "####################"});
        MadnessRider* rider = MakeRider(vec2i(5, 4));
        // The path goes straight up and then one cell to the side. For a climb of 2 to the right
        // it is (5, 4), (5, 3), (5, 2), (6, 2), and the length of the upright part decides whether
        // the rider leaps.
        std::vector<vec2i> path{vec2i(5, 4)};
        for (int32_t k = 1; k <= c.climb; ++k)
            path.emplace_back(5, 4 - k);
        path.emplace_back(5 + c.side, 4 - c.climb);
        rider->SetPath(path, path.back(), AI::kArriveOnGoal, true);
        // Index 1 is the first cell of the climb, so the rider is about to leave the ground when
        // the movement looks ahead.
        rider->SetPathIndex(1);
        rider->SetStateRaw(AI::kStateWalking);
        rider->SetOnGround(true);
        rider->UpdateMovement();
        // The leap is read from the pending state, because UpdateMovement only asks for the change
        // and no full update follows to carry it out.
        const bool leapt = rider->GetPendingState() == AI::kStateJumpUp;
        EXPECT_EQ(leapt, c.leaps) << "a climb of " << c.climb;
        if (leapt)
        {
            // Upwards is negative, as rows count downwards. A climb of 2 gives -300 * 1.312 =
            // -393.6 and one of 3 gives -370 * 1.312 = -485.44, while the sideways speed stays at
            // 20.
            const float lift = c.climb == 2 ? -300.0f : -370.0f;
            EXPECT_FLOAT_EQ(rider->GetJumpVelocity().y, lift * 1.312f);
            EXPECT_FLOAT_EQ(rider->GetJumpVelocity().x, 20.0f * static_cast<float>(c.side));
            EXPECT_EQ(rider->GetJumpDirection(), c.side);
        }
        delete rider;
    }
}

TEST_F(MadnessRiderTest, ItsTargetIsTheNearestReachableDwarfInItsViewRadius)
{
    MadnessRider* rider = MakeRider(vec2i(5, 4));
    const float size = static_cast<float>(world.GetCellSize());
    // Puts a dwarf in the middle of a cell of row 4 and sets its cell to match, because MakeDwarf
    // sets only the position.
    const auto dwarfAt = [&](int32_t x, bool reachable) {
        Worker* dwarf = MakeDwarf(vec2f((static_cast<float>(x) + 0.5f) * size, 4.5f * size), reachable);
        dwarf->SetCell(x, 4);
        return dwarf;
    };
    EXPECT_EQ(rider->FindTarget(), nullptr) << "no dwarf";
    Worker* farther = dwarfAt(9, true);
    dwarfAt(6, false);
    dwarfAt(5 + rider->GetRadius(), true); // on the view radius: outside it
    EXPECT_EQ(rider->FindTarget(), farther) << "the nearer dwarf is out of reach";
    // Of three dwarves just one is a candidate: the one in column 6 is out of reach, and the one
    // in column 13 is exactly the radius of 8 away.
    EXPECT_EQ(rider->GetCandidateCount(), 1);
    // Column 7 is two cells away and column 9 is four, so the choice has to change although the
    // farther dwarf was found first.
    Worker* nearer = dwarfAt(7, true);
    EXPECT_EQ(rider->FindTarget(), nearer);
}

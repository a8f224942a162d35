// The battle toad: its tree and states, the leader's reach, the single strike, speeds from outside,
// the walks to and beside its leader, the jumps and their take-off, water, the path advance and the
// target choice past friends and walls; and the enemy filter's wounded targets behind walls.
#include "Source/Game/races/BattleToad.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/IHealable.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/races/BattleToadEnemyBehaviour.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace mobtest;

namespace
{
// A mob that can be healed: wounded below 80 % of its health.
class Patient : public BaseMob, public IHealable
{
public:
    using BaseMob::BaseMob;
    // With the patient's full health of 50 the limit is 40: 39 counts as wounded and 50 does not.
    // A dead patient never needs healing, however low its health.
    bool NeedsHealing() const override { return IsAlive() && GetHealth() < 0.8f * GetMaxHealth(); }
    void Heal(float, float, const String&) override {}
};

// Gives the tests a toad with fake animations, a leader to hang it under, and patients to strike.
// Many tests tick the behaviour tree or call single methods and not Update, so that body physics
// cannot change the state they have set up.
class BattleToadTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // The toad's attack of 7 takes a patient from 50 to 43, and its radius of 6 sets which
        // patients the search can reach.
        Creatures(R"(
            <creature name="toad"><params><ai value="BattleToad"/><healt value="10"/><attack value="7"/>
                <radius value="6"/><targets value="worker"/></params></creature>
            <creature name="patient"><params><ai value="BaseMob"/><healt value="50"/></params></creature>)");
        EnemyManager::Instance();
        // A fixed seed makes the random hop strengths, waits and walk goals the same on each run.
        Random::Seed(7);
        // Lets the letter l in a painted picture stand for a ladder; it has to be known before a
        // test paints one.
        legendFront['l'] = Index("ladder");
    }
    void TearDown() override
    {
        PathSearchBudget::Reset();
        PathSearchBudget::Reset();
        EnemyManager::ReleaseInstance();
        MobWorldTest::TearDown();
    }
    // The toad starts on the ground, without which a jump would not take off. Just the jump, idle
    // and death-end slots get an animation.
    BattleToad* Toad(const vec2i& cell = vec2i(2, 2))
    {
        auto* toad = new BattleToad(String("toad"), &world);
        toad->LoadParams();
        toad->SetCell(cell.x, cell.y);
        toad->SetOnGround(true);
        auto& animations = toad->GetAnimations();
        animations.resize(BaseMob::kAnimationSlots);
        for (int32_t index : {BattleToad::kAnimJump, BattleToad::kAnimIdle, BattleToad::kAnimDiesEnd})
        {
            // The slot's reference owns the animation, and anims keeps a plain pointer for the
            // tests. A further toad overwrites these pointers, so they belong to the one made
            // last.
            anims[index] = new FakeAnimation();
            animations[static_cast<size_t>(index)] = Ref<IAnimation>(anims[index]);
        }
        return toad;
    }
    // A leader object on the cell with the toad under it.
    GameObject* Leader(BattleToad* toad, const vec2i& cell)
    {
        auto* leader = new GameObject(String("leader"), true, false);
        // Cells are 60 units wide and the added 30 gives the centre: column 12 lies at 750.
        leader->GetTransform()->SetPosition(vec2f(cell.x * 60.0f + 30.0f, cell.y * 60.0f + 30.0f));
        // The parent link is what makes the object this toad's leader; nothing else is told about
        // it.
        toad->GetTransform()->SetParent(leader->GetTransform());
        return leader;
    }
    Patient* Target(const vec2i& cell, float health)
    {
        auto* target = new Patient(String("patient"), &world);
        target->LoadParams();
        target->SetCell(cell.x, cell.y);
        target->SetTypeCode(1);
        // Set after LoadParams, which brings the defined 50, so that a test can ask for a wounded
        // patient.
        target->SetHealth(health);
        target->SetLayerMask(8);
        // The searches look among the enemy manager's active creatures, so a patient that is not
        // added here would not be found.
        EnemyManager::Instance()->AddActive(target);
        return target;
    }
    // Dead: the dead state or the death mark.
    static bool Dead(const BattleToad* toad) { return toad->GetState() == AI::kStateDead || toad->IsDead(); }
    // Reads the jump's progress from the tree: 1 is ready, 2 has taken off, 3 is held in the air.
    // The fallback of -1 cannot be mistaken for any of them.
    int32_t Phase(BattleToad* toad) { return toad->GetTree()->Variable(BattleToad::kJumpPhase).AsInt(-1); }

    FakeAnimation* anims[BaseMob::kAnimationSlots] = {};
};
} // namespace

TEST_F(BattleToadTest, TheClassIsMadeByNameAndBuildsItsMachineAndTreeWithItsParameters)
{
    GameObject* made = GameObjectFactory::Instance()->Create("BattleToad");
    auto* toad = dynamic_cast<BattleToad*>(made);
    ASSERT_NE(toad, nullptr);
    // The factory's toad serves just to prove the class name and is freed here; the checks below
    // use one from the helper, which has loaded its parameters.
    delete made;

    BattleToad* built = Toad();
    ASSERT_NE(built->GetMachine(), nullptr);
    EXPECT_EQ(built->GetMachine()->GetState(), 0);
    EXPECT_EQ(built->GetMachine()->GetStateName(1), "Jumping");
    EXPECT_EQ(Phase(built), 1);
    EXPECT_EQ(built->GetRadius(), 6);
}

TEST_F(BattleToadTest, ATooDistantLeaderKillsTheToad)
{
    struct Row
    {
        vec2i leader;
        bool dies;
    };
    // The toad stands on 2,2 and may be up to 10 cells from its leader in a straight line: 8,10
    // gives 6² + 8² = 100 and is still allowed, while 9,10 gives 7² + 8² = 113 and kills.
    const Row rows[] = {{{12, 2}, false}, {{13, 2}, true}, {{2, -8}, false}, {{8, 10}, false}, {{9, 10}, true}};
    for (const Row& row : rows)
    {
        BattleToad* toad = Toad();
        Leader(toad, row.leader);
        // A step of zero time suffices, so the reach is checked without any delay.
        toad->Update(0.0f);
        EXPECT_EQ(Dead(toad), row.dies) << row.leader.x << "," << row.leader.y;
    }
}

TEST_F(BattleToadTest, TheStrikeStateStrikesOnceAndTheToadDiesWithIt)
{
    BattleToad* toad = Toad();
    Patient* target = Target(vec2i(3, 2), 50.0f);
    toad->SetAttackTarget(target);
    toad->SetStateRaw(AI::kStateAttacking);
    // One update both strikes and kills the toad: 50 - 7 = 43. The second update must leave the 43
    // alone, though the target still stands next to it.
    toad->Update(0.0f);
    EXPECT_TRUE(toad->HasStruck());
    EXPECT_TRUE(Dead(toad));
    EXPECT_FLOAT_EQ(target->GetHealth(), 43.0f);
    toad->Update(0.0f);
    EXPECT_FLOAT_EQ(target->GetHealth(), 43.0f) << "a dead toad strikes no more";
}

TEST_F(BattleToadTest, SpeedsFromOutsideAreKeptButDoNotMoveIt)
{
    BattleToad* toad = Toad();
    const vec2f start = toad->GetExactPosition();
    toad->SetVelocity(vec2f(300.0f, 0.0f));
    toad->AddImpulse(vec2f(200.0f, 0.0f));
    // The stored speed is the 200 given last and not the sum of 500.
    EXPECT_EQ(toad->GetStoredSpeed(), vec2f(200.0f, 0.0f));
    // Half a second of updates would carry a body with a speed of 200 about 100 units, so any
    // effect would show clearly.
    for (int i = 0; i < 5; ++i)
        toad->Update(0.1f);
    EXPECT_FLOAT_EQ(toad->GetExactPosition().x, start.x);
    EXPECT_EQ(toad->GetVelocity(), vec2f(0.0f, 0.0f));
}

TEST_F(BattleToadTest, AJumpTakesOffAtItsEventOnlyFromTheGroundAndLandsBackToIdle)
{
    BattleToad* toad = Toad();
    // The machine is put into the jumping state by hand, and the tree is then ticked without
    // Update, so the ground flag and the events stay exactly as set at each step.
    toad->GetMachine()->SetState(static_cast<int32_t>(BattleToad::ToadState::Jumping));
    toad->SetOnGround(false);
    anims[BattleToad::kAnimJump]->SetEvent(String("jump_begin"));
    toad->GetTree()->Tick(Behaviour::TickContext{0.1f});
    EXPECT_EQ(Phase(toad), 1) << "in the air a ready toad waits for the ground";
    EXPECT_EQ(anims[BattleToad::kAnimJump]->plays, 0);

    toad->SetOnGround(true);
    // Clears the event left from the refused jump; otherwise the start of the animation and the
    // take-off could not be told apart.
    anims[BattleToad::kAnimJump]->SetEvent(String(""));
    toad->GetTree()->Tick(Behaviour::TickContext{0.1f});
    EXPECT_EQ(toad->GetAnimationIndex(), BattleToad::kAnimJump);
    EXPECT_EQ(Phase(toad), 1) << "waiting for the take-off event";
    anims[BattleToad::kAnimJump]->SetEvent(String("jump_begin"));
    toad->GetTree()->Tick(Behaviour::TickContext{0.1f});
    EXPECT_EQ(Phase(toad), 2);
    EXPECT_TRUE(anims[BattleToad::kAnimJump]->event.empty());
    // Up is the negative direction of y.
    EXPECT_LT(toad->GetPhysicsVelocity().y, 0.0f) << "the jump went up";

    anims[BattleToad::kAnimJump]->SetEvent(String("jump_end"));
    // The toad must have left the ground when the end event arrives, for that is when the
    // animation is held on its frame until the landing.
    toad->SetOnGround(false);
    toad->GetTree()->Tick(Behaviour::TickContext{0.1f});
    EXPECT_EQ(Phase(toad), 3);
    EXPECT_TRUE(anims[BattleToad::kAnimJump]->paused) << "the in-air frame holds";

    toad->SetOnGround(true);
    // The landing gets both ground contact and a finished animation; the same tick then releases
    // the pause, resets the phase and returns the machine to idle.
    anims[BattleToad::kAnimJump]->finished = true;
    toad->GetTree()->Tick(Behaviour::TickContext{0.1f});
    EXPECT_FALSE(anims[BattleToad::kAnimJump]->paused);
    EXPECT_EQ(Phase(toad), 1);
    EXPECT_EQ(toad->GetMachine()->GetState(), static_cast<int32_t>(BattleToad::ToadState::Idle));
    // The idle animation appears one tick after the change of state, so a further tick is needed.
    toad->GetTree()->Tick(Behaviour::TickContext{0.1f});
    EXPECT_EQ(toad->GetAnimationIndex(), BattleToad::kAnimIdle);
}

TEST_F(BattleToadTest, TheJumpFollowsThePathShapeAndWaterWeakensIt)
{
    // ApplyJump scales the chosen speeds by 1.312: a chosen -80 becomes about -105, and -200
    // becomes -262.4.
    const float k = 1.6f * 0.82f;
    struct Row
    {
        const char* what;
        std::vector<std::string> picture;
        std::vector<vec2i> path;
        // A negative value means there is no fixed speed, and the range from 140 to 160 is checked
        // instead.
        float horizontal;
        float vertical;
        // How far right of its column's centre the toad stands.
        float offCentre = 0.0f;
    };
    // The toad stands on (2, 2); the rock row is 3.
    const Row rows[] = {
        {"a hop to the side",
         {"..........", "..........", "..........", "##########"},
         {{2, 2}, {3, 2}, {4, 2}},
         -1.0f,
         -80.0f},
        {"a long jump over a gap",
         {"..........", "..........", "..........", "###.######"},
         {{2, 2}, {3, 2}, {4, 2}},
         200.0f,
         -100.0f},
        {"straight up a ladder",
         {"..l.......", "..l.......", "..........", "##########"},
         {{2, 2}, {2, 1}, {2, 0}},
         0.0f,
         -200.0f},
        {"straight up a ladder to a ledge",
         {"...=......", "..l.......", "..........", "##########"},
         {{2, 2}, {2, 1}, {3, 0}},
         0.0f,
         -200.0f},
        {"high and forward up the ladder when off its column's centre",
         {"..l.......", "..l.......", "..........", "##########"},
         {{2, 2}, {2, 1}, {1, 1}},
         50.0f,
         -220.0f,
         10.0f},
    };
    for (const Row& row : rows)
    {
        Paint(row.picture);
        BattleToad* toad = Toad();
        if (row.offCentre != 0.0f)
            toad->PlaceAtPoint(toad->GetExactPosition() + vec2f(row.offCentre, 0.0f));
        toad->SetPath(row.path, row.path.back(), 0, true);
        // Point 0 is the cell the toad already stands on, so the jump is chosen towards point 1.
        toad->SetPathIndex(1);
        const BattleToad::Jump jump = toad->ChooseJump();
        if (row.horizontal >= 0.0f)
        {
            EXPECT_FLOAT_EQ(jump.horizontal, row.horizontal) << row.what;
        }
        else
        {
            EXPECT_GE(jump.horizontal, 140.0f) << row.what;
            EXPECT_LE(jump.horizontal, 160.0f) << row.what;
        }
        EXPECT_FLOAT_EQ(jump.vertical, row.vertical) << row.what;
        toad->ApplyJump();
        EXPECT_NEAR(toad->GetPhysicsVelocity().y, row.vertical * k, 1e-3f) << row.what;
        // Just the size is compared here, and just for fixed speeds; the direction is checked
        // separately below.
        if (row.horizontal >= 0.0f)
        {
            EXPECT_NEAR(std::fabs(toad->GetPhysicsVelocity().x), row.horizontal * k, 1e-3f) << row.what;
        }
        if (row.offCentre == 0.0f)
        {
            EXPECT_GE(toad->GetPhysicsVelocity().x, 0.0f) << row.what << ": towards the aim or straight up";
        }
        else
        {
            EXPECT_LT(toad->GetPhysicsVelocity().x, 0.0f) << row.what << ": towards the aim on its left";
        }
    }
}

TEST_F(BattleToadTest, InDeepWaterAtTheNextPointEveryJumpIsWeakened)
{
    struct Row
    {
        const char* what;
        std::vector<vec2i> path;
        int32_t nextFifths;
        float horizontal;
        float vertical;
    };
    // The toad swims in the flooded pool of columns 1-4 under a ladder; the rock row is 3.
    const Row rows[] = {
        {"a hop to deep water", {{2, 2}, {3, 2}, {4, 2}}, 5, -1.0f, -80.0f / 1.5f},
        {"a hop to water of 3 fifths", {{2, 2}, {3, 2}, {4, 2}}, 3, -1.0f, -80.0f / 1.5f},
        {"a hop to water of 2 fifths", {{2, 2}, {3, 2}, {4, 2}}, 2, -1.0f, -80.0f},
        {"straight up into deep water", {{2, 2}, {2, 1}, {2, 0}}, 5, 0.0f, -200.0f / 1.5f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Paint({"..l.......", "..l.......", "..........", "##########"});
        for (int32_t x = 1; x <= 4; ++x)
            for (int32_t y = 1; y <= 2; ++y)
                Water::SetCellWater(world, CellPos{x, y}, 5);
        const vec2i next = row.path[1];
        // Must follow the flooding, because the next point lies inside the pool and would be
        // filled to 5 fifths again.
        Water::SetCellWater(world, CellPos{next.x, next.y}, row.nextFifths);
        BattleToad* toad = Toad();
        // A few body steps in the pool: it is in the water and back on the floor.
        for (int32_t i = 0; i < 30; ++i)
        {
            // The liquid is measured before the body moves, so each physics step works with the
            // water at the current place. 30 steps make one second.
            toad->UpdateLiquidMeasures();
            toad->UpdatePhysics(1.0f / 30.0f);
        }
        ASSERT_TRUE(toad->IsInLiquid());
        // Puts the toad back on the centre of column 2, at x = 150, since standing off centre
        // changes the choice of jump. The height it settled at is kept.
        toad->PlaceAtPoint(vec2f(2.0f * 60.0f + 30.0f, toad->GetExactPosition().y));
        toad->SetOnGround(true);
        toad->SetPath(row.path, row.path.back(), 0, true);
        toad->SetPathIndex(1);
        const BattleToad::Jump jump = toad->ChooseJump();
        if (row.horizontal >= 0.0f)
        {
            EXPECT_FLOAT_EQ(jump.horizontal, row.horizontal);
        }
        else
        {
            // Multiplying by the factor undoes the weakening, so one range serves both depths: in
            // deep water 140 to 160 becomes about 93.3 to 106.7. The small tolerance absorbs float
            // rounding.
            const float factor = row.nextFifths > 2 ? 1.5f : 1.0f;
            EXPECT_GE(jump.horizontal * factor, 140.0f - 1e-3f);
            EXPECT_LE(jump.horizontal * factor, 160.0f + 1e-3f);
        }
        EXPECT_FLOAT_EQ(jump.vertical, row.vertical);
    }
}

TEST_F(BattleToadTest, ThePathAdvancesToTheCellTheToadLandedIn)
{
    BattleToad* toad = Toad();
    toad->SetPath({{2, 2}, {3, 2}, {4, 2}, {5, 2}}, vec2i(5, 2), 0, true);
    toad->SetPathIndex(1);
    // x = 260 is inside column 4 but short of its centre at 270: being in the cell is enough to
    // count as landed.
    toad->SetExactPosition(vec2f(4 * 60.0f + 20.0f, 2 * 60.0f + 30.0f));
    toad->UpdatePathProgress();
    EXPECT_EQ(toad->GetPathIndex(), 3) << "past the point it landed on";
    // The point at index 1 was jumped over without being touched, yet it is counted as visited.
    EXPECT_EQ(toad->GetPathContainer().GetPointAt(1)->visits, 1);
    toad->SetExactPosition(vec2f(5 * 60.0f + 30.0f, 2 * 60.0f + 30.0f));
    toad->UpdatePathProgress();
    // The index stays at 3, the end of a path of four points, and does not run past it.
    EXPECT_EQ(toad->GetPathIndex(), 3) << "the last point";
    toad->SetExactPosition(vec2f(8 * 60.0f + 30.0f, 0.0f));
    toad->UpdatePathProgress();
    EXPECT_TRUE(toad->GetPathContainer().GetPoints().empty()) << "off the path: it is dropped";
}

TEST_F(BattleToadTest, TheTargetIsTheNearestWoundedHostileOneInSight)
{
    BattleToad* toad = Toad();
    Patient* healthy = Target(vec2i(3, 2), 50.0f);
    // With full health at 50 the limit is 40, so 30 is wounded. This patient is three cells away,
    // and the next is seven, outside the radius.
    Patient* wounded = Target(vec2i(5, 2), 30.0f);
    Target(vec2i(9, 2), 10.0f); // beyond the radius of 6
    EXPECT_EQ(toad->FindTarget(), wounded) << "a healthy dwarf is left alone";
    // The count covers just the patients that passed the tests, not all that were looked at.
    EXPECT_EQ(toad->GetCandidateCount(), 1);
    healthy->SetHealth(39.0f);
    EXPECT_EQ(toad->FindTarget(), healthy);
    EXPECT_EQ(toad->GetCandidateCount(), 2);
    // A remembered attacker is passed over even though it is wounded and nearest, so the choice
    // falls back to the farther patient.
    toad->RememberAttacker(healthy, 10.0f);
    EXPECT_EQ(toad->FindTarget(), wounded);
    toad->SetSearchesTargets(false);
    EXPECT_EQ(toad->FindTarget(), nullptr);
}

// The toad's own search: a wounded target that is not hostile, or that a wall hides, is passed over
// for a farther one.
TEST_F(BattleToadTest, TheSearchPassesOverFriendsAndTargetsBehindAWall)
{
    BattleToad* toad = Toad();
    Patient* nearer = Target(vec2i(4, 2), 30.0f);
    // Squared distances from 2,2 are 4 for the nearer patient and 1 + 4 = 5 for this one. Both are
    // wounded and in reach, so just hostility or sight can change the choice.
    Patient* above = Target(vec2i(1, 0), 30.0f);
    EXPECT_EQ(toad->FindTarget(), nearer);

    nearer->SetHostility(IEnemyBase::kNeutral);
    EXPECT_EQ(toad->FindTarget(), above) << "a neutral one is no target";
    EXPECT_EQ(toad->GetCandidateCount(), 1);
    // Hostility is restored first, so that the wall alone can explain the next result.
    nearer->SetHostility(IEnemyBase::kHostile);

    // The wall fills 3,2, between the toad on 2,2 and the patient on 4,2; the line to the patient
    // on 1,0 stays free.
    Paint({"..........", "..........", "...#......", "##########"});
    EXPECT_EQ(toad->FindTarget(), above) << "the nearer one stands behind the wall";
    Paint({"..........", "..........", "..........", "##########"});
    // With the wall gone the nearer patient wins again, which shows that nothing else had ruled it
    // out.
    EXPECT_EQ(toad->FindTarget(), nearer);
}

// Without a target the toad walks to its leader's cell when it stands elsewhere, and hops to a cell
// beside the leader when it stands on the leader's cell; a toad with a target does neither.
TEST_F(BattleToadTest, TheToadWalksToItsLeaderOrBesideIt)
{
    struct Row
    {
        const char* what;
        vec2i leader;
        bool target;
        std::vector<vec2i> goals;
    };
    // Either listed goal is accepted, because the side of the leader is not fixed. An empty list
    // means that no walk may start at all.
    const Row rows[] = {
        {"a leader three cells off", {5, 2}, false, {{5, 2}}},
        {"on the leader's cell", {2, 2}, false, {{1, 2}, {3, 2}}},
        {"a toad with a target", {5, 2}, true, {}},
    };
    for (const Row& row : rows)
    {
        BattleToad* toad = Toad();
        Leader(toad, row.leader);
        if (row.target)
            toad->SetAttackTarget(Target(vec2i(7, 2), 30.0f));
        const PathContainer* path = nullptr;
        // The follow's "thinking" lasts at most 0.25 s, the patrol's at most 6.25 s.
        for (int frame = 0; frame < 70 && !(path && !path->points.empty()); ++frame)
        {
            // The tree alone: its walks search their paths as they tick.
            PathSearchBudget::Reset();
            toad->GetTree()->Tick(Behaviour::TickContext{0.1f});
            path = toad->GetPath();
        }
        if (row.goals.empty())
        {
            // No path object and a path without points both count as standing still.
            EXPECT_TRUE(!path || path->points.empty()) << row.what;
            continue;
        }
        ASSERT_TRUE(path && !path->points.empty()) << row.what;
        EXPECT_NE(std::find(row.goals.begin(), row.goals.end(), path->goal), row.goals.end())
            << row.what << ": " << path->goal.x << "," << path->goal.y;
    }
}

TEST_F(BattleToadTest, TheDeadToadShowsItsEndAnimationOnceAndThenMayGo)
{
    BattleToad* toad = Toad();
    toad->Die();
    toad->OnAnimationEvent(0.1f);
    EXPECT_EQ(toad->GetAnimationIndex(), BattleToad::kAnimDiesEnd);
    EXPECT_FALSE(anims[BattleToad::kAnimDiesEnd]->looping);
    // The toad may not be removable while its end animation is still running.
    EXPECT_FALSE(toad->IsRemovable() && !anims[BattleToad::kAnimDiesEnd]->finished);
    anims[BattleToad::kAnimDiesEnd]->finished = true;
    // The finished animation is noticed on the next animation event, so the toad becomes removable
    // then.
    toad->OnAnimationEvent(0.1f);
    EXPECT_TRUE(toad->IsRemovable());
}

TEST_F(BattleToadTest, APeersStateIsTakenOver)
{
    BattleToad* toad = Toad();
    // The parameter is recognised by the hash of its name. The value 1 is the jumping state.
    toad->ReceiveParam(HashNoCaseSdbm("NET_PARAM_SYNC_STATE"), NetParamValue{NetParamValue::kInt, 1, 0});
    EXPECT_EQ(toad->GetMachine()->GetState(), 1);
    // Sent while the machine is in state 1, so an ignored value can be told from a reset to 0.
    toad->ReceiveParam(HashNoCaseSdbm("NET_PARAM_SYNC_STATE"), NetParamValue{NetParamValue::kInt, 7, 0});
    EXPECT_EQ(toad->GetMachine()->GetState(), 1) << "a value outside the states is ignored";
}

TEST_F(BattleToadTest, TheFilterChoosesWoundedTargetsInAFreeLine)
{
    BattleToad* toad = Toad(vec2i(1, 2));
    auto* filter =
        static_cast<BattleToadEnemyBehaviour*>(GameBehaviourFactory::Instance()->Create("BattleToadEnemyBehaviour"));
    ASSERT_NE(filter, nullptr);
    filter->SetConfigText(String(R"(<c><targets value="worker"/></c>)"));
    toad->AddComponent(filter);
    // The configuration text has to be set before it is loaded, and loading comes before Awake;
    // the one entry in targets is then counted.
    filter->LoadConfig();
    filter->Awake();
    EXPECT_EQ(filter->GetTargets().size(), 1u);

    Patient* near = Target(vec2i(3, 2), 50.0f);
    Patient* far = Target(vec2i(5, 2), 30.0f);
    Step(0.0f);
    // The patient on 3,2 is nearer but has all of its 50 health, so the one on 5,2 with 30 is
    // chosen.
    EXPECT_EQ(filter->GetEnemy(toad), far) << "a dwarf at full health is never chosen";
    near->SetHealth(39.0f);
    EXPECT_EQ(filter->GetEnemy(toad), near);

    // A wall between them hides the nearer one.
    Paint({"..........", "..........", "..#.......", "##########"});
    EXPECT_EQ(filter->GetEnemy(toad), nullptr) << "both stand behind the wall";

    // The toad is still passed as the argument, so the null answer comes from the filter's own
    // object, which is no mob.
    auto* plain = new GameObject(String("plain"), true, false);
    auto* lone =
        static_cast<BattleToadEnemyBehaviour*>(GameBehaviourFactory::Instance()->Create("BattleToadEnemyBehaviour"));
    plain->AddComponent(lone);
    lone->Awake();
    EXPECT_EQ(lone->GetEnemy(toad), nullptr) << "an object that is no mob has no enemy";
}

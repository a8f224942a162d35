// The combat layer: the cycle's interval, the given-up and flee memories, keeping a target, the
// switch to marked targets, the queue limit, archers giving up, facing, the reset by network id
// and the mix-ins of a creature of the combat layer.
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/Config.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A creature of the combat layer at a cell, 30 units wide, whose search answers a set candidate
// and whose attack start takes the fight activity, as the creatures' does.
class Fighter : public Battle
{
public:
    // The cell defaults to (0, 0), so two fighters made without arguments share a cell; many tests
    // rely on this and set the distance between them by position alone.
    explicit Fighter(int32_t x = 0, int32_t y = 0)
    {
        SetSize(30, 40);
        MoveTo(x, y);
        SetOnGround(true);
        // With an interval of 0 a call of UpdateBattle runs a step whatever time it is given, so a
        // test controls the number of steps by the number of its calls. The test of the interval
        // itself sets 0.2 afterwards.
        SetThinkInterval(0.0f);
    }
    // The cell is held twice, by the creature and by its transform. Both are set here so that they
    // agree; a test that also needs an exact position has to set it after this call.
    void MoveTo(int32_t x, int32_t y)
    {
        SetCell(x, y);
        GetTransform()->SetCell(x, y);
    }
    // Answers null until a test sets a candidate, so by default a step finds nothing new to
    // attack.
    IEnemyBase* FindTarget() override { return candidate; }
    void StartAttack() override
    {
        // The count tells an attack begun by the cycle from one set up by Attacking, which sets
        // the fight activity without calling this method.
        ++attacks;
        SetActivity(kActivityAttack);
    }
    // A negative queue means "not set" and leaves the answer to Battle; 0 and above are returned
    // as they are. Positions count from 0, so 3 makes the creature the fourth.
    int32_t GetQueuePosition() const override { return queue < 0 ? Battle::GetQueuePosition() : queue; }
    int32_t GetHostility() const override { return hostility; }
    bool IsOutOfReach() const override { return outOfReach; }

    IEnemyBase* candidate = nullptr;
    int32_t attacks = 0;
    int32_t queue = -1;
    int32_t hostility = 0;
    bool outOfReach = false;
};

// Fixes the numbers the expectations are worked out from: the clock stands at 100, "doagaintime"
// is 2 s and an archer gives up at 3 misses. Fighters are locals of the test bodies, so they are
// destroyed before TearDown releases the registry.
class BattleTest : public objtest::ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // Every attackable joins the registry as it is made.
        EnemyManager::Instance();
        // The clock is a global that tests move by hand to age a memory. TearDown puts it back to
        // 0 so that no later test starts from a moved clock.
        WorldClock = 100.0f;
        Config* config = Config::Instance();
        // With 2 s here, an entry made with the default keep time lasts 2 s once its object has
        // moved, and the upper limit for an entry is 3 * 2 = 6 s.
        config->doagaintime = 2.0f;
        config->cancelmisscount = 3;
    }
    void TearDown() override
    {
        WorldClock = 0.0f;
        EnemyManager::ReleaseInstance();
        ObjectTest::TearDown();
    }
    // The first step of a creature re-finds its saved target and empties its memories: done.
    static void Settled(Fighter& fighter) { fighter.UpdateBattle(0.0f); }
    // The fighter attacks the target in the state (activity 25).
    static void Attacking(Fighter& fighter, IEnemyBase& target, int32_t state)
    {
        // Settling has to come first: the creature's first step looks up its saved target and
        // empties its memories, and would otherwise work against the target set below.
        Settled(fighter);
        fighter.SetAttackTarget(&target);
        fighter.SetActivity(AI::kActivityAttack);
        fighter.SetStateRaw(state);
    }
};
} // namespace

// Time adds up over calls that run no step. With an interval of 0.2 the first 0.15 s change
// nothing, and the next 0.05 s complete the interval, so the step that notices the death runs in
// the second call.
TEST_F(BattleTest, TheCycleRunsAtItsIntervalAndLetsADeadTargetGo)
{
    Fighter fighter;
    Fighter target(0, 0);
    // Only the position moves, by 20 units; both fighters stay on cell (0, 0). The target is
    // therefore close enough to strike, and its death is the one reason to let it go.
    target.SetPosition(vec2f(fighter.GetPosition().x + 20.0f, fighter.GetPosition().y));
    fighter.SetThinkInterval(0.2f);
    Attacking(fighter, target, AI::kStateAttacking);
    target.MarkDead();
    fighter.UpdateBattle(0.15f);
    EXPECT_EQ(fighter.GetAttackTarget(), &target) << "no step before the interval has passed";
    fighter.UpdateBattle(0.05f);
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr) << "a dead target is let go";
    EXPECT_TRUE(fighter.IsIgnoredNow(&target)) << "and given up";
    EXPECT_EQ(fighter.GetActivity(), AI::kActivityNone);
}

TEST_F(BattleTest, ACreatureThatDiesLeavesPlayOrIsMadeInactiveIsLetGoAsATarget)
{
    // The creature's own liveness follows its death and its place in play (the alive flag alone
    // stayed set when a creature died of its wounds, so its slayer attacked the corpse for good).
    const struct
    {
        const char* what;
        // A lambda without captures converts to a plain function pointer, so the table can hold
        // the way each target ends. AI::Die and IEnemyBase::Remove are called by qualified name,
        // which runs that class's own version and no override.
        void (*end)(Fighter&);
    } cases[] = {
        {"died of its wounds", [](Fighter& t) { t.AI::Die(); }},
        {"in the dead state", [](Fighter& t) { t.SetStateRaw(AI::kStateDead); }},
        {"taken out of play", [](Fighter& t) { t.IEnemyBase::Remove(); }},
        {"made inactive", [](Fighter& t) { t.SetCreatureActive(false); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both fighters are made anew for each case, because the ways of ending a target are not
        // undone.
        Fighter fighter;
        Fighter target(0, 0);
        target.SetPosition(vec2f(fighter.GetPosition().x + 20.0f, fighter.GetPosition().y));
        Attacking(fighter, target, AI::kStateAttacking);
        // Checked before the end as well, so that the false answer afterwards can only come from
        // what the case did.
        EXPECT_TRUE(target.IsAlive());
        c.end(target);
        EXPECT_FALSE(target.IsAlive());
        fighter.UpdateBattle(0.1f);
        EXPECT_EQ(fighter.GetAttackTarget(), nullptr);
        EXPECT_EQ(fighter.GetActivity(), AI::kActivityNone);
    }
}

// An entry holds while the object is still on the cell where it was given up, or while its age is
// within the keep time, and in neither case beyond 6 s. At 5 s an object that stayed put is still
// ignored although its 2 s are over; at 6.5 s it is not. One that moved is ignored at 1.5 s and
// free again at 2.5 s.
TEST_F(BattleTest, AGivenUpObjectStaysIgnoredWhileOnItsCellOrWithinItsTimeAndNeverPastThreeTimesDoAgain)
{
    struct Case
    {
        const char* what;
        // A keep time of -1 asks for the default, "doagaintime". A value of its own replaces it,
        // so 4 s still hold at an age of 3.5 s, while 60 s are cut to the limit of 6 s.
        float keep;
        bool moved;
        float age;
        bool ignored;
    };
    // "doagaintime" is 2 s: the default keep time is 2 s, the limit 6 s.
    for (const Case& c :
         {Case{"on its cell, young", -1.0f, false, 1.0f, true},
          Case{"on its cell past its time", -1.0f, false, 5.0f, true},
          Case{"on its cell past three times doagaintime", -1.0f, false, 6.5f, false},
          Case{"moved within its time", -1.0f, true, 1.5f, true}, Case{"moved past its time", -1.0f, true, 2.5f, false},
          Case{"moved, a keep time of its own", 4.0f, true, 3.5f, true},
          Case{"a long keep time is cut at three times doagaintime", 60.0f, true, 6.5f, false}})
    {
        WorldClock = 100.0f;
        Fighter fighter;
        Fighter object(3, 0);
        // The entry takes down the object's cell, here (3, 0), and the time, here 100. The move to
        // (4, 0) below is what makes the object count as moved.
        fighter.IgnoreTarget(&object, c.keep);
        if (c.moved)
            object.MoveTo(4, 0);
        WorldClock += c.age;
        // The question itself drops a stale entry: no step of the cycle runs here, yet the list is
        // empty afterwards. The size must therefore be checked after this call, not before it.
        EXPECT_EQ(fighter.IsIgnored(&object), c.ignored) << c.what;
        EXPECT_EQ(fighter.GetIgnoreList().size(), c.ignored ? 1u : 0u) << c.what << ": a stale entry is dropped";
    }
    Fighter fighter;
    // Null counts as ignored, so code that passes over ignored objects passes over a missing one
    // too.
    EXPECT_TRUE(fighter.IsIgnored(nullptr));
}

// Giving up an object a second time neither adds an entry nor extends the first one, so repeated
// calls cannot keep an object ignored for longer than first asked.
TEST_F(BattleTest, AnObjectGivenUpAlreadyKeepsItsEntryAndForgettingRemovesIt)
{
    Fighter fighter;
    Fighter first(3, 0);
    Fighter second(5, 0);
    fighter.IgnoreTarget(&first, 1.0f);
    fighter.IgnoreTarget(&first, 9.0f);
    fighter.IgnoreTarget(&second);
    fighter.IgnoreTarget(nullptr);
    // Four calls leave two entries: the second call finds its object already listed, and the null
    // of the fourth is not taken in.
    ASSERT_EQ(fighter.GetIgnoreList().size(), 2u);
    EXPECT_FLOAT_EQ(fighter.GetIgnoreList()[0].keepTime, 1.0f) << "the first entry is left unchanged";
    EXPECT_FLOAT_EQ(fighter.GetIgnoreList()[1].keepTime, 2.0f) << "-1 stands for doagaintime";
    EXPECT_EQ(fighter.GetIgnoreList()[1].cell, vec2i(5, 0));
    // Forgetting takes out the entry of this one object at once, whatever keep time is left, and
    // leaves the other entry alone.
    fighter.ForgetIgnored(&first);
    ASSERT_EQ(fighter.GetIgnoreList().size(), 1u);
    EXPECT_FALSE(fighter.IsIgnored(&first));
    EXPECT_TRUE(fighter.IsIgnored(&second));
}

TEST_F(BattleTest, TheCycleDropsEntriesOfDeadAndGoneObjectsWithoutFollowingThem)
{
    Fighter fighter;
    // Held by pointer so that the object can be destroyed in the middle of the test, while the
    // fighter still has it as its target and in its list.
    auto gone = std::make_unique<Fighter>(2, 0);
    Fighter dead(3, 0);
    Fighter alive(4, 0);
    // The first step would empty the lists filled below, so it is run before them; otherwise the
    // later step would prove nothing about dead or destroyed objects.
    Settled(fighter);
    fighter.IgnoreTarget(gone.get());
    fighter.IgnoreTarget(&dead);
    fighter.IgnoreTarget(&alive);
    fighter.SetAttackTarget(gone.get());
    // From here on the list names an object that no longer exists. The step below has to recognise
    // this without reading the object.
    gone.reset();
    dead.MarkDead();
    // The target already reads as null before a step has run, so a caller between two steps never
    // receives the destroyed object.
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr) << "a target whose object is gone is gone";
    fighter.UpdateBattle(0.1f);
    // Of the three entries the destroyed and the dead one go in a single step. The third stays, as
    // its object still stands on its cell.
    ASSERT_EQ(fighter.GetIgnoreList().size(), 1u);
    EXPECT_EQ(fighter.GetIgnoreList()[0].object, &alive);
}

// Fleeing alone makes the creature note the candidate without attacking it. Being provoked
// overrides that in the next step, although the activity was still fleeing when the step began.
TEST_F(BattleTest, AFleeingCreatureNotesWhatItSeesOnceAndTakesNoTarget)
{
    Fighter fighter;
    Fighter seen(2, 0);
    fighter.candidate = &seen;
    fighter.SetActivity(AI::kActivityFleeing);
    fighter.UpdateBattle(0.1f);
    // The second step sees the same candidate again, and the list still holds one entry: an object
    // already noted is not added twice.
    fighter.UpdateBattle(0.1f);
    EXPECT_EQ(fighter.GetFleeList().size(), 1u);
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr);
    fighter.SetProvoked(true);
    fighter.UpdateBattle(0.1f);
    EXPECT_EQ(fighter.GetAttackTarget(), &seen) << "a provoked creature fights while fleeing";
    EXPECT_TRUE(fighter.GetFleeList().empty()) << "taking a target empties the flee list";
    // One attack after three steps shows that the two steps before the provocation started none.
    EXPECT_EQ(fighter.attacks, 1);
}

// The switch needs three things at once: a marked candidate, a current target that is not marked,
// and a candidate that is hostile or tagged "enemy_priority". The unmarked case has both the
// hostility and the tag and still does not switch, so the mark cannot be replaced by them.
TEST_F(BattleTest, AnAttackSwitchesToAMarkedCandidateOnlyWhenItIsHostileOrHasPriority)
{
    struct Case
    {
        const char* what;
        bool targetMarked;
        bool candidateMarked;
        int32_t hostility;
        bool priority;
        bool switched;
    };
    for (const Case& c : {Case{"marked hostile", false, true, IEnemyBase::kHostile, false, true},
                          Case{"marked with enemy_priority", false, true, 0, true, true},
                          Case{"marked, neither", false, true, 0, false, false},
                          Case{"unmarked hostile", false, false, IEnemyBase::kHostile, true, false},
                          Case{"the target is marked too", true, true, IEnemyBase::kHostile, false, false}})
    {
        Fighter fighter;
        Fighter target(1, 0);
        Fighter candidate(0, 0);
        // The target stands one cell to the right and the candidate one cell to the left, so
        // neither is nearer and distance cannot explain a switch.
        candidate.MoveTo(-1, 0);
        candidate.hostility = c.hostility;
        candidate.SetMarked(c.candidateMarked);
        target.SetMarked(c.targetMarked);
        if (c.priority)
            candidate.AddTag(HashString("enemy_priority"));
        Attacking(fighter, target, AI::kStateAttacking);
        // Set only after Attacking, whose settling step would otherwise find the candidate and
        // take it before the target is set.
        fighter.candidate = &candidate;
        fighter.UpdateBattle(0.1f);
        // The dropped target frees the creature, which takes the candidate in the same step.
        EXPECT_EQ(fighter.GetAttackTarget(), c.switched ? &candidate : &target) << c.what;
        // Attacking does not count as a start, so 1 means that the step itself began a new attack
        // on the candidate, and 0 that the old fight simply went on.
        EXPECT_EQ(fighter.attacks, c.switched ? 1 : 0) << c.what;
    }
}

// The limit is three creatures on a side. Position 2, the third, may stay and goes on to strike;
// position 3, the fourth, gives the target up. This is decided on arrival and again while
// attacking, with different keep times.
TEST_F(BattleTest, TheFourthMeleeCreatureOnASideGivesTheTargetUpInBothStates)
{
    struct Case
    {
        int32_t state;
        int32_t queue;
        bool dropped;
        float keep;
    };
    // The target stands one cell away: within reach and close.
    for (const Case& c : {Case{AI::kStateArrived, 3, true, 2.0f}, Case{AI::kStateArrived, 2, false, 0.0f},
                          Case{AI::kStateAttacking, 3, true, 1.0f}, Case{AI::kStateAttacking, 2, false, 0.0f}})
    {
        Fighter fighter;
        Fighter target(0, 0);
        // Both stay on cell (0, 0) and are 20 units apart, so a target lost here is lost to the
        // queue and not to distance.
        target.SetPosition(vec2f(fighter.GetPosition().x + 20.0f, fighter.GetPosition().y));
        fighter.queue = c.queue;
        Attacking(fighter, target, c.state);
        fighter.UpdateBattle(0.1f);
        EXPECT_EQ(fighter.GetAttackTarget() == nullptr, c.dropped) << "state " << c.state << ", queue " << c.queue;
        if (c.dropped)
        {
            ASSERT_EQ(fighter.GetIgnoreList().size(), 1u);
            // A creature turned away on arrival ignores the target for 2 s, the same length as
            // "doagaintime"; one that gives up while attacking ignores it for 1 s only.
            EXPECT_FLOAT_EQ(fighter.GetIgnoreList()[0].keepTime, c.keep) << "state " << c.state;
            EXPECT_EQ(fighter.GetActivity(), AI::kActivityNone);
            EXPECT_EQ(fighter.GetState(), AI::kStateStanding);
        }
        else
            EXPECT_EQ(fighter.GetState(), AI::kStateAttacking) << "state " << c.state << " closes in to strike";
    }
}

// The radius counts only when the creature attacks and the target flees. At 5 cells such a target
// is dropped; at exactly 4 it is kept, so the limit is inclusive. A target that does not flee, or
// a creature that does not attack, keeps the pair together even at 9 cells.
TEST_F(BattleTest, AFleeingTargetBeyondTheAttackRadiusIsKeptOnlyWhileNotAttacking)
{
    // The default attack radius is 4 cells.
    struct Case
    {
        int32_t ownActivity;
        int32_t targetActivity;
        int32_t targetX;
        bool outOfReach;
        bool kept;
    };
    for (const Case& c : {Case{AI::kActivityAttack, AI::kActivityFleeing, 5, false, false},
                          Case{AI::kActivityAttack, AI::kActivityFleeing, 4, false, true},
                          Case{AI::kActivityAttack, AI::kActivityNone, 9, false, true},
                          Case{AI::kActivityNone, AI::kActivityFleeing, 9, false, true},
                          Case{AI::kActivityNone, AI::kActivityNone, 1, true, false}})
    {
        Fighter fighter;
        Fighter target(c.targetX, 0);
        fighter.SetActivity(c.ownActivity);
        target.SetActivity(c.targetActivity);
        // Being out of reach is a reason of its own: that case drops a target just one cell away
        // with no activity on either side.
        target.outOfReach = c.outOfReach;
        EXPECT_EQ(fighter.CanKeepTarget(&target), c.kept)
            << "activity " << c.ownActivity << ", target activity " << c.targetActivity << ", x " << c.targetX;
    }
    Fighter fighter;
    // Null cannot be kept, so a caller may ask without testing the target first.
    EXPECT_FALSE(fighter.CanKeepTarget(nullptr));

    // In the cycle: the attacker lets the fleeing target go.
    Fighter target(0, 0);
    target.SetPosition(vec2f(fighter.GetPosition().x + 20.0f, fighter.GetPosition().y));
    target.MoveTo(5, 0);
    // MoveTo sets the transform's cell, so the position is set once more after it. The target is
    // now 5 cells away by cell, beyond the radius of 4, yet 20 units away by position, so the
    // radius and not the striking distance makes the fighter let go.
    target.SetPosition(vec2f(fighter.GetPosition().x + 20.0f, fighter.GetPosition().y));
    target.SetActivity(AI::kActivityFleeing);
    Attacking(fighter, target, AI::kStateAttacking);
    fighter.UpdateBattle(0.1f);
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr);
    EXPECT_FALSE(fighter.IsProvoked());
}

// The limit is reached at exactly 3 misses, the value of "cancelmisscount" set up for these tests:
// with 2 the archer shoots on, with 3 it drops the target and ignores it.
TEST_F(BattleTest, AnArcherGivesUpATargetAfterItsUnansweredShots)
{
    for (const int32_t misses : {2, 3})
    {
        Fighter archer;
        Fighter target(0, 0);
        target.SetPosition(vec2f(archer.GetPosition().x + 20.0f, archer.GetPosition().y));
        archer.SetRanged(true);
        // The count belongs to the target, not to the archer, which is why giving up also has to
        // set it back to 0. Left at 3, it would make the next archer give up at once.
        target.SetMissCount(misses);
        Attacking(archer, target, AI::kStateAttacking);
        archer.UpdateBattle(0.1f);
        const bool gaveUp = misses >= 3;
        EXPECT_EQ(archer.GetAttackTarget() == nullptr, gaveUp) << misses << " misses";
        EXPECT_EQ(archer.IsIgnoredNow(&target), gaveUp) << misses << " misses";
        if (gaveUp)
        {
            EXPECT_EQ(target.GetMissCount(), 0) << "clearing the target starts its count again";
        }
    }
}

TEST_F(BattleTest, AnAttackerTurnsAtMostOnceASecondAndFacesATargetAtItsOwnX)
{
    Fighter fighter;
    Fighter target(0, 0);
    const vec2f at = fighter.GetPosition();
    Attacking(fighter, target, AI::kStateAttacking);
    // The attacker starts out facing away from the first step's target, so that the first turn can
    // be seen.
    fighter.SetFacing(-1);
    // The target passes back and forth beneath the attacker.
    struct Step
    {
        float dx;
        float dt;
        int8_t facing;
    };
    // The first turn to the right comes at once. The target is then on the left after 0.3 s and on
    // the right after 0.6 s; after 0.9 s it is on the left again, but a second has not passed and
    // the facing stays. At 1.1 s the turn to the left is allowed. The last step comes 0.5 s after
    // that turn, so the attacker keeps facing left though the target is on the right.
    for (const Step& s : {Step{10.0f, 0.1f, 1}, Step{-10.0f, 0.3f, 1}, Step{10.0f, 0.3f, 1}, Step{-10.0f, 0.3f, 1},
                          Step{-10.0f, 0.2f, -1}, Step{10.0f, 0.5f, -1}})
    {
        target.SetPosition(vec2f(at.x + s.dx, at.y));
        fighter.UpdateBattle(s.dt);
        EXPECT_EQ(fighter.GetFacing(), s.facing) << "dx " << s.dx;
    }

    // At equal x the attacker faces the other way from the target: they face each other.
    for (const int8_t targetFacing : {int8_t(1), int8_t(-1)})
    {
        Fighter one;
        Fighter other(0, 0);
        other.SetPosition(one.GetPosition());
        other.SetFacing(targetFacing);
        // Both start out facing the same way, so the attacker has to turn to meet the expectation,
        // whichever direction the case begins with.
        one.SetFacing(targetFacing);
        Attacking(one, other, AI::kStateAttacking);
        one.UpdateBattle(0.1f);
        EXPECT_EQ(one.GetFacing(), -targetFacing);
    }
}

// Backing off depends on the target's activity: it lasts while the target attacks and ends with
// the first step after the target stops.
TEST_F(BattleTest, AMeleeAttackerBacksOffFromATargetThatFightsBack)
{
    Fighter fighter;
    Fighter target(0, 0);
    fighter.SetWalkSpeed(80);
    target.SetPosition(vec2f(fighter.GetPosition().x + 5.0f, fighter.GetPosition().y));
    target.SetActivity(AI::kActivityAttack);
    Attacking(fighter, target, AI::kStateAttacking);
    fighter.SetFacing(1);
    fighter.UpdateBattle(0.1f);
    // Half the walk speed of 80, and negative because the target is 5 units to the right: the
    // creature moves away from it.
    EXPECT_FLOAT_EQ(fighter.GetVelocity().x, -40.0f);
    target.SetActivity(AI::kActivityNone);
    fighter.UpdateBattle(0.1f);
    EXPECT_FLOAT_EQ(fighter.GetVelocity().x, 0.0f);
}

TEST_F(BattleTest, AMeleeAttackerWhoseTargetGotOutOfRangeHandsItToTheSecondTarget)
{
    Fighter fighter;
    Fighter target(0, 0);
    // The cells are still the same; only the position is 200 units off. Range while attacking is
    // therefore measured by position.
    target.SetPosition(vec2f(fighter.GetPosition().x + 200.0f, fighter.GetPosition().y));
    Attacking(fighter, target, AI::kStateAttacking);
    fighter.UpdateBattle(0.1f);
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr);
    // The target is not forgotten but moves to the second place, so the creature still knows it
    // after the attack has ended.
    EXPECT_EQ(fighter.GetSecondTarget(), &target);

    // The training device is attacked again instead.
    Fighter dummy(0, 0);
    dummy.SetTypeCode(Battle::kTrainingDeviceType);
    dummy.SetPosition(vec2f(fighter.GetPosition().x + 200.0f, fighter.GetPosition().y));
    // The same fighter is used again, and its count of attacks is still 0, as losing the first
    // target started none. The 1 below therefore belongs to the training device.
    Attacking(fighter, dummy, AI::kStateAttacking);
    fighter.UpdateBattle(0.1f);
    EXPECT_EQ(fighter.GetAttackTarget(), &dummy);
    EXPECT_EQ(fighter.attacks, 1);
}

TEST_F(BattleTest, AResetEmptiesTheMemoriesAndFindsTheTargetAgainByItsNetworkId)
{
    Fighter fighter;
    Fighter target(1, 0);
    // The number 77 is how the reset finds the target again. It looks up the registry by this id,
    // so both the id and the place in the registry are needed.
    target.SetIdentity(new BaseIdentifierItem(77));
    fighter.IgnoreTarget(&target, 5.0f);
    fighter.SetAttackTarget(&target);

    EXPECT_TRUE(EnemyManager::Instance()->IsActive(&target));
    // The target joined the registry when it was made, so it is taken out by hand to let the
    // look-up fail.
    EnemyManager::Instance()->RemoveActive(&target);
    fighter.ResetBattle();
    EXPECT_TRUE(fighter.GetIgnoreList().empty());
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr) << "the registry does not hold it";

    // The failed look-up cleared the target, so it is set again. This time it is back in the
    // registry before the reset, and the same id leads to the same object.
    fighter.SetAttackTarget(&target);
    EnemyManager::Instance()->AddActive(&target);
    fighter.ResetBattle();
    EXPECT_EQ(fighter.GetAttackTarget(), &target);

    // A fighter that goes leaves the registry: it never holds a freed object.
    const IEnemyBase* gone = nullptr;
    {
        Fighter local;
        // The address is kept only to ask the registry about it after the fighter is gone; the
        // test does not read through it.
        gone = &local;
        EXPECT_TRUE(EnemyManager::Instance()->IsActive(gone));
    }
    EXPECT_FALSE(EnemyManager::Instance()->IsActive(gone));
}

TEST_F(BattleTest, ACreatureOfTheCombatLayerCarriesItsMixIns)
{
    Fighter fighter;
    // The search starts from the plain GameObject pointer, so it must find the layers by their
    // type and gets no help from the type of the variable.
    GameObject* object = &fighter;
    EXPECT_EQ(object->FindInParents<Battle>(), &fighter);
    EXPECT_NE(object->FindInParents<AffecterContainer>(), nullptr);
    EXPECT_NE(object->FindInParents<IEnemyBase>(), nullptr);
    fighter.SetBool(7u, true);
    EXPECT_TRUE(fighter.IsParamDirty(7u));
    // Sending clears the mark. Writing the same value afterwards does not set it again, so a value
    // that is set in every step causes no repeated sending.
    fighter.SendDirtyParams();
    EXPECT_FALSE(fighter.IsParamDirty(7u));
    fighter.SetBool(7u, true);
    EXPECT_FALSE(fighter.IsParamDirty(7u)) << "an unchanged value is not sent again";
    // Still false here, because the calls above do not count as an update; the first Update sets
    // it.
    EXPECT_FALSE(fighter.IsFirstUpdateDone());
    fighter.Update(0.01f);
    EXPECT_TRUE(fighter.IsFirstUpdateDone());
}

// The current animation is played again if it was never started, or if it is a loop that no longer
// plays. One that ran once to its end stays on its last state, and a running loop is not begun
// anew.
TEST_F(BattleTest, RefreshingTheSlotsStopsTheOthersAndRestartsOnlyAnUnstartedOrStoppedLoopingCurrentAnimation)
{
    // A fake that counts plays and reads as playing until it is told it finished or stopped.
    class Probe : public FakeAnimation
    {
    public:
        void Stop() override
        {
            ++stops;
            stopped = true;
        }
        // Requires at least one play, so an animation that was never started does not read as
        // playing although it is neither finished nor stopped.
        bool IsPlaying() const override { return !finished && !stopped && plays > 0; }
        int stops = 0;
        bool stopped = false;
    };
    const struct
    {
        const char* what;
        int plays;
        bool looping;
        bool finished;
        bool stopped;
        bool restarts;
    } cases[] = {
        {"never started", 0, false, false, false, true},
        {"played once to its end", 1, false, true, false, false},
        {"a loop that stopped", 1, true, false, true, true},
        {"a loop that plays", 1, true, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fighter fighter;
        std::vector<Ref<IAnimation>>& animations = fighter.GetAnimations();
        animations.resize(3);
        // The plain pointers are kept beside the references in the slots, so that the test can set
        // and read the counters of the fakes.
        auto* other = new Probe();
        auto* current = new Probe();
        animations[1] = Ref<IAnimation>(other);
        animations[2] = Ref<IAnimation>(current);
        fighter.SetAnimation(2);
        // The fields are written after SetAnimation, so a play started by choosing the slot cannot
        // disturb the state the case asks for.
        current->plays = c.plays;
        current->looping = c.looping;
        current->finished = c.finished;
        current->stopped = c.stopped;
        fighter.RefreshEquipmentSlots(false);
        EXPECT_EQ(other->stops, 1) << "the others are stopped";
        EXPECT_EQ(current->stops, 0);
        EXPECT_EQ(current->plays, c.plays + (c.restarts ? 1 : 0));
        if (c.restarts)
        {
            // The never started case sets looping to false and still ends up looping, so the
            // refresh itself starts the animation as a loop.
            EXPECT_TRUE(current->looping);
        }
    }
}

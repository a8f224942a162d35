// The mobs' melee attacks: the approach (a forbidden cell, the path search's ends), the strike that
// needs the attack state and a living target, the launched behaviours aimed at the target or one
// unit ahead, and the wait for a path search that was cancelled elsewhere.
#include "Source/Game/combat/MeleBattleBehaviour.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/combat/MeleBattleExBehaviour.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

using namespace creaturetest;

namespace
{
// The aim of the last launched action.
vec2f g_meleeAim(0.0f, 0.0f);
// Counts the launches, so a test can tell a new launch from an aim left over from an earlier one.
// Both values are at file level because the probe is created by name from the configuration and
// the test holds no pointer to it.
int g_meleeAims = 0;

// Stands in for a launched attack: it stores the point it is aimed at and ignores the resource.
class AimProbe : public GameBehaviour, public IToolAction
{
public:
    void SetTarget(const vec2f& point) override
    {
        g_meleeAim = point;
        ++g_meleeAims;
    }
    void SetResource(int32_t resource) override { (void)resource; }
};
// The registration lets the configuration text name this class; the launch test refers to it as
// "AimProbe".
REGISTER_GAME_BEHAVIOUR(AimProbe)

// Opens the path end to the test.
class OpenMelee : public MeleBattleBehaviour
{
public:
    using MeleBattleBehaviour::OnPathFound;
};

// Each test sets up a "gnaw" with a melee behaviour and a "dwarf" as its target through Armed,
// then calls the attack steps itself: StartAttack, OnPathFound, OnAttackHit or Update. States are
// often set by hand, so a strike can be tested without first walking up to the target.
class MeleBattleBehaviourTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Creatures(R"(
            <creature name="gnaw"><params><ai value="BaseMob"/><healt value="80"/><height value="40"/>
                <width value="30"/><attack value="5"/><targets value="worker"/></params></creature>
            <creature name="dwarf"><params><healt value="50"/></params></creature>)");
        EnemyManager::Instance();
        g_meleeAims = 0;
    }
    void TearDown() override
    {
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // Both kinds are built directly as BaseMob, without the registry, so the dwarf needs no ai
    // entry in its parameters.
    BaseMob* Mob(const char* kind, const vec2i& cell)
    {
        auto* mob = new BaseMob(String(kind), &world);
        mob->LoadParams();
        mob->SetCell(cell.x, cell.y);
        return mob;
    }
    // A mob with the behaviour, and a target standing on the cell.
    template <typename Behaviour>
    Behaviour* Armed(BaseMob*& mob, BaseMob*& target, const vec2i& targetCell, Behaviour* behaviour)
    {
        // Hands the mob and the target back through the reference parameters and returns the
        // behaviour with its own type. The component is attached before anything starts, the mob
        // starts before the behaviour, and the target is set last, once both are ready.
        mob = Mob("gnaw", vec2i(2, 2));
        target = Mob("dwarf", targetCell);
        mob->AddComponent(behaviour);
        mob->Start();
        behaviour->Start();
        mob->SetAttackTarget(target);
        return behaviour;
    }
};
} // namespace

TEST_F(MeleBattleBehaviourTest, ATargetOnACellTheMobMayNotEnterIsGivenUpAtOnce)
{
    BaseMob* mob = nullptr;
    BaseMob* target = nullptr;
    OpenMelee* melee = Armed(mob, target, vec2i(5, 3), new OpenMelee());
    // The cell is judged before any search: the target is dropped, the activity ends and the
    // target goes on the ignore list, all within this call.
    melee->StartAttack();
    EXPECT_EQ(mob->GetAttackTarget(), nullptr);
    EXPECT_EQ(mob->GetActivity(), AI::kActivityNone);
    ASSERT_EQ(mob->GetIgnoreList().size(), 1u);
    EXPECT_FLOAT_EQ(mob->GetIgnoreList()[0].keepTime, 2.0f) << "the default keep time, doagaintime";
    EXPECT_TRUE(mob->GetRequests().empty()) << "no search is made";
}

TEST_F(MeleBattleBehaviourTest, TheApproachSearchesAPathAndWalksItOrWaitsOrGivesUp)
{
    BaseMob* mob = nullptr;
    BaseMob* target = nullptr;
    OpenMelee* melee = Armed(mob, target, vec2i(6, 2), new OpenMelee());
    // The target in the mob's own row can be approached, so one search is requested and the mob
    // waits for it. That request stays pending and its path maker serves all the cases below.
    melee->StartAttack();
    EXPECT_EQ(mob->GetActivity(), AI::kActivityAttack);
    EXPECT_EQ(mob->GetState(), AI::kStateWaitingForPath);
    ASSERT_EQ(mob->GetRequests().size(), 1u);

    struct Case
    {
        const char* what;
        bool found;
        float targetDx;
        int32_t state;
        bool kept;
    };
    for (const Case& c : {Case{"found", true, 240.0f, AI::kStateWalking, true},
                          Case{"not found, within a cell", false, 50.0f, AI::kStateArrived, true},
                          Case{"not found, farther", false, 70.0f, AI::kStateStanding, false}})
    {
        mob->IgnoreTarget(nullptr);
        // Target and activity are reset for each case, so an attack activity seen afterwards was
        // set by OnPathFound and not left over from the case before.
        mob->SetAttackTarget(target);
        mob->SetActivity(AI::kActivityNone);
        // Only the distance decides what a failed search means. At 50 units the target is within a
        // cell and the mob counts as arrived; at 70 it is too far, and the mob stands and gives
        // the target up.
        target->SetPosition(vec2f(mob->GetPosition().x + c.targetDx, mob->GetPosition().y));
        melee->OnPathFound(c.found, *mob->GetRequests()[0]->maker);
        EXPECT_EQ(mob->GetState(), c.state) << c.what;
        EXPECT_EQ(mob->GetAttackTarget() == target, c.kept) << c.what;
        EXPECT_EQ(mob->GetActivity(), c.kept ? AI::kActivityAttack : AI::kActivityNone) << c.what;
        if (!c.kept)
        {
            ASSERT_EQ(mob->GetIgnoreList().size(), 1u);
            // A failed search keeps the target ignored for 5 seconds, longer than the 2 seconds
            // for a forbidden cell.
            EXPECT_FLOAT_EQ(mob->GetIgnoreList()[0].keepTime, 5.0f);
        }
    }
}

TEST_F(MeleBattleBehaviourTest, TheStrikeHurtsALivingTargetOnlyInTheAttackState)
{
    BaseMob* mob = nullptr;
    BaseMob* target = nullptr;
    OpenMelee* melee = Armed(mob, target, vec2i(3, 2), new OpenMelee());
    const float full = target->AI::GetHealth();
    // Sets the state directly, since the hit takes effect only while the mob is attacking.
    mob->SetStateRaw(AI::kStateAttacking);
    melee->OnAttackHit();
    // The loss of 5 is the attack value given to the gnaw in SetUp.
    EXPECT_FLOAT_EQ(target->AI::GetHealth(), full - 5.0f);
    // The state changed before the hit: nothing.
    mob->SetStateRaw(AI::kStateStanding);
    melee->OnAttackHit();
    EXPECT_FLOAT_EQ(target->AI::GetHealth(), full - 5.0f);
    EXPECT_FALSE(melee->IsDistanceAttack());
}

TEST_F(MeleBattleBehaviourTest, TheLaunchedActionAimsAtTheTargetOrOneUnitAheadWhenItIsNearerThanACell)
{
    struct Case
    {
        const char* what;
        float dx;
        int8_t facing;
        float aimDx;
    };
    // At 200 units the aim is the target itself. At 40, less than a cell, the target's position is
    // not used: the aim is 1 unit from the mob on the side it faces, so facing left gives -1
    // although the target is to the right.
    for (const Case& c : {Case{"far", 200.0f, 1, 200.0f}, Case{"near, facing right", 40.0f, 1, 1.0f},
                          Case{"near, facing left", 40.0f, -1, -1.0f}})
    {
        BaseMob* mob = nullptr;
        BaseMob* target = nullptr;
        auto* breath = new MeleBattleExBehaviour();
        // The value "fire" names the element that lists the behaviours to launch; its single entry
        // gives the one descriptor checked below.
        breath->SetConfigText(String(R"(<c><attack_behaviours value="fire"/><fire><b value="AimProbe"/></fire></c>)"));
        breath->LoadConfig();
        Armed(mob, target, vec2i(3, 2), breath);
        breath->Awake();
        ASSERT_EQ(breath->GetAttackBehaviours().GetDescriptors().size(), 1u);
        const vec2f own = breath->GetTransform()->GetPosition();
        // Moved along x only, from the mob's own position, so the offset of the aim can be
        // compared directly.
        target->SetPosition(vec2f(own.x + c.dx, own.y));
        mob->SetFacing(c.facing);
        mob->SetStateRaw(AI::kStateAttacking);
        // The counter runs on across the cases, so each one compares with its own starting value.
        const int before = g_meleeAims;
        breath->OnAttackHit();
        ASSERT_EQ(g_meleeAims, before + 1) << c.what;
        EXPECT_FLOAT_EQ(g_meleeAim.x - own.x, c.aimDx) << c.what;
        mob->SetStateRaw(AI::kStateStanding);
        breath->OnAttackHit();
        EXPECT_EQ(g_meleeAims, before + 1) << c.what << ": no launch outside the attack state";
    }
}

TEST_F(MeleBattleBehaviourTest, AMobWaitingForACancelledSearchStandsAgain)
{
    BaseMob* mob = nullptr;
    BaseMob* target = nullptr;
    MeleBattleExBehaviour* breath = Armed(mob, target, vec2i(6, 2), new MeleBattleExBehaviour());
    breath->StartAttack();
    ASSERT_EQ(mob->GetState(), AI::kStateWaitingForPath);
    breath->Update(0.01f);
    EXPECT_EQ(mob->GetState(), AI::kStateWaitingForPath) << "the search is still pending";
    // Takes the search away without a result, so OnPathFound is never called for it. The next
    // Update has to notice that the request is gone, or the mob would wait for ever.
    mob->CancelRequests();
    breath->Update(0.01f);
    EXPECT_EQ(mob->GetState(), AI::kStateStanding);

    // A walk ordered to a cell waits for a search of its own, not one of the fight's.
    ASSERT_TRUE(mob->WalkTo(vec2i(8, 2), true));
    breath->Update(0.01f);
    EXPECT_EQ(mob->GetState(), AI::kStateWaitingForPath);
    // The waiting state is the same one as in the fight, so Update cannot go by the state alone;
    // the order to walk must survive it.
    EXPECT_EQ(mob->GetActivity(), Creature::kActivityGoTo);
}

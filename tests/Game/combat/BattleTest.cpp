// The combat layer: the think step and its interval, the attacker memory (timed, until the
// attacker moves, gone with its object), the target answers, the reset by network id and the
// saved record chained to the creature record.
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::MemoryByteStream;

namespace
{
// A creature of the combat layer at a cell, with the attack radius of its parameters.
class Fighter : public Battle
{
public:
    explicit Fighter(int32_t x = 0, int32_t y = 0) { MoveTo(x, y); }
    void MoveTo(int32_t x, int32_t y)
    {
        SetCell(x, y);
        GetTransform()->SetCell(x, y);
    }
    int32_t thinks = 0;
    bool CanKeepTarget(IEnemyBase* target) const override
    {
        ++const_cast<Fighter*>(this)->thinks;
        return Battle::CanKeepTarget(target);
    }
};

class BattleTest : public objtest::ObjectTest
{
protected:
    void TearDown() override
    {
        EnemyManager::ReleaseInstance();
        ObjectTest::TearDown();
    }
};
} // namespace

TEST_F(BattleTest, TheThinkStepRunsAtItsIntervalAndLetsADeadTargetGo)
{
    Fighter fighter;
    EXPECT_FLOAT_EQ(fighter.GetThinkInterval(), 0.2f);
    IEnemyBase target;
    fighter.SetAttackTarget(&target);
    fighter.UpdateBattle(0.15f);
    EXPECT_EQ(fighter.thinks, 0) << "no think before the interval has passed";
    fighter.UpdateBattle(0.05f);
    EXPECT_EQ(fighter.thinks, 1);
    EXPECT_EQ(fighter.GetAttackTarget(), &target) << "a living target is kept";

    target.MarkDead();
    fighter.SetThinkInterval(0.06f);
    fighter.UpdateBattle(0.05f);
    EXPECT_EQ(fighter.GetAttackTarget(), &target);
    fighter.UpdateBattle(0.01f);
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr) << "a dead target is let go at the next think";
    EXPECT_FALSE(fighter.ClearTarget()) << "nothing left to clear";
}

TEST_F(BattleTest, TheAttackerMemoryKeepsForItsTimeOrUntilTheAttackerMoves)
{
    Fighter fighter;
    Fighter timed(3, 3);
    Fighter staying(5, 3);
    IEnemyBase bare;
    EXPECT_FALSE(fighter.IsRememberedAttacker(&timed));
    fighter.RememberAttacker(&timed, 1.0f);
    fighter.RememberAttacker(&staying, Battle::kKeepUntilMoved);
    fighter.RememberAttacker(&bare, Battle::kKeepUntilMoved);
    fighter.RememberAttacker(nullptr, 5.0f);
    EXPECT_EQ(fighter.CountTimedAttackers(), 1u);
    EXPECT_EQ(fighter.CountUntilMovedAttackers(), 2u);

    fighter.UpdateBattle(0.6f);
    EXPECT_TRUE(fighter.IsRememberedAttacker(&timed));
    EXPECT_TRUE(fighter.IsRememberedAttacker(&staying)) << "it has not moved";
    fighter.UpdateBattle(0.5f);
    EXPECT_FALSE(fighter.IsRememberedAttacker(&timed)) << "its time ran out";
    EXPECT_TRUE(fighter.IsRememberedAttacker(&staying));

    staying.MoveTo(6, 3);
    fighter.UpdateBattle(0.01f);
    EXPECT_FALSE(fighter.IsRememberedAttacker(&staying)) << "it left its cell";
    EXPECT_TRUE(fighter.IsRememberedAttacker(&bare)) << "an attacker without an object has no cell to leave";

    // Remembering again replaces the record: a kept-until-moved attacker becomes a timed one.
    fighter.RememberAttacker(&bare, 0.5f);
    EXPECT_EQ(fighter.CountUntilMovedAttackers(), 0u);
    EXPECT_EQ(fighter.CountTimedAttackers(), 1u);
}

TEST_F(BattleTest, ARememberedAttackerOrTargetWhoseObjectIsGoneIsForgotten)
{
    Fighter fighter;
    auto attacker = std::make_unique<Fighter>(2, 0);
    const IEnemyBase* address = attacker.get();
    fighter.RememberAttacker(attacker.get(), 10.0f);
    fighter.SetAttackTarget(attacker.get());
    attacker.reset();
    EXPECT_FALSE(fighter.IsRememberedAttacker(address));
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr);
    fighter.UpdateBattle(0.3f);
    EXPECT_EQ(fighter.CountTimedAttackers(), 0u);
}

TEST_F(BattleTest, AFleeingTargetBeyondTheAttackRadiusIsKeptOnlyWhileNotAttacking)
{
    // The default attack radius is 4 cells.
    struct Case
    {
        int32_t ownState;
        int32_t targetActivity;
        int32_t targetX;
        bool kept;
    };
    for (const Case& c : {Case{AI::kStateAttacking, Battle::kActivityFleeing, 5, false},
                          Case{AI::kStateAttacking, Battle::kActivityFleeing, 4, true},
                          Case{AI::kStateAttacking, AI::kActivityNone, 9, true},
                          Case{AI::kStateStanding, Battle::kActivityFleeing, 9, true}})
    {
        Fighter fighter;
        Fighter target(c.targetX, 0);
        fighter.SetStateRaw(c.ownState);
        target.SetActivity(c.targetActivity);
        EXPECT_EQ(fighter.CanKeepTarget(&target), c.kept)
            << "state " << c.ownState << ", activity " << c.targetActivity << ", x " << c.targetX;
    }
    Fighter fighter;
    EXPECT_FALSE(fighter.CanKeepTarget(nullptr));
}

TEST_F(BattleTest, AResetForgetsTheAttackersAndFindsTheTargetAgainByItsNetworkId)
{
    Fighter fighter;
    Fighter target(1, 0);
    target.SetIdentity(new BaseIdentifierItem(77));
    IEnemyBase bare;
    fighter.RememberAttacker(&target, 5.0f);
    fighter.RememberAttacker(&bare, Battle::kKeepUntilMoved);
    fighter.SetAttackTarget(&target);

    // A fighter joins the registry when it is made; one that left it is not found again.
    EXPECT_TRUE(EnemyManager::Instance()->IsActive(&target));
    EnemyManager::Instance()->RemoveActive(&target);
    fighter.ResetBattle();
    EXPECT_EQ(fighter.CountTimedAttackers() + fighter.CountUntilMovedAttackers(), 0u);
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr) << "the registry does not hold it";

    fighter.SetAttackTarget(&target);
    EnemyManager::Instance()->AddActive(&target);
    fighter.ResetBattle();
    EXPECT_EQ(fighter.GetAttackTarget(), &target);
    EnemyManager::Instance()->RemoveActive(&target);

    fighter.SetAttackTarget(&bare);
    fighter.ResetBattle();
    EXPECT_EQ(fighter.GetAttackTarget(), nullptr) << "a target without an id cannot be found again";

    // A fighter that goes leaves the registry: it never holds a freed object.
    const IEnemyBase* gone = nullptr;
    {
        Fighter local;
        gone = &local;
        EXPECT_TRUE(EnemyManager::Instance()->IsActive(gone));
    }
    EXPECT_FALSE(EnemyManager::Instance()->IsActive(gone));
}

TEST_F(BattleTest, TheSavedRecordIsTheCreatureRecordAndLoadsBack)
{
    Fighter fighter(2, 1);
    fighter.SetName(String("brute"));
    MemoryByteStream combat;
    fighter.SaveState(combat);
    MemoryByteStream creature;
    fighter.AI::SaveState(creature);
    EXPECT_EQ(combat.Bytes(), creature.Bytes()) << "the combat record is empty";

    Fighter loaded;
    MemoryByteStream in(combat.Bytes());
    ASSERT_TRUE(loaded.LoadState(in));
    EXPECT_EQ(loaded.GetName(), String("brute"));
    MemoryByteStream again;
    loaded.SaveState(again);
    EXPECT_EQ(again.Bytes(), combat.Bytes());
}

TEST_F(BattleTest, ACreatureOfTheCombatLayerCarriesItsMixIns)
{
    Fighter fighter;
    GameObject* object = &fighter;
    EXPECT_EQ(object->FindInParents<Battle>(), &fighter);
    EXPECT_NE(object->FindInParents<AffecterContainer>(), nullptr);
    EXPECT_NE(object->FindInParents<IEnemyBase>(), nullptr);
    fighter.SetBool(7u, true);
    EXPECT_TRUE(fighter.IsParamDirty(7u));
    fighter.SendDirtyParams();
    EXPECT_FALSE(fighter.IsParamDirty(7u));
    fighter.SetBool(7u, true);
    EXPECT_FALSE(fighter.IsParamDirty(7u)) << "an unchanged value is not sent again";
    EXPECT_FALSE(fighter.IsFirstUpdateDone());
    fighter.Update(0.01f);
    EXPECT_TRUE(fighter.IsFirstUpdateDone());
}

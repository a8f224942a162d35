// The yak: its threshold between fighting back and fleeing, damage without an attacker, a second
// attacker while it fights, its relation, its strike on the animation's event and its keys.
#include "Source/Game/races/Yak.h"
#include "Source/Game/combat/EnemyManager.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// The animation number of "action", which a fighting creature plays.
constexpr int32_t kActionAnimation = 8;
} // namespace

namespace
{
// The grid is twelve columns wide with a floor in row 3, so the creatures of the tests stand in
// row 2. The yaks come from the monster manager, while the dwarves are made by hand and freed by
// the fixture.
class YakTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Paint({"............", "............", "............", "############"});
        // The three yaks differ in attack_healt, the health above which a yak fights back: 50, 0
        // and 100. The first also carries grazing and growing keys, so that a test can show they
        // are ignored.
        Creatures(R"(
            <creature name="yak"><params><ai value="yak"/><healt value="100"/><height value="40"/>
                <width value="40"/><attack value="7"/><attack_healt value="50"/><grazing value="9"/>
                <growing_time value="3"/><growing_stage_max value="3"/></params></creature>
            <creature name="calm_yak"><params><ai value="yak"/><healt value="100"/><attack_healt value="0"/></params></creature>
            <creature name="shy_yak"><params><ai value="yak"/><healt value="100"/><attack_healt value="100"/></params></creature>
            <creature name="dwarfish"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // The dwarves are deleted while the enemy manager and the world still exist, before either
        // is taken down.
        for (Creature* made : m_made)
            delete made;
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // The yak is made by its definition's name, as the game makes it. If the "ai" value led to
    // another class the cast would give null, which is why the tests check the pointer before they
    // use it.
    Yak* MakeYak(const char* kind = "yak", const vec2i& cell = vec2i(5, 2))
    {
        Creature* made = MonstersManager::Instance()->CreateCreature(String(kind), cell, true, nullptr);
        m_objects->FlushPending();
        return dynamic_cast<Yak*>(made);
    }
    // What makes this a dwarf is type code 1; otherwise it is a plain monster with 50 health. It
    // is noted in m_made because TearDown has to delete it.
    Monster* Dwarf(const vec2i& cell)
    {
        auto* other = new Monster(String("dwarfish"), &world);
        other->LoadParams();
        other->SetTypeCode(1);
        other->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        m_made.push_back(other);
        return other;
    }
    std::vector<Creature*> m_made;
};
} // namespace

TEST_F(YakTest, TheYakRowMakesAYakWithTheAnimalsKeysAndTheSheepsStartingValues)
{
    Yak* yak = MakeYak();
    ASSERT_NE(yak, nullptr);
    EXPECT_TRUE(yak->IsType(Yak::kTypeYak));
    // The number is written out instead of using the constant, so changing the constant makes this
    // test fail.
    EXPECT_EQ(yak->GetType(), 19462);
    EXPECT_FLOAT_EQ(yak->GetAttackHealt(), 50.0f);
    EXPECT_FLOAT_EQ(yak->GetAttack(), 7.0f);
    // The sheep's own keys are not read: grazing, growing time and stages keep their defaults.
    EXPECT_FLOAT_EQ(yak->GetGrazingDuration(), 2.0f);
    EXPECT_FLOAT_EQ(yak->GetGrowingTime(), 1.0f);
    EXPECT_EQ(yak->GetMaxStage(), 1);
}

TEST_F(YakTest, ItFightsBackOnlyAboveItsThresholdAndFleesAtOrBelowIt)
{
    struct Case
    {
        const char* kind;
        float healthBefore;
        bool fights;
        const char* what;
    };
    // The blow of 1 is taken off before the threshold is tested. From 51 the yak drops to 50,
    // which is not above 50, and flees; from 51.5 it drops to 50.5 and fights. Full health is 100,
    // so these numbers read the same as points or as a percentage.
    const Case cases[] = {
        {"calm_yak", 1.5f, true, "threshold 0: a yak with any health left fights back"},
        {"shy_yak", 100.0f, false, "threshold 100: it always flees"},
        {"yak", 51.0f, false, "exactly at the threshold after the blow: it flees"},
        {"yak", 51.5f, true, "just above the threshold: it fights back"},
        {"yak", 30.0f, false, "below the threshold: it flees"},
    };
    for (const Case& c : cases)
    {
        Yak* yak = MakeYak(c.kind);
        ASSERT_NE(yak, nullptr) << c.what;
        Monster* dwarf = Dwarf(vec2i(7, 2));
        yak->SetHealth(c.healthBefore);
        yak->ApplyDamage(dwarf, 1.0f, 0);
        EXPECT_EQ(yak->ShouldEngage(dwarf), c.fights) << c.what;
        EXPECT_EQ(yak->ShouldFlee(dwarf), !c.fights) << c.what;
        if (c.fights)
        {
            EXPECT_EQ(yak->GetActivity(), Yak::kActivityAttack) << c.what;
            EXPECT_EQ(yak->GetAttackTarget(), dwarf) << c.what;
        }
        else
        {
            EXPECT_EQ(yak->GetActivity(), Yak::kActivityFleeing) << c.what;
            // A fleeing yak keeps no target, although it knows who struck it.
            EXPECT_EQ(yak->GetAttackTarget(), nullptr) << c.what;
        }
    }
}

TEST_F(YakTest, DamageWithoutAnAttackerMakesAHealthyYakFlee)
{
    Yak* yak = MakeYak();
    ASSERT_NE(yak, nullptr);
    // At 99 health the yak is well above its threshold of 50 and would fight a known attacker.
    // With nobody to fight it flees, and the damage still counts.
    yak->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(yak->GetActivity(), Yak::kActivityFleeing);
    EXPECT_EQ(yak->GetAttackTarget(), nullptr);
    EXPECT_FLOAT_EQ(yak->GetHealth(), 99.0f);
}

TEST_F(YakTest, ASecondAttackerDoesNotTakeTheTargetAndTheRelationIsHostileOnlyWhileFighting)
{
    Yak* yak = MakeYak();
    ASSERT_NE(yak, nullptr);
    // The relation is not fixed by the type: it turns hostile with the fight and goes back once
    // the target is cleared.
    EXPECT_EQ(yak->GetHostility(), IEnemyBase::kHarmless);
    Monster* first = Dwarf(vec2i(7, 2));
    Monster* second = Dwarf(vec2i(3, 2));
    yak->ApplyDamage(first, 1.0f, 0);
    ASSERT_EQ(yak->GetAttackTarget(), first);
    EXPECT_EQ(yak->GetHostility(), IEnemyBase::kHostile);
    yak->ApplyDamage(second, 1.0f, 0);
    // The second blow leaves 98 health, still above 50, so the yak goes on fighting and keeps its
    // first target.
    EXPECT_EQ(yak->GetAttackTarget(), first);
    EXPECT_EQ(yak->GetActivity(), Yak::kActivityAttack);
    // A given-up attacker is forgotten when it engages again.
    yak->IgnoreTarget(second, 100.0f);
    // Engaging again clears the memory of the ignored attacker at once, long before the 100 passed
    // to IgnoreTarget could run out.
    yak->ChaseTarget();
    EXPECT_FALSE(yak->IsRememberedAttacker(second));
    yak->ClearTarget();
    EXPECT_EQ(yak->GetHostility(), IEnemyBase::kHarmless);
}

TEST_F(YakTest, ItStrikesOncePerAttackEventOfItsAnimationWhileFighting)
{
    Yak* yak = MakeYak();
    ASSERT_NE(yak, nullptr);
    Monster* dwarf = Dwarf(vec2i(6, 2));
    auto* animation = new FakeAnimation();
    // The fight plays the action animation.
    yak->GetAnimations().resize(std::max<size_t>(yak->GetAnimations().size(), kActionAnimation + 1));
    // The list was first grown to at least nine entries so that index 8 exists. The reference now
    // holds the animation, and the raw pointer is kept just to set and read its event.
    yak->GetAnimations()[kActionAnimation] = Ref<IAnimation>(animation);

    // Without a target a strike does nothing.
    yak->StrikeTarget();
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 50.0f);

    // The fight is set up by hand: target, activity, state and animation. The update can then
    // deliver a strike without the yak having to walk up to the dwarf.
    yak->SetAttackTarget(dwarf);
    yak->SetActivity(Yak::kActivityAttack);
    yak->SetState(Yak::kStateAttacking);
    yak->SetAnimationIndex(kActionAnimation);
    animation->event = String("attack");
    // With a time step of 0 nothing but the waiting event can cause the strike. The yak takes the
    // event, which empties it, and its attack of 7 brings the dwarf from 50 to 43.
    yak->Update(0.0f);
    EXPECT_TRUE(animation->event.empty());
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 43.0f);
    // The event was used up by the first update, so a second one with the same animation finds
    // nothing and the health stays at 43.
    yak->Update(0.0f);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 43.0f) << "one strike per event";
}

// The heal-target enemy choice: the health threshold, walls, the mob's target lists, the nearest of
// several and an owner without a mob.
#include "Source/Game/races/GetCanHealEnemyBehavoiur.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/dwarves/IHealable.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "tests/Game/creatures/MobTestSupport.h"

#include <gtest/gtest.h>

using namespace mobtest;

namespace
{
// A target that can be healed: wounded below 80 % of its health, as a dwarf.
class Wounded : public BaseMob, public IHealable
{
public:
    using BaseMob::BaseMob;
    // The comparison is strict: with a maximum of 100 the limit is 80, so 79 needs healing and
    // exactly 80 does not. IsAlive keeps a dead target out, although its health of 0 is below the
    // limit.
    bool NeedsHealing() const override { return IsAlive() && GetHealth() < 0.8f * GetMaxHealth(); }
    // Healing does nothing here, so a target keeps the health its test gave it.
    void Heal(float, float, const String&) override {}
    bool IsOutOfReach() const override { return outOfReach; }
    bool outOfReach = false;
};

class HealTargetChooserTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // The three healers share a radius of 6 and differ only in their target lists; "picky"
        // names worker in both lists, so the exclusion has to win. The patient's health of 100
        // lets the tests' health values read as percentages.
        Creatures(R"(
            <creature name="healer"><params><ai value="BaseMob"/><radius value="6"/><targets value="worker"/></params></creature>
            <creature name="picky"><params><ai value="BaseMob"/><radius value="6"/><targets value="worker"/>
                <targets_exclude value="worker"/></params></creature>
            <creature name="beast_healer"><params><ai value="BaseMob"/><radius value="6"/><targets value="zombie"/></params></creature>
            <creature name="patient"><params><ai value="BaseMob"/><healt value="100"/></params></creature>)");
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // The manager goes before the base teardown, the reverse of SetUp, so no target registered
        // by one test stays active for the next.
        EnemyManager::ReleaseInstance();
        MobWorldTest::TearDown();
    }
    // A mob of the kind at the cell carrying the chooser.
    GetCanHealEnemyBehavoiur* Healer(const char* kind, const vec2i& cell = vec2i(1, 2))
    {
        auto* mob = new BaseMob(String(kind), &world);
        mob->LoadParams();
        mob->SetCell(cell.x, cell.y);
        auto* chooser = static_cast<GetCanHealEnemyBehavoiur*>(
            GameBehaviourFactory::Instance()->Create("GetCanHealEnemyBehavoiur"));
        EXPECT_NE(chooser, nullptr);
        mob->AddComponent(chooser);
        return chooser;
    }
    Wounded* Target(const vec2i& cell, float health)
    {
        // The wound is set after LoadParams, which reads the kind's full health. AddActive then
        // makes the target a candidate; a test that wants it gone must call RemoveActive itself.
        auto* target = new Wounded(String("patient"), &world);
        target->LoadParams();
        target->SetCell(cell.x, cell.y);
        target->SetTypeCode(1);
        target->SetHealth(health);
        target->SetLayerMask(8);
        EnemyManager::Instance()->AddActive(target);
        return target;
    }
};
} // namespace

TEST_F(HealTargetChooserTest, OnlyATargetBelowEightyPercentIsChosen)
{
    struct Row
    {
        float health;
        bool chosen;
    };
    const Row rows[] = {{100.0f, false}, {80.0f, false}, {79.0f, true}, {1.0f, true}};
    for (const Row& row : rows)
    {
        GetCanHealEnemyBehavoiur* chooser = Healer("healer");
        Wounded* target = Target(vec2i(4, 2), row.health);
        Step(0.0f);
        // Comparing with the row's flag covers both outcomes: a false row demands only that this
        // target is not the one chosen.
        EXPECT_EQ(chooser->ChooseEnemy() == target, row.chosen) << "health " << row.health;
        EXPECT_EQ(chooser->GetEnemy(nullptr), chooser->ChooseEnemy()) << "the mob's question is the same choice";
        // Every row adds its own target on the same cell, so the last one is unregistered and made
        // healthy before the next row runs.
        EnemyManager::Instance()->RemoveActive(target);
        target->SetHealth(100.0f);
    }
}

TEST_F(HealTargetChooserTest, TheNearestWoundedInAFreeLineWithinTheRadiusWins)
{
    GetCanHealEnemyBehavoiur* chooser = Healer("healer");
    // From the healer at column 1 this target is 4 cells away and the next one 2. The farther one
    // is both registered first and more badly hurt, so neither order nor health could explain the
    // nearer one winning.
    Wounded* farther = Target(vec2i(5, 2), 10.0f);
    Wounded* nearer = Target(vec2i(3, 2), 50.0f);
    Target(vec2i(8, 2), 10.0f); // beyond the radius of 6 cells
    Step(0.0f);
    EXPECT_EQ(chooser->ChooseEnemy(), nearer) << "distance wins over the deeper wound";
    nearer->outOfReach = true;
    // No Step comes between the switch and the question, so the choice must follow the target's
    // present state.
    EXPECT_EQ(chooser->ChooseEnemy(), farther) << "an unreachable target is skipped";
    // Reset so that death alone can rule this target out below.
    nearer->outOfReach = false;
    nearer->SetHealth(0.0f);
    nearer->Die();
    Step(0.0f);
    EXPECT_EQ(chooser->ChooseEnemy(), farther) << "a dead target is skipped";

    // A wall between the healer and both targets.
    Paint({"..........", "..........", "..#.......", "##########"});
    // The wall stands at column 2 of row 2, between the healer at column 1 and the living target
    // at column 5. That target is still wounded and within the radius, so only the blocked line
    // can leave no choice.
    EXPECT_EQ(chooser->ChooseEnemy(), nullptr);
}

TEST_F(HealTargetChooserTest, TheMobsTargetListsDecide)
{
    struct Row
    {
        const char* kind;
        const char* why;
    };
    const Row rows[] = {{"beast_healer", "its list does not name dwarves"}, {"picky", "dwarves are excluded"}};
    // One badly wounded target, 2 cells from each healer with nothing between, serves both rows,
    // so only the lists can refuse it.
    Target(vec2i(3, 2), 5.0f);
    Step(0.0f);
    for (const Row& row : rows)
        EXPECT_EQ(Healer(row.kind)->ChooseEnemy(), nullptr) << row.why;

    // The wounded target is still active here, but the chooser's owner is a bare GameObject rather
    // than a BaseMob.
    auto* plain = new GameObject(String("plain"), true, false);
    auto* lone =
        static_cast<GetCanHealEnemyBehavoiur*>(GameBehaviourFactory::Instance()->Create("GetCanHealEnemyBehavoiur"));
    plain->AddComponent(lone);
    EXPECT_EQ(lone->ChooseEnemy(), nullptr) << "an owner without a mob has no enemy";
}

// The fight object on its own, with a host that answers from plain fields: may it fight or fly,
// whom it counts as hostile, the courage and retreat rule at their limits, the damage figures
// without equipment, the hunt target, the kills and the frame timers.
#include "Source/Game/ai/Activities.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/WorkerFight.h"
#include "Source/Game/dwarves/WorkerTypes.h"
#include "core/PropertyEnum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each getter hands back a public field or a fixed value, so a test changes one field and the
// fight sees it at its next question. Nothing ties the fields together: a case can set a state, a
// health or a closed cell on its own, and whatever it sets stays until it is set again. The
// defaults describe a healthy, idle dwarf without a target.
class FightHost final : public WorkerFight::IHost
{
public:
    int32_t state = Activities::kStateStanding;
    int32_t activity = Activities::kActivityNone;
    bool steered = false;
    bool horn = false;
    bool clickPath = false;
    float health = 100.0f;
    float maxHealth = 100.0f;
    float attackHealth = 50.0f;
    // Two retreat lines: the first holds while the target has one attacker, the second once there
    // are several.
    float escapeAlone = 30.0f;
    float escapeMost = 20.0f;
    float interval = 1.0f;
    float armor = 1.0f;
    int32_t monk = WorkerTypes::kMonkNone;
    // -1 stands for an empty slot, here and in the answers about items.
    int32_t weaponSlot = -1;
    bool ownCellOpen = true;
    bool targetCellOpen = true;
    int32_t attackers = 1;
    bool brave = true;
    IEnemyBase self;
    IEnemyBase* target = nullptr;

    int32_t GetState() const override { return state; }
    int32_t GetActivity() const override { return activity; }
    bool IsSteered() const override { return steered; }
    bool IsAnsweringHorn() const override { return horn; }
    bool IsClickPathRequested() const override { return clickPath; }
    float GetHealth() const override { return health; }
    float GetMaxHealth() const override { return maxHealth; }
    float GetAttackHealth() const override { return attackHealth; }
    float GetEscapeAloneHealth() const override { return escapeAlone; }
    float GetEscapeMostHealth() const override { return escapeMost; }
    float GetBaseAttack() const override { return 2.0f; }
    float GetAttackInterval() const override { return interval; }
    float GetArmor() const override { return armor; }
    int32_t GetMonkKind() const override { return monk; }
    // Only kind 1 carries armor. Kind 2 gets 0, which sends the damage factor down its path for no
    // protection.
    float GetMonkArmor(int32_t kind) const override { return kind == 1 ? 4.0f : 0.0f; }
    int32_t GetSlotItem(int32_t slot) const override { return slot == WorkerTypes::kWeaponSlot ? weaponSlot : -1; }
    int32_t GetHeldWeapon() const override { return -1; }
    float GetSkillEfficiency(int32_t) const override { return 0.5f; }
    // The address of the host's own member, so the fight can recognise the dwarf itself by
    // pointer.
    const IEnemyBase* GetSelfAsEnemy() const override { return &self; }
    IEnemyBase* GetAttackTarget() const override { return target; }
    bool IsOwnCellOpen() const override { return ownCellOpen; }
    bool IsTargetCellOpen() const override { return targetCellOpen; }
    // The count and the courage answer ignore which enemy is asked about, so one field covers
    // every foe of a test.
    int32_t CountAttackersOf(const IEnemyBase*) const override { return attackers; }
    bool IsBraveEnough(IEnemyBase*) const override { return brave; }
};

// Returned by value: the test's local variable owns the enemy and has to outlive each pointer to
// it given to the host or the fight. Kind 2 is the ordinary foe here, while the retreat test
// passes 8 for a passive one.
IEnemyBase Enemy(int32_t type, int32_t side, int32_t kind = 2)
{
    IEnemyBase enemy;
    enemy.SetTypeCode(type);
    enemy.SetSide(side);
    enemy.SetKind(kind);
    return enemy;
}

// The host is declared before the fight, so it is built first and destroyed last, and the pointer
// given to SetHost stays valid for the fight's whole life. A copy of the fixture would still point
// at the first host.
struct Fixture
{
    FightHost host;
    WorkerFight fight;
    Fixture() { fight.SetHost(&host); }
};
} // namespace

TEST(WorkerFightHost, MayFightAndMayFly)
{
    Fixture f;
    EXPECT_TRUE(f.fight.CanFight());
    f.host.activity = Activities::kActivityTimedIdle;
    EXPECT_FALSE(f.fight.CanFight());
    f.host.horn = true;
    EXPECT_TRUE(f.fight.CanFight()) << "a horn calls a dwarf out of its timed idle";
    // The horn is still set here, so the click path must win over it.
    f.host.clickPath = true;
    EXPECT_FALSE(f.fight.CanFight());

    struct Row
    {
        int32_t state;
        bool steered;
        bool ownCellOpen;
        bool mayFly;
    };
    // The first two rows close the dwarf's cell, which is enough to let a standing dwarf fly (last
    // row). Their false therefore proves that attacking and being steered each override the closed
    // cell.
    const std::vector<Row> rows{
        {Activities::kStateAttacking, false, false, false}, {Activities::kStateWalking, true, false, false},
        {Activities::kStateWalking, false, true, true},     {Activities::kStateJumpUp, false, true, true},
        {Activities::kStateClimbing, false, true, true},    {Activities::kStateStanding, false, true, false},
        {Activities::kStateStanding, false, false, true},
    };
    for (const Row& row : rows)
    {
        Fixture g;
        g.host.state = row.state;
        g.host.steered = row.steered;
        g.host.ownCellOpen = row.ownCellOpen;
        EXPECT_EQ(g.fight.MayFly(), row.mayFly) << "state " << row.state;
    }
}

TEST(WorkerFightHost, HostilityAndTheAttackRange)
{
    Fixture f;
    IEnemyBase foe = Enemy(0x8C01, 2);
    IEnemyBase friendly = Enemy(0x8C01, 1);
    IEnemyBase dwarf = Enemy(WorkerTypes::kTypeDwarf, 2);
    IEnemyBase device = Enemy(WorkerTypes::kTypeTrainingDevice, 0);
    // The dwarf's own object gets the same side as the hostile foe, so the false answer for it
    // below cannot come from its side.
    f.host.self.SetSide(2);
    EXPECT_TRUE(f.fight.IsHostileTo(&foe));
    EXPECT_FALSE(f.fight.IsHostileTo(&friendly));
    EXPECT_FALSE(f.fight.IsHostileTo(&dwarf));
    EXPECT_FALSE(f.fight.IsHostileTo(&f.host.self));
    EXPECT_FALSE(f.fight.IsHostileTo(nullptr));
    EXPECT_FALSE(f.fight.IsHostileTo(&device)) << "only the device the dwarf trains at";
    // The same device turns hostile only by becoming the attack target; its side and type stay as
    // they were.
    f.host.target = &device;
    EXPECT_TRUE(f.fight.IsHostileTo(&device));

    f.fight.attackRangeBase = 6;
    f.host.target = nullptr;
    EXPECT_FLOAT_EQ(f.fight.GetAttackRange(), 6.0f);
    f.host.target = &foe;
    // The closed cell counts for the target's cell, not the dwarf's own, and raises the base range
    // from 6 to 9.
    f.host.targetCellOpen = false;
    EXPECT_FLOAT_EQ(f.fight.GetAttackRange(), 9.0f) << "a target in a closed cell is shot from farther";
}

TEST(WorkerFightHost, DamageFiguresWithoutEquipment)
{
    Fixture f;
    // The 7 comes back unchanged although the host reports a base attack of 2 and a skill
    // efficiency of 0.5.
    EXPECT_FLOAT_EQ(f.fight.ComputeAttackDamage(nullptr, nullptr, 7.0f), 7.0f);
    // The factor is one divided by the armor: 1 / 2 = 0.5. Armor 0 has no such quotient and needs
    // its own answer, 1.
    f.host.armor = 2.0f;
    EXPECT_FLOAT_EQ(f.fight.GetDamageTakenFactor(), 0.5f);
    f.host.armor = 0.0f;
    EXPECT_FLOAT_EQ(f.fight.GetDamageTakenFactor(), 1.0f) << "no protection at all takes the damage as it is";
    // The dwarf's own armor is still 0, so the 0.25 comes from the monk's armor: 1 / 4.
    f.host.monk = 1;
    EXPECT_FLOAT_EQ(f.fight.GetDamageTakenFactor(), 0.25f);
    f.host.monk = 2;
    EXPECT_FLOAT_EQ(f.fight.GetDamageTakenFactor(), 1.0f);
    EXPECT_EQ(f.fight.ChooseBestItem(Prop_attack), -1) << "a monk fights without a weapon";
    f.host.monk = WorkerTypes::kMonkNone;
    f.host.weaponSlot = 12;
    EXPECT_EQ(f.fight.ChooseBestItem(Prop_attack), 12) << "the weapon slot first";
}

TEST(WorkerFightHost, CourageAndRetreatAtTheirLimits)
{
    Fixture f;
    // A blow of 10 every second kills 20 health in 2 s; 100 health at 10 per second lasts 10 s.
    // The courage factor 1.5 x 0.96^allies: the dwarf dares while 10 >= 1.5 x 0.96^a x 2.
    EXPECT_TRUE(f.fight.DaresFight(10.0f, 10.0f, 20.0f, 0));
    // The arguments are the damage dealt, the damage taken, the foe's health and the number of
    // allies.
    EXPECT_FALSE(f.fight.DaresFight(10.0f, 10.0f, 200.0f, 0)) << "100 s to kill, 10 s to die";
    EXPECT_TRUE(f.fight.DaresFight(10.0f, 10.0f, 66.0f, 0)) << "3 x 6.6 = 9.9 s";
    // 67 health takes 6.7 s, and 1.5 x 6.7 = 10.05 s is just over the 10 s the dwarf lasts. One
    // ally makes it 1.44 x 6.7 = 9.65 s, which fits again.
    EXPECT_FALSE(f.fight.DaresFight(10.0f, 10.0f, 67.0f, 0));
    EXPECT_TRUE(f.fight.DaresFight(10.0f, 10.0f, 67.0f, 1)) << "an ally lowers the factor";
    // Both damages are zero, so the check for dealing none has to come before the one for taking
    // none.
    EXPECT_FALSE(f.fight.DaresFight(0.0f, 0.0f, 1.0f, 0)) << "no damage dares nothing";
    EXPECT_TRUE(f.fight.DaresFight(1.0f, 0.0f, 1000.0f, 0)) << "no incoming damage dares anything";

    IEnemyBase foe = Enemy(0x8C01, 2);
    IEnemyBase worm = Enemy(WorkerTypes::kTypeWorm, 2);
    IEnemyBase passive = Enemy(0x8C01, 2, 8);
    // One visible foe adds nothing to the line, and the host's single attacker selects the 30 of
    // escapeAlone.
    f.fight.visibleEnemies = 1;
    f.host.brave = false;
    f.host.health = 30.0f;
    EXPECT_FALSE(f.fight.ShouldRetreat(&foe)) << "at the escape health the dwarf stays";
    f.host.health = 29.9f;
    EXPECT_TRUE(f.fight.ShouldRetreat(&foe));
    f.host.brave = true;
    EXPECT_FALSE(f.fight.ShouldRetreat(&foe)) << "a brave dwarf stays above half a point";
    f.host.health = 0.4f;
    EXPECT_TRUE(f.fight.ShouldRetreat(&foe));
    // Health is still 0.4, where the ordinary foe drives the dwarf off, so the passive kind and
    // the missing enemy are what keep it here.
    EXPECT_FALSE(f.fight.ShouldRetreat(&passive));
    EXPECT_FALSE(f.fight.ShouldRetreat(nullptr));
    f.host.health = 100.0f;
    EXPECT_TRUE(f.fight.ShouldRetreat(&worm)) << "always from a worm";

    // Among several attackers the lower line; each further visible foe raises it by a tenth of
    // the maximum health, never past the attack health.
    f.host.brave = false;
    // Two attackers switch to the line of 20, which 25 health is above. A second visible foe lifts
    // it to 20 + 1 x 10 = 30, and the dwarf leaves.
    f.host.attackers = 2;
    f.host.health = 25.0f;
    EXPECT_FALSE(f.fight.ShouldRetreat(&foe));
    f.fight.visibleEnemies = 2;
    EXPECT_TRUE(f.fight.ShouldRetreat(&foe)) << "20 + 10";
    // Nine further foes would give 20 + 9 x 10 = 110; the cap brings it to 50. The comparison is
    // strict, so exactly 50 still stays.
    f.fight.visibleEnemies = 10;
    f.host.health = 50.0f;
    EXPECT_FALSE(f.fight.ShouldRetreat(&foe)) << "capped at the attack health";
    f.host.health = 49.9f;
    EXPECT_TRUE(f.fight.ShouldRetreat(&foe));
    // This flag outranks even the worm rule, which otherwise holds at full health.
    f.fight.alwaysEngage = 1;
    EXPECT_FALSE(f.fight.ShouldRetreat(&worm));
}

TEST(WorkerFightHost, TheHuntKillsAndTimers)
{
    Fixture f;
    IEnemyBase animal = Enemy(0x4C02, 0, 8);
    f.fight.StartHunt(&animal, vec2i(3, 4));
    EXPECT_EQ(f.fight.huntCell, vec2i(3, 4));
    EXPECT_EQ(f.fight.huntRetries, 0);
    // A value other than 0, so that the reset by ClearHuntTarget shows.
    f.fight.huntRetries = 5;
    f.fight.ClearHuntTarget();
    EXPECT_EQ(f.fight.GetHuntTarget(), nullptr);
    EXPECT_EQ(f.fight.huntRetries, 0);

    struct Row
    {
        bool ranged;
        bool monster;
        bool animal;
        int32_t kind;
        int32_t skill;
    };
    // A skill of 0 means the kill trains nothing. An arrow counts for the archer in either stance,
    // but a kill of kind 0 counts for the swordsman only outside the ranged stance. Animals train
    // the hunter, and only by arrow.
    const std::vector<Row> rows{
        {false, true, false, 0, Prop_swordsman},
        {false, true, false, Prop_arrow, Prop_archer},
        {true, true, false, Prop_arrow, Prop_archer},
        {true, true, false, Prop_magic_fireball, Prop_mage},
        {true, true, false, Prop_magic_spark, Prop_mage},
        {true, true, false, 0, 0},
        {false, false, true, Prop_arrow, Prop_hunter},
        {false, false, true, 0, 0},
        {false, false, false, Prop_arrow, 0},
    };
    for (const Row& row : rows)
    {
        f.fight.rangedStance = row.ranged ? 1 : 0;
        EXPECT_EQ(f.fight.SkillOfKill(row.monster, row.animal, row.kind), row.skill) << "kind " << row.kind;
    }

    // The arrow count is static and shared by all fights, so it is cleared before counting and
    // again afterwards to leave nothing for other tests. The kills belong to this one fight.
    WorkerFight::ResetArrowKills();
    f.fight.CountKill(true, false);
    f.fight.CountKill(false, true);
    EXPECT_EQ(f.fight.kills, 2);
    EXPECT_EQ(WorkerFight::GetArrowKills(), 1);
    WorkerFight::ResetArrowKills();

    EXPECT_FLOAT_EQ(WorkerFight::ShieldBlockChance(0.0f), 0.1f);
    EXPECT_FLOAT_EQ(WorkerFight::ShieldBlockChance(100.0f), 0.4f);
    // A negative skill is held at the lower end instead of pushing the chance below 0.1.
    EXPECT_FLOAT_EQ(WorkerFight::ShieldBlockChance(-50.0f), 0.1f);

    f.fight.underAttackTimer = 2.0f;
    f.fight.attackNotified = 1;
    // The state decides when the notice is dropped: the first update outside the attack clears it,
    // while the timer runs down by the frame time, 2.0 - 0.5 = 1.5.
    f.host.state = Activities::kStateAttacking;
    f.fight.UpdateTimers(0.5f);
    EXPECT_FLOAT_EQ(f.fight.underAttackTimer, 1.5f);
    EXPECT_EQ(f.fight.attackNotified, 1) << "the notice lasts while attacking";
    f.host.state = Activities::kStateWalking;
    f.fight.UpdateTimers(0.5f);
    EXPECT_EQ(f.fight.attackNotified, 0);
}

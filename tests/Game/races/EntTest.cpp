// The ent: its values and their defaults, the arrow resist, the habitat and tree radius at their
// boundaries, the level scaling and its cap (for a loaded ent too), strikes with their push and
// their cool-down, calming down, the ally chance between a summon and a strike, summons and their
// cap, the walk animation's threshold, the grove's shape, a felled tree that turns it on a dwarf,
// its record; the two variable nodes it builds its tree from; and the ent spawner's countdown by
// the phase of the day and its levels.
#include "Source/Game/races/Ent.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/RigidbodyStuckDetector.h"
#include "Source/Game/creatures/Monster.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/races/EntSpawner.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/WorldCell.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/Random.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace mobtest;
using testsupport::MemoryByteStream;

namespace
{
const char* kEntDefinitions = R"(
    <creature name="ent"><params><ai value="Ent"/><healt value="300"/><attack value="10"/><beastiary_name value="warden"/>
        <ally value="stub"/><habitat_radius value="5"/><radius value="8"/></params>
        <animation_states><state name="idle" ani="idle" loop="true"/><state name="move" ani="move" loop="true"/>
        <state name="attack" ani="attack" next="idle"/><state name="die" ani="die"/></animation_states></creature>
    <creature name="tough"><params><ai value="Ent"/><healt value="800"/><attack value="10"/>
        <arrow_resist value="0.5"/><ally_count value="4"/></params></creature>
    <creature name="wide"><params><ai value="Ent"/><ally_count value="2.4|5.5"/><arrow_resist value="2.9"/>
        <attack_distance value="3"/><ally_chance value="1"/></params></creature>
    <creature name="dwarfish"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>
    <creature name="brittle"><params><ai value="Ent"/><arrow_resist value="0.3"/></params></creature>
    <creature name="stub"><params><ai value="TestMob"/><healt value="50"/></params></creature>
    <creature name="sprite"><params><ai value="Ent"/><spine value="ent"/><ally value="stub"/></params>
        <animation_states><state name="idle" ani="idle" loop="true"/><state name="move" ani="move" loop="true"/>
        <state name="attack" ani="attack" next="idle"/><state name="die" ani="die"/></animation_states></creature>
    <creature name="walk4"><params><ai value="Ent"/><spine value="ent"/><walk_speed value="4"/></params>
        <animation_states><state name="idle" ani="idle" loop="true"/><state name="move" ani="move" loop="true"/>
        </animation_states></creature>
    <creature name="walk5"><params><ai value="Ent"/><spine value="ent"/><walk_speed value="5"/></params>
        <animation_states><state name="idle" ani="idle" loop="true"/><state name="move" ani="move" loop="true"/>
        </animation_states></creature>
    <creature name="walk6"><params><ai value="Ent"/><spine value="ent"/><walk_speed value="6"/></params>
        <animation_states><state name="idle" ani="idle" loop="true"/><state name="move" ani="move" loop="true"/>
        </animation_states></creature>)";

// A skeleton for the kinds whose animation states are looked at: every animation lasts a second.
const char* const kEntJson = R"({
  "bones": [{"name": "root"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "move", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "attack", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "die", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]}
  ]
})";

class EntTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        Random::Seed(3);
        Paint(std::vector<std::string>(30, std::string(30, '.')));
        dir.Write("data/SpineAnimations.xml", R"(<animations><ent path="spine/ent" json="ent.json"/></animations>)");
        dir.Write("spine/ent/ent.json", kEntJson);
        SpineAnimator::Instance();
        Creatures(kEntDefinitions);
        m_levels = new CharLevels();
    }
    void TearDown() override
    {
        delete m_levels;
        MobWorldTest::TearDown();
        SpineAnimator::ReleaseInstance();
    }
    Ent* MakeEnt(const char* kind = "ent", const vec2i& cell = vec2i(15, 20))
    {
        GameObject* object = nullptr;
        MonstersManager::Instance()->CreateCreature(String(kind), cell, true, &object);
        Step(0.0f);
        return dynamic_cast<Ent*>(object);
    }
    MobGameObject* Dwarf(const vec2i& cell)
    {
        MobGameObject* dwarf = Spawn("stub", cell);
        dwarf->SetTypeCode(1);
        return dwarf;
    }
    static void MoveTo(GameObject& object, const vec2i& cell)
    {
        object.GetTransform()->SetPosition(
            vec2f((static_cast<float>(cell.x) + 0.5f) * 60.0f, (static_cast<float>(cell.y) + 0.5f) * 60.0f));
    }
    static std::vector<uint8_t> Saved(Ent& ent)
    {
        MemoryByteStream out;
        ent.SaveState(out);
        return out.Bytes();
    }

    CharLevels* m_levels = nullptr;
};
} // namespace

TEST_F(EntTest, ReadsItsValuesWithTheirDefaults)
{
    struct Case
    {
        const char* kind;
        int32_t arrowResist;
        vec2i allyCount;
        float attackDistance, allyChance;
    };
    // An arrow resist of 0.5 would truncate to 0 and is taken as 1; 2.9 truncates to 2.
    const Case cases[] = {
        {"ent", 3, vec2i(2, 5), 120.0f, 0.1f},
        {"tough", 1, vec2i(4, 4), 120.0f, 0.1f},
        {"wide", 2, vec2i(2, 6), 180.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Ent* ent = MakeEnt(c.kind);
        ASSERT_NE(ent, nullptr);
        EXPECT_EQ(ent->GetArrowResist(), c.arrowResist);
        EXPECT_EQ(ent->GetAllyCount(), c.allyCount);
        EXPECT_FLOAT_EQ(ent->GetAttackDistance(), c.attackDistance);
        EXPECT_FLOAT_EQ(ent->GetAllyChance(), c.allyChance);
        EXPECT_EQ(ent->GetRadius(), 8);
        EXPECT_EQ(ent->GetHabitatRadius(), 5);
        EXPECT_FLOAT_EQ(ent->GetAllyPopulationRatio(), 3.0f);
        EXPECT_EQ(ent->GetState(), Ent::State::Idle);
        EXPECT_EQ(ent->GetHostility(), IEnemyBase::kHarmless);
        EXPECT_EQ(ent->GetTypeCode(), Ent::kTypeCode);
    }
    // The first ent gave the scene its spawner; later ones use it.
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    EXPECT_EQ(objects->FindObjectsOfType(typeid(EntSpawner)).size(), 1u);
}

TEST_F(EntTest, MissilesAreDividedByTheResistAndAnyHitAngersIt)
{
    struct Case
    {
        const char* kind;
        int32_t damageKind;
        float taken;
    };
    const Case cases[] = {{"ent", Ent::kMissileDamage, 3.0f}, {"ent", 0, 9.0f}, {"tough", Ent::kMissileDamage, 9.0f}};
    for (const Case& c : cases)
    {
        Ent* ent = MakeEnt(c.kind);
        ASSERT_NE(ent, nullptr);
        const float before = ent->GetHealt();
        ent->ApplyDamage(nullptr, 9.0f, c.damageKind);
        EXPECT_FLOAT_EQ(before - ent->GetHealt(), c.taken) << c.kind << " " << c.damageKind;
        EXPECT_EQ(ent->GetState(), Ent::State::Aggressive);
        EXPECT_EQ(ent->GetHostility(), IEnemyBase::kHostile);
    }
}

TEST_F(EntTest, AResistThatWouldTruncateToZeroTakesMissilesInFullAndIsReportedOnce)
{
    testsupport::CoreLogCapture log;
    for (int i = 0; i < 3; ++i)
    {
        Ent* ent = MakeEnt("brittle");
        ASSERT_NE(ent, nullptr);
        EXPECT_EQ(ent->GetArrowResist(), 1);
        const float before = ent->GetHealt();
        ent->ApplyDamage(nullptr, 4.0f, Ent::kMissileDamage);
        EXPECT_FLOAT_EQ(before - ent->GetHealt(), 4.0f);
    }
    EXPECT_EQ(log.Containing("\"brittle\"").size(), 1u) << "one line for the kind, not one an ent";
}

TEST_F(EntTest, LooksForDwarvesOnlyInsideItsHabitat)
{
    Ent* ent = MakeEnt();
    ASSERT_NE(ent, nullptr);
    MobGameObject* dwarf = Dwarf(vec2i(12, 20));
    Step(0.0f);
    // Habitat radius 5: at exactly 5 cells from the spawn point nothing is seen, at 4 the dwarf.
    MoveTo(*ent, vec2i(10, 20));
    Step(0.0f);
    EXPECT_EQ(ent->FindEnemy(), nullptr);
    MoveTo(*ent, vec2i(11, 20));
    Step(0.0f);
    EXPECT_EQ(ent->FindEnemy(), IEnemyBase::Of(dwarf));
    // A non-dwarf is never a target; nor is anything during the strike cool-down.
    dwarf->SetTypeCode(0x4000);
    EXPECT_EQ(ent->FindEnemy(), nullptr);
    dwarf->SetTypeCode(1);
    ent->Strike();
    EXPECT_GE(ent->GetStrikeCooldown(), 2.0f);
    EXPECT_LE(ent->GetStrikeCooldown(), 3.0f);
    EXPECT_EQ(ent->FindEnemy(), nullptr);
}

TEST_F(EntTest, AStrikeHurtsItsTargetPushesACreatureRightAndUpAndStartsTheCoolDown)
{
    Ent* ent = MakeEnt();
    ASSERT_NE(ent, nullptr);
    // Facing left: the push goes to the right and upward all the same.
    ent->SetFacing(-1.0f);
    auto* creature = new Monster(String("dwarfish"), &world);
    creature->LoadParams();
    creature->SetTypeCode(1);
    creature->SetCell(14, 20);
    MobGameObject* mob = Dwarf(vec2i(16, 20));
    struct Case
    {
        IEnemyBase* target;
        const char* what;
    };
    const Case cases[] = {{creature, "a creature"}, {IEnemyBase::Of(mob), "a mob"}, {nullptr, "no target"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float creatureBefore = creature->GetHealth();
        const float mobBefore = mob->GetHealt();
        ent->SetTarget(c.target);
        ent->SetStrikeCooldown(0.0f);
        ent->Strike();
        EXPECT_FLOAT_EQ(creatureBefore - creature->GetHealth(), c.target == creature ? 10.0f : 0.0f);
        EXPECT_FLOAT_EQ(mobBefore - mob->GetHealt(), c.target == IEnemyBase::Of(mob) ? 10.0f : 0.0f);
        EXPECT_GE(ent->GetStrikeCooldown(), 2.0f);
        EXPECT_LE(ent->GetStrikeCooldown(), 3.0f);
    }
    EXPECT_EQ(creature->GetPushVelocity(), vec2f(80.0f, -150.0f)) << "one push, from the one strike at it";
}

TEST_F(EntTest, AFelledTreeWithinTheRadiusTurnsItOnTheDwarf)
{
    Ent* ent = MakeEnt();
    ASSERT_NE(ent, nullptr);
    MobGameObject* dwarf = Dwarf(vec2i(19, 20));
    Step(0.1f);
    // Radius 8: a tree at exactly 8 cells alarms it, one at 9 does not.
    SendGlobalEvent(HashString(Ent::kTreeCutEvent), Arguments2<int32_t, int32_t>(15 + 9, 20));
    EXPECT_EQ(ent->GetState(), Ent::State::Idle);
    SendGlobalEvent(HashString(Ent::kTreeCutEvent), Arguments2<int32_t, int32_t>(15, 20 - 8));
    EXPECT_EQ(ent->GetState(), Ent::State::Aggressive);
    Step(0.1f);
    EXPECT_EQ(ent->GetTarget(), IEnemyBase::Of(dwarf));
    // Out of reach (four cells, two are its attack distance) it walks toward the dwarf.
    Step(0.1f);
    EXPECT_FLOAT_EQ(ent->GetMoveAmount(), ent->GetWalkSpeed());
    EXPECT_FLOAT_EQ(ent->GetFacing(), 1.0f);
}

TEST_F(EntTest, TheLevelScalesANewEntUpToTheCap)
{
    struct Case
    {
        const char* kind;
        int32_t level;
        float maxHealth, damage;
    };
    // Level 3: health × 2, damage × 1.6; never above 1000 health.
    const Case cases[] = {{"ent", 1, 300.0f, 10.0f}, {"ent", 3, 600.0f, 16.0f}, {"tough", 3, 1000.0f, 16.0f}};
    for (const Case& c : cases)
    {
        Blackboard::SetValue(HashString(Ent::kLevelValue), SimpleVariant(c.level));
        Ent* ent = MakeEnt(c.kind);
        ASSERT_NE(ent, nullptr);
        EXPECT_FLOAT_EQ(ent->GetMaxHealt(), c.maxHealth) << c.kind << " " << c.level;
        EXPECT_FLOAT_EQ(ent->GetHealt(), c.maxHealth);
        EXPECT_FLOAT_EQ(ent->GetDamage(), c.damage);
    }
    EXPECT_FLOAT_EQ(Ent::HealthFactor(3.0f, 0.5f), 2.0f);
    EXPECT_FLOAT_EQ(Ent::DamageFactor(3.0f, 0.3f), 1.6f);
}

TEST_F(EntTest, ALoadedEntKeepsItsSavedMaximumButHasItsDamageScaledAgain)
{
    struct Case
    {
        const char* kind;
        float maxHealth, damage;
    };
    // Level 3 both times: the saved maximum is not scaled a second time, the damage comes fresh from
    // the definition and is scaled again; the cap holds for a loaded ent too.
    const Case cases[] = {{"ent", 600.0f, 16.0f}, {"tough", 1000.0f, 16.0f}};
    Blackboard::SetValue(HashString(Ent::kLevelValue), SimpleVariant(3));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Ent* ent = MakeEnt(c.kind);
        ASSERT_NE(ent, nullptr);
        ent->ApplyDamage(nullptr, 150.0f, 0);
        const float health = ent->GetHealt();
        MemoryByteStream saved;
        ent->SaveState(saved);

        auto* again = new Ent();
        again->SetLoadedFromSave(true);
        saved.Rewind();
        ASSERT_TRUE(again->LoadState(saved));
        again->Instantiate();
        again->Start();
        EXPECT_FLOAT_EQ(again->GetMaxHealt(), c.maxHealth);
        EXPECT_FLOAT_EQ(again->GetHealt(), health);
        EXPECT_FLOAT_EQ(again->GetDamage(), c.damage);
    }
}

TEST_F(EntTest, TheAllyChanceDecidesBetweenASummonAndAStrike)
{
    struct Case
    {
        float chance;
        vec2i cell;
        bool summons;
    };
    // Chance 1 always summons and never strikes; chance 0 summons only on a draw of exactly 0, so
    // with a dwarf in reach the ent strikes. The two ents stand beyond each other's radius.
    const Case cases[] = {{1.0f, vec2i(5, 20), true}, {0.0f, vec2i(24, 20), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chance);
        Ent* ent = MakeEnt("sprite", c.cell);
        ASSERT_NE(ent, nullptr);
        ASSERT_NE(ent->GetAnimation(), nullptr);
        ent->SetAllyChance(c.chance);
        m_levels->SetLevel(2);
        Dwarf(c.cell + vec2i(1, 0));
        ent->ApplyDamage(nullptr, 0.0f, 0);
        bool struck = false;
        bool summoned = false;
        for (int i = 0; i < 30; ++i)
        {
            Step(0.1f);
            struck = struck || ent->GetAnimation()->GetCurrentState() == HashString("attack");
            summoned = summoned || ent->GetAlliesRemaining() > 0 || !ent->GetTransform()->GetChildren().empty();
        }
        EXPECT_EQ(summoned, c.summons);
        EXPECT_EQ(struck, !c.summons);
    }
}

TEST_F(EntTest, AMoveAmountOfExactlyFiveKeepsTheWalkAnimationAsItIs)
{
    struct Case
    {
        const char* kind;
        const char* from;
        const char* to;
    };
    // Walking toward a dwarf out of reach: the move amount is the walk speed. Above 5 an idle ent
    // starts walking, below 5 a walking one stops, at exactly 5 neither changes.
    const Case cases[] = {{"walk6", "idle", "move"}, {"walk5", "idle", "idle"}, {"walk5", "move", "move"},
                          {"walk4", "move", "idle"}, {"walk6", "move", "move"}, {"walk4", "idle", "idle"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.from);
        Ent* ent = MakeEnt(c.kind);
        ASSERT_NE(ent, nullptr);
        ASSERT_NE(ent->GetAnimation(), nullptr);
        // A body this slow makes no progress the stuck detector counts: the walk rule is looked at alone.
        auto* stuck = ent->GetComponent<RigidbodyStuckDetector>();
        ASSERT_NE(stuck, nullptr);
        stuck->m_stuckCallbacks.clear();
        Dwarf(vec2i(19, 20));
        ent->ApplyDamage(nullptr, 0.0f, 0);
        Step(0.1f);
        ASSERT_NE(ent->GetTarget(), nullptr);
        ent->GetAnimation()->SetState(HashString(c.from), 0.0f, true);
        Step(0.1f);
        Step(0.1f);
        EXPECT_FLOAT_EQ(std::fabs(ent->GetMoveAmount()), ent->GetWalkSpeed());
        EXPECT_EQ(ent->GetAnimation()->GetCurrentState(), HashString(c.to));
        GameObject::Destroy(ent);
        Step(0.0f);
    }
}

TEST_F(EntTest, WithoutAnEnemyInSightForTenSecondsItCalmsDownAlsoDuringTheStrikeCoolDown)
{
    struct Case
    {
        bool dwarfInReach;
        const char* what;
    };
    // The cool-down branch counts the frames in which the ent is angry but sees no enemy: with
    // nobody near, or with a dwarf in reach while every frame's strike cool-down keeps it blind.
    const Case cases[] = {{false, "nobody near"}, {true, "a dwarf in reach during the cool-down"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const vec2i cell = c.dwarfInReach ? vec2i(24, 20) : vec2i(5, 20);
        Ent* ent = MakeEnt("ent", cell);
        ASSERT_NE(ent, nullptr);
        if (c.dwarfInReach)
            Dwarf(cell + vec2i(1, 0));
        ent->ApplyDamage(nullptr, 0.0f, 0);
        float elapsed = 0.0f;
        for (; elapsed < 9.5f; elapsed += 0.1f)
        {
            if (c.dwarfInReach)
                ent->SetStrikeCooldown(2.5f);
            Step(0.1f);
        }
        EXPECT_EQ(ent->GetState(), Ent::State::Aggressive) << "9.5 s: at most 9.75 s are counted";
        for (; elapsed < 10.5f; elapsed += 0.1f)
        {
            if (c.dwarfInReach)
                ent->SetStrikeCooldown(2.5f);
            Step(0.1f);
        }
        EXPECT_EQ(ent->GetState(), Ent::State::Idle) << "10.5 s: at least 10.25 s are counted";
    }
}

TEST_F(EntTest, SummonsAreCappedByTheColonyLevel)
{
    // trunc(ratio × level) less the allies still attached.
    EXPECT_EQ(Ent::AllyCap(3.0f, 2, 4), 2);
    EXPECT_EQ(Ent::AllyCap(3.0f, 2, 6), 0);
    EXPECT_EQ(Ent::AllyCap(1.5f, 3, 0), 4);

    Ent* ent = MakeEnt("tough");
    ASSERT_NE(ent, nullptr);
    m_levels->SetLevel(1);
    ent->SummonAllies();
    // Four asked for, three allowed; nothing is made by "tough", whose ally kind is empty.
    EXPECT_EQ(ent->GetAlliesRemaining(), 3);
    Ent* caller = MakeEnt();
    ASSERT_NE(caller, nullptr);
    m_levels->SetLevel(1);
    caller->SummonAllies();
    const int32_t asked = caller->GetAlliesRemaining();
    ASSERT_GE(asked, 2);
    ASSERT_LE(asked, 3);
    // One ally a second, two rows above the ent, attached to it.
    for (int i = 0; i < 40; ++i)
        Step(0.1f);
    EXPECT_EQ(caller->GetTransform()->GetChildren().size(), static_cast<size_t>(asked));
    EXPECT_LE(caller->GetAlliesRemaining(), 0);
    // With the cap reached a summon makes none.
    caller->SummonAllies();
    EXPECT_LE(caller->GetAlliesRemaining(), 0);
}

TEST_F(EntTest, TheGroveIsAClearedPocketOverAMoundWithTrees)
{
    const int32_t expected[] = {0, 1, 2, 3, 4, 4, 4, 3, 2, 1};
    for (int32_t b = -5; b <= 4; ++b)
        EXPECT_EQ(Ent::MoundDepth(b), expected[b + 5]) << b;

    // Fill the area with rock, then let the ent shape it at its first update.
    for (int32_t y = 10; y < 30; ++y)
        for (int32_t x = 5; x < 25; ++x)
            world.GetCell(x, y)->front = Index("rock");
    world.GetCell(15, 20)->front = -1;
    Ent* ent = MakeEnt();
    ASSERT_NE(ent, nullptr);
    Step(0.1f);
    EXPECT_TRUE(ent->IsGroveBuilt());
    const int16_t dirt = Index("dirt");
    for (int32_t b = -5; b <= 4; ++b)
    {
        SCOPED_TRACE(b);
        const int32_t x = 15 + b;
        for (int32_t up = 1; up < 5; ++up)
            EXPECT_EQ(world.GetFrontBlockIndex(x, 20 - up), -1);
        for (int32_t down = 1; down <= expected[b + 5]; ++down)
            EXPECT_EQ(world.GetFrontBlockIndex(x, 20 + down), dirt);
        EXPECT_EQ(world.GetFrontBlockIndex(x, 20 + expected[b + 5] + 1), Index("rock"));
    }
}

TEST_F(EntTest, TheRecordPutsTheGroveAndSpawnPointBeforeTheMob)
{
    Ent* ent = MakeEnt();
    ASSERT_NE(ent, nullptr);
    Step(0.1f);
    const std::vector<uint8_t> first = Saved(*ent);
    ASSERT_GE(first.size(), 9u);
    objtest::Bytes head;
    head.U8(1).I32(15).I32(20);
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 9), head.Get());

    auto again = std::make_unique<Ent>();
    MemoryByteStream in(first);
    ASSERT_TRUE(again->LoadState(in));
    EXPECT_TRUE(again->IsGroveBuilt());
    EXPECT_EQ(again->GetSpawnPoint(), vec2i(15, 20));
    EXPECT_EQ(Saved(*again), first);
    for (size_t cut : {size_t{5}, first.size() - 1})
    {
        std::vector<uint8_t> part(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(cut));
        MemoryByteStream shortIn(part);
        EXPECT_FALSE(std::make_unique<Ent>()->LoadState(shortIn)) << cut;
    }
}

TEST(EntTreeNodes, VariableNodesCompareAndSetByName)
{
    using namespace Behaviour;
    auto compare = std::make_unique<CheckVariables>("a", "b", kLessOrEqual);
    auto set = std::make_unique<SetVariableFn>("a", [] { return SimpleVariant(2.0f); });
    auto empty = std::make_unique<SetVariableFn>("c", std::function<SimpleVariant()>());
    EXPECT_EQ(compare->GetName(), "CheckVariables");
    EXPECT_EQ(set->GetName(), "SetVariable");
    // Without a root both fail.
    EXPECT_EQ(compare->Tick(TickContext{}), kFailure);
    EXPECT_EQ(set->Tick(TickContext{}), kFailure);

    StateMachine<Ent::State> machine;
    machine.Reset(Ent::State::Idle, Ent::kStateCount);
    CheckVariables* check = compare.get();
    SetVariableFn* setter = set.get();
    SetVariableFn* none = empty.get();
    Root root("Root", &machine, std::make_unique<Sequence>("", [&] {
                  std::vector<NodePtr> nodes;
                  nodes.push_back(std::move(set));
                  nodes.push_back(std::move(empty));
                  nodes.push_back(std::move(compare));
                  return nodes;
              }()));
    // A missing variable is made empty, and no comparison with it holds.
    TickContext context{0.0f, &root, &root};
    EXPECT_EQ(check->Tick(context), kFailure);
    EXPECT_EQ(setter->Tick(context), kSuccess);
    EXPECT_EQ(none->Tick(context), kSuccess);
    root.Variable("b") = SimpleVariant(2.0f);
    EXPECT_EQ(check->Tick(context), kSuccess);
    root.Variable("b") = SimpleVariant(1.5f);
    EXPECT_EQ(check->Tick(context), kFailure);
}

TEST(EntSpawnerCountdown, StartsFromThePhaseOfTheDay)
{
    // A day of 600 s: day 300, night 200, rise and fall 50 each.
    struct Case
    {
        int32_t phase;
        float spent, timer;
    };
    const Case cases[] = {{3, 40.0f, 1160.0f}, {2, 10.0f, 1215.0f}, {0, 10.0f, 940.0f}, {1, 0.0f, 650.0f},
                          {4, 0.0f, 1000.0f},  {5, 0.0f, 975.0f},   {9, 0.0f, 1200.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(EntSpawner::ComputeInterval(2.0f, 300.0f, 200.0f, 50.0f, c.phase, c.spent), c.timer) << c.phase;
}

TEST_F(EntTest, TheSpawnerRaisesTheLevelAtEachRespawnAndSleepsBetween)
{
    dir.Write("data/components/EntSpawner.xml",
              R"(<spawner><interval_days value="2"/><spawn value="tough"/></spawner>)");
    Ent* ent = MakeEnt();
    ASSERT_NE(ent, nullptr);
    Step(0.0f);
    auto* spawner = GameObjectManager::InstanceIfExists()->FindObjectOfType<EntSpawner>();
    ASSERT_NE(spawner, nullptr);
    Step(0.0f);
    // Started: it took the ent's cell and sleeps.
    EXPECT_EQ(spawner->GetCell(), vec2i(15, 20));
    EXPECT_FALSE(spawner->IsEnabled());
    for (int round = 0; round < 3; ++round)
    {
        spawner->SetEnabled(true);
        spawner->SetTimer(0.05f);
        Step(0.1f);
        EXPECT_FALSE(spawner->IsEnabled());
    }
    EXPECT_EQ(Blackboard::GetValue(HashString(Ent::kLevelValue)).AsInt(0), 4);
    EXPECT_EQ(Ent::GetLiveEnts().size(), 4u);
}

TEST_F(EntTest, ASpawnerThatNeverSawAnEntMakesNoneAtTheCorner)
{
    auto* holder = new GameObject(String("grove"), true, true);
    auto* spawner = new EntSpawner();
    holder->AddComponent(spawner);
    Step(0.0f);
    EXPECT_FALSE(spawner->IsEnabled());
    EXPECT_EQ(spawner->GetCell(), vec2i(0, 0));
    spawner->SetEnabled(true);
    spawner->SetTimer(-1.0f);
    Step(0.1f);
    EXPECT_TRUE(Ent::GetLiveEnts().empty());
    EXPECT_FALSE(spawner->IsEnabled());
    EXPECT_EQ(Blackboard::GetValue(HashString(Ent::kLevelValue)).AsInt(0), 2);

    // A restored spawner with its cell set keeps counting after its start.
    EntSpawner restored;
    restored.SetCell(vec2i(4, 4));
    restored.Start();
    EXPECT_TRUE(restored.IsEnabled());

    // The enabled byte, the timer and the cell.
    restored.SetTimer(-77.5f);
    MemoryByteStream out;
    restored.SaveState(out);
    objtest::Bytes expected;
    expected.U8(1).F32(-77.5f).I32(4).I32(4);
    EXPECT_EQ(out.Bytes(), expected.Get());
    EntSpawner again;
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(again.LoadState(in));
    EXPECT_EQ(again.GetCell(), vec2i(4, 4));
    EXPECT_FLOAT_EQ(again.GetTimer(), -77.5f);
}

TEST_F(EntTest, ItsDeathShowsTheBossBannerOnceAndItFacesItsTarget)
{
    Ent* ent = MakeEnt();
    ASSERT_NE(ent, nullptr);
    EXPECT_EQ(ent->GetWay(), 1);
    // A dwarf to its left that hits it: the ent turns on it and walks its way.
    MobGameObject* dwarf = Dwarf(vec2i(12, 20));
    ent->ApplyDamage(dwarf, 1.0f, 0);
    for (int32_t i = 0; i < 30 && ent->GetWay() != -1; ++i)
        Step(0.1f);
    EXPECT_EQ(ent->GetWay(), -1);

    Beastiary::ShowBossDeath(String("nobody"));
    ent->SetHealt(0.0f);
    Step(0.1f);
    EXPECT_EQ(Beastiary::GetLastBossDeath(), String("warden"));
    Beastiary::ShowBossDeath(String("nobody"));
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(Beastiary::GetLastBossDeath(), String("nobody")) << "the banner shows once";
}

// The monster: its parameters and attackable answers, the removal once no dwarf lives, the kill's
// experience and the multi-kill streak, the strike on the "attack" event with its push, and the
// blocks a monster refuses; the buildings in its way, which it strikes.
#include "Source/Game/creatures/Monster.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/IColonyExperience.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace creaturetest;

namespace
{
// Records the colony's experience events.
class ExperienceLog : public IColonyExperience
{
public:
    void AddExperience(const char* command, int32_t value, float factor) override
    {
        (void)factor;
        events.emplace_back(command, value);
    }
    std::vector<std::pair<std::string, int32_t>> events;
};

class MonsterTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Creatures(R"(
            <creature name="brute"><params><healt value="500"/><height value="40"/><width value="30"/>
                <attack value="7"/><escape_distance value="3"/><attack_push value="true"/></params>
                <sounds><hit value="crunch"/></sounds></creature>
            <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        IColonyExperience::Install(&log);
        s_living = 1;
        Monster::SetLivingDwarvesSource([] { return s_living; });
        Monster::ResetStreak();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        Monster::SetLivingDwarvesSource(nullptr);
        IColonyExperience::Install(nullptr);
        Store::ClearAchievement("ACH_MULTIKILLER");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    Monster* MakeMonster(const char* kind, const vec2i& cell = vec2i(2, 2))
    {
        auto* monster = new Monster(String(kind), &world);
        monster->LoadParams();
        monster->SetCell(cell.x, cell.y);
        return monster;
    }
    // A kill without an attacker (it counts as killed) followed by the death.
    static void KillOff(Monster* monster)
    {
        monster->ApplyDamage(nullptr, 100000.0f, 0);
        monster->Die();
    }

    static inline int32_t s_living = 1;
    ExperienceLog log;
};
} // namespace

TEST_F(MonsterTest, ParametersAndAttackableAnswers)
{
    Monster* brute = MakeMonster("brute");
    EXPECT_EQ(brute->GetEscapeDistance(), 3);
    EXPECT_EQ(brute->GetFearRadius(), 4) << "the default";
    EXPECT_EQ(brute->GetHitSound(), String("crunch"));
    EXPECT_TRUE(brute->HasAttackPush());
    EXPECT_EQ(brute->GetHealthBarImage(), String("gfx/characters/extra/heart_green"));
    EXPECT_TRUE(brute->IsType(0x8000));
    EXPECT_EQ(brute->GetKind(), 2) << "hostile";
    EXPECT_EQ(brute->GetSide(), 2) << "the monsters' clan";
    EXPECT_GE(brute->GetSpeciesDelay(), 0.0f);
    EXPECT_LT(brute->GetSpeciesDelay(), 3.0f);

    Monster* plain = MakeMonster("plain");
    EXPECT_EQ(plain->GetHitSound(), String("hit_body_body"));
    EXPECT_FALSE(plain->HasAttackPush());
    EXPECT_FALSE(plain->IsInRegistry()) << "made outside the factory";
}

TEST_F(MonsterTest, AboutOneMonsterInFiveAttacksDevices)
{
    Random::Seed(11);
    int devices = 0;
    constexpr int kCount = 400;
    for (int i = 0; i < kCount; ++i)
    {
        Monster monster(String("plain"), &world);
        devices += monster.AttacksDevices() ? 1 : 0;
    }
    EXPECT_GT(devices, kCount / 5 - 30);
    EXPECT_LT(devices, kCount / 5 + 30);
}

TEST_F(MonsterTest, AMonsterLeavesJustOverFiveSecondsAfterTheLastDwarfDied)
{
    struct Case
    {
        const char* what;
        int32_t activity;
        bool dwarfBack;
        bool gone;
    };
    for (const Case& c : {Case{"no dwarf", 0, false, true}, Case{"locked activity", 28, false, false},
                          Case{"a dwarf respawns", 0, true, false}})
    {
        SCOPED_TRACE(c.what);
        Monster* monster = MakeMonster("plain");
        monster->SetActivity(c.activity);
        s_living = 0;
        for (int i = 0; i < 45; ++i)
            monster->Update(0.1f);
        EXPECT_FALSE(monster->IsGone()) << "4.5 s";
        if (c.dwarfBack)
        {
            s_living = 1;
            monster->Update(0.1f);
            EXPECT_FLOAT_EQ(monster->GetDespawnTimer(), 0.0f);
            s_living = 0;
        }
        for (int i = 0; i < 8; ++i)
            monster->Update(0.1f);
        EXPECT_EQ(monster->IsGone(), c.gone);
        s_living = 1;
    }
}

TEST_F(MonsterTest, AKilledMonsterGivesATenthOfItsHealthAsExperienceOnce)
{
    Monster* brute = MakeMonster("brute");
    KillOff(brute);
    brute->Die();
    ASSERT_EQ(log.events.size(), 1u) << "counted once";
    EXPECT_EQ(log.events[0].first, "kill_monster");
    EXPECT_EQ(log.events[0].second, 50);
    EXPECT_TRUE(brute->IsDeathCounted());

    Monster* dismissed = MakeMonster("brute", vec2i(4, 2));
    dismissed->Dismiss();
    EXPECT_TRUE(dismissed->IsGone());
    EXPECT_EQ(log.events.size(), 1u) << "a dismissed monster gives nothing";

    // A tenth of a health beyond the int range gives the most experience an int holds.
    Monster* giant = MakeMonster("brute", vec2i(5, 2));
    giant->SetMaxHealth(1e30f);
    KillOff(giant);
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[1].second, INT32_MAX);
}

// A health that is no number or beyond the float range reads as a malformed number, 0, so that the
// creature can die; so does a difficulty row's, which drops the row.
TEST_F(MonsterTest, AHealthNoFloatHoldsReadsAsNone)
{
    Creatures(R"(<creature name="endless"><params><healt value="inf"/></params></creature>
                 <creature name="vast"><params><healt value="1e40"/></params></creature>
                 <creature name="odd"><params><healt value="nan"/></params></creature>)");
    for (const char* kind : {"endless", "vast", "odd"})
        EXPECT_EQ(MakeMonster(kind)->GetMaxHealth(), 0.0f) << kind;
    EXPECT_EQ(MonstersManager::ParseDifficultyTable("1;1\ninf;2\n2;nan\n1e40;1\n3;3\n"),
              (std::vector<std::pair<float, float>>{{1.0f, 1.0f}, {3.0f, 3.0f}}));
}

TEST_F(MonsterTest, TenKillsWithinTwoSecondsReportTheMultiKiller)
{
    for (int i = 0; i < 9; ++i)
    {
        KillOff(MakeMonster("plain"));
        Monster::AdvanceKillClock(0.1f);
    }
    EXPECT_EQ(Monster::GetStreakKills(), 9);
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_MULTIKILLER"));
    KillOff(MakeMonster("plain"));
    EXPECT_EQ(Monster::GetStreakKills(), 10);
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_MULTIKILLER"));

    // Two seconds after the streak began a kill starts a new one.
    Monster::AdvanceKillClock(2.0f);
    KillOff(MakeMonster("plain"));
    EXPECT_EQ(Monster::GetStreakKills(), 1);
    EXPECT_FLOAT_EQ(Monster::GetStreakTimer(), 0.0f);
}

TEST_F(MonsterTest, TheAttackEventStrikesOnlyWithATargetAndPushesAStillOne)
{
    Monster* brute = MakeMonster("brute", vec2i(2, 2));
    Monster* victim = MakeMonster("plain", vec2i(3, 2));
    auto* animation = new FakeAnimation();
    std::vector<Ref<IAnimation>>& animations = brute->GetAnimations();
    animations.resize(40);
    // The attacking state shows the "action" animation.
    animations[8] = Ref<IAnimation>(animation);
    brute->SetAnimationIndex(8);
    brute->SetFacing(1);
    brute->SetStateRaw(AI::kStateAttacking);

    // Without a target the event stays pending and nothing is struck.
    animation->SetEvent(String("attack"));
    brute->Update(0.0f);
    EXPECT_EQ(animation->event, String("attack"));
    EXPECT_FLOAT_EQ(victim->GetHealth(), 50.0f);

    // With a living target that stands still: the blow and the push.
    brute->SetAttackTarget(victim);
    brute->SetStateRaw(AI::kStateAttacking);
    animation->SetEvent(String("attack"));
    brute->Strike();
    EXPECT_FLOAT_EQ(victim->GetHealth(), 43.0f);
    EXPECT_EQ(victim->GetPushVelocity(), vec2f(100.0f, -100.0f));
    // A target that is being pushed already is not pushed again.
    brute->Strike();
    EXPECT_EQ(victim->GetPushVelocity(), vec2f(100.0f, -100.0f));

    // "eff" is taken and ignored.
    animation->SetEvent(String("eff"));
    brute->SetStateRaw(AI::kStateAttacking);
    brute->Update(0.0f);
    EXPECT_TRUE(animation->event.empty());
}

TEST_F(MonsterTest, CreepPlantsPredatorPlantsAndHedgehogsAreNoWayForAMonster)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="creeper" properties="creep_plant"/>)"
                                                 R"(<block name="snapper" properties="predator_plant"/>)"
                                                 R"(<block name="spikes" properties="hedgehog"/>)");
    LoadResourcesAndBlocks();
    Monster* brute = MakeMonster("brute");
    for (const char* name : {"creeper", "snapper", "spikes"})
        EXPECT_FALSE(brute->AcceptsBlockType(Block(name).id)) << name;
    EXPECT_TRUE(brute->AcceptsBlockType(Block("rock").id));
}

TEST_F(MonsterTest, ADwarfsObjectInTheWayBecomesTheTarget)
{
    struct Case
    {
        const char* what;
        vec2i at;
        int32_t side;
        int32_t type;
        bool portalSpawned;
        bool taken;
    };
    const Case cases[] = {
        {"a colony object on the next cell", {3, 2}, 1, 0x0401, false, true},
        {"one on the monster's own cell", {2, 2}, 1, 0x0401, false, true},
        {"an object of another clan", {3, 2}, 2, 0x0401, false, false},
        {"one off the path", {2, 1}, 1, 0x0401, false, false},
        {"a device of a monster that leaves devices", {3, 2}, 1, 0x1038, false, false},
        {"a dwarf before a portal monster", {3, 2}, 1, 0x0001, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Monster* brute = MakeMonster("brute", vec2i(2, 2));
        brute->SetAttacksDevices(false);
        if (c.portalSpawned)
            brute->SetPortalBirth(vec2i(9, 2));
        brute->SetPath({vec2i(2, 2), vec2i(3, 2), vec2i(4, 2)}, vec2i(4, 2), AI::kArriveOnGoal, true);
        RecordingCreature* object = Make("plain", c.at);
        object->SetTypeCode(c.type);
        object->SetSide(c.side);
        EnemyManager::Instance()->AddActive(object);
        brute->FindBlockingTarget();
        EXPECT_EQ(brute->GetAttackTarget() == static_cast<IEnemyBase*>(object), c.taken);
        if (c.taken)
        {
            EXPECT_EQ(brute->GetActivity(), Creature::kActivityAttack);
        }
        EnemyManager::Instance()->RemoveActive(object);
    }
}

namespace
{
// A colony building of the dwarfs' clan.
class ColonyBuilding final : public BattleEntity
{
public:
    int32_t GetClan() const override { return 1; }
};
} // namespace

// The attackable buildings are in the registry for their whole life, where the monsters' searches
// take their targets from.
TEST_F(MonsterTest, BuildingsJoinTheRegistryAndAMonsterInTheirWayStrikesThem)
{
    EnemyManager* registry = EnemyManager::Instance();
    // Entities measure their cells as the world does.
    Config::Instance()->blocksize = world.GetCellSize();
    Ref<Item> item(new Item());
    item->properties.ParseText(String("healt=300"));
    Ref<MainWarehouseEntity> warehouse(new MainWarehouseEntity());
    warehouse->SetItem(item.Get());
    warehouse->SetCellXY(3, 2);
    EXPECT_TRUE(registry->IsActive(warehouse.Get()));
    EXPECT_EQ(warehouse->GetSide(), 4) << "its clan outside a networked game";
    EXPECT_EQ(warehouse->GetKind(), 8) << "harmless";
    {
        Ref<ColonyBuilding> building(new ColonyBuilding());
        building->SetCellXY(3, 2);
        ASSERT_TRUE(registry->IsActive(building.Get()));

        // A colony building on the next cell of the monster's path becomes its target.
        Monster* brute = MakeMonster("brute", vec2i(2, 2));
        brute->SetPath({vec2i(2, 2), vec2i(3, 2), vec2i(4, 2)}, vec2i(4, 2), AI::kArriveOnGoal, true);
        brute->FindBlockingTarget();
        EXPECT_EQ(brute->GetAttackTarget(), static_cast<IEnemyBase*>(building.Get()))
            << "the warehouse of another clan is passed over";
        brute->SetStateRaw(AI::kStateAttacking);
        brute->Strike();
        EXPECT_FLOAT_EQ(building->GetHealth(), 50.0f - 7.0f);
        brute->SetAttackTarget(nullptr);
    }
    EXPECT_EQ(registry->GetActive().size(), 2u) << "the destroyed building left the registry";

    // A monster that reaches the warehouse with the warehouse as its target strikes it: the hit
    // turns the idle warehouse to "cut" and counts to the day's damage.
    Monster* brute = MakeMonster("brute", vec2i(2, 2));
    warehouse->SetState(MainWarehouseEntity::kIdle);
    brute->SetAttackTarget(warehouse.Get());
    brute->SetStateRaw(AI::kStateAttacking);
    brute->Strike();
    EXPECT_FLOAT_EQ(warehouse->GetHealth(), 293.0f);
    EXPECT_FLOAT_EQ(warehouse->GetDamageToday(), 7.0f);
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kCut));
    brute->SetAttackTarget(nullptr);
}

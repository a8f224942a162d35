// The orc boss: its parameters and allies limit, the tree's states on a set clock, waking, the
// stuck callback, melee reach, sparks, allies, home cells among several bosses, damage kinds, death
// and its record.
#include "Source/Game/races/LevelBossOrc.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Three creatures share this text. "orc_boss" sets nearly every parameter to a value a test can
// recognise, "orc_bare" leaves them out so that the defaults show, and "runner" is the ally the
// boss summons. The names in "spark_event" and "spawn_event" must match events in kOrcJson. Only
// the state "dance" plays the animation "summoning", so only a dancing boss fires the spawn event.
constexpr const char* kOrcDefinitions = R"(
    <creature name="orc_boss"><params><ai value="LevelBossOrc"/><healt value="100"/><attack value="7"/>
        <radius value="6"/><attack_distance value="2"/><magic_attack_distance value="5"/>
        <magic_attack_chance value="1"/><spark_emmit_item value="spark"/><spark_emmit_count value="3"/>
        <allies_population value="4"/><allies value="runner,runner"/><allies_spawn_cooldown value="15"/>
        <spark_event value="sparks"/><spawn_event value="summon"/><beastiary_name value="orc_entry"/>
        <spine value="orc"/></params>
        <animation_states><state name="idle" loop="true" ani="still"/><state name="move" loop="true" ani="still"/>
        <state name="attack" loop="true" ani="still"/><state name="attack_magic" loop="true" ani="still"/>
        <state name="spawn" loop="true" ani="still"/><state name="sleep" loop="true" ani="still"/>
        <state name="dance" loop="true" ani="summoning"/><state name="die" loop="true" ani="still"/>
        </animation_states></creature>
    <creature name="orc_bare"><params><ai value="LevelBossOrc"/><radius value="0"/></params></creature>
    <creature name="runner"><params><ai value="RecordingCreature"/><healt value="5"/></params></creature>)";

// A colony object on the attackable layer that counts its hits.
class ColonyDummy : public GameObject, public IEnemyBase
{
public:
    // Full health is 100, so a hit of the boss's attack value 7 leaves 93, the number the melee
    // test looks for.
    ColonyDummy() : GameObject(true, false)
    {
        SetLayerMask(0x8 | 0x20);
        SetTypeCode(1);
        SetSide(kClanColony);
        SetEnemyMaxHealth(100.0f);
        SetCurrentHealth(100.0f);
        GetSizeRect().SetSize(30.0f, 40.0f);
    }
    // The whole amount is taken off whatever the kind, and the attacker may be null. Nothing here
    // removes the dummy when its health runs out; it stays until a test deletes it.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override
    {
        (void)attacker, (void)kind;
        SetCurrentHealth(GetHealth() - amount);
        ++hits;
    }
    // The transform and the size rectangle each hold a position, so both are set together. Moving
    // only one would leave the dummy drawn at one place and measured at another.
    void MoveTo(const vec2f& point)
    {
        GetTransform()->SetPosition(point);
        GetSizeRect().SetPosition(point);
    }
    // Counts calls, not damage, so a miss shows as 0 even if the health were changed in some other
    // way.
    int hits = 0;
};

// Targets in the order the sparks struck them. It is a global because the hook that fills it
// captures nothing. The pointers are not owned and are only compared, and SetUp empties the list
// since it outlives a single test.
std::vector<IEnemyBase*> g_struck;

// One still animation; the events the boss listens for.
constexpr const char* kOrcJson = R"({
  "bones": [{"name": "root"}],
  "events": [{"name": "attack"}, {"name": "sparks"}, {"name": "summon"}],
  "animations": [
    {"name": "still", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "summoning", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}],
     "events": [{"time": 0.1, "name": "summon"}]}
  ]
})";

// Each test gets a flat world 40 cells wide, the animation files and the creature definitions.
// Bosses and dwarves are placed with Orc and Dwarf, and time moves only when a test calls Step or
// Run, or advances a boss's scheduler by hand. That makes cool-downs and state changes exact to
// the frame.
class LevelBossOrcTest : public mobtest::MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // Nine open rows lie over one row of ground, so row 9 is the floor and a creature in row 8
        // stands on it. This is why nearly all cells in the tests have y = 8.
        std::vector<std::string> rows(9, std::string(40, '.'));
        rows.push_back(std::string(40, '#'));
        Paint(rows);
        CurrentWorld = &world;
        // The animation list and the skeleton it names are written before the animator is created
        // and before the creatures that refer to "orc" are loaded.
        dir.Write("data/SpineAnimations.xml", R"(<animations><orc path="spine/orc" json="orc.json"/></animations>)");
        dir.Write("spine/orc/orc.json", kOrcJson);
        SpineAnimator::Instance();
        Creatures(kOrcDefinitions);
        EnemyManager::Instance();
        // A fixed seed makes the random draws repeat from run to run. Tests that want several
        // draws seed again themselves.
        Random::Seed(3);
        g_struck.clear();
        // The hook records who was struck, so the spark test can count strikes without looking at
        // any health.
        LevelBossOrc::SetStrikeHook(
            [](const vec2f&, IEnemyBase* target, const String&, LevelBossOrc&) { g_struck.push_back(target); });
    }
    // The order matters: the hook is static and would outlive the test, so it goes first. The
    // objects are deleted while the animator and the enemy manager still exist, and m_objects is
    // cleared at once so that no pointer to the deleted manager is left for the base class.
    void TearDown() override
    {
        LevelBossOrc::SetStrikeHook(nullptr);
        delete GameObjectManager::InstanceIfExists();
        m_objects = nullptr;
        SpineAnimator::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        MobWorldTest::TearDown();
    }
    // Gives null if the definition does not yield a LevelBossOrc. The frame of zero length lets
    // the new boss enter the running world without using up any cool-down.
    LevelBossOrc* Orc(const char* kind = "orc_boss", const vec2i& cell = vec2i(20, 8))
    {
        auto* orc = dynamic_cast<LevelBossOrc*>(Spawn(kind, cell));
        if (orc)
            Step(0.0f);
        return orc;
    }
    // The dummy is placed before the frame runs, so the boss first sees it at its final position.
    // Tests that need it gone delete it themselves.
    ColonyDummy* Dwarf(const vec2f& point)
    {
        auto* dwarf = new ColonyDummy();
        dwarf->MoveTo(point);
        Step(0.0f);
        return dwarf;
    }
    // A cell is 60 units wide, so cell (21, 8) has its centre at (1290, 510).
    static vec2f Centre(int x, int y) { return vec2f(x * 60.0f + 30.0f, y * 60.0f + 30.0f); }
    // Frames of the object manager until the seconds have passed.
    void Run(float seconds, float dt = 0.1f)
    {
        // The time is a sum of floats, which can end slightly below the total, so one frame more
        // than the plain division gives may run. Checks after Run should leave room for that.
        for (float t = 0.0f; t < seconds; t += dt)
            Step(dt);
    }
};

TEST_F(LevelBossOrcTest, ParametersAndDefaults)
{
    LevelBossOrc* orc = Orc();
    ASSERT_NE(orc, nullptr);
    EXPECT_EQ(orc->GetSearchRadius(), 6);
    // The melee reach is held in units: an "attack_distance" of 2 cells times 60 gives 120. The
    // magic distance below stays in cells.
    EXPECT_FLOAT_EQ(orc->GetMeleeReach(), 120.0f);
    EXPECT_FLOAT_EQ(orc->GetMagicDistance(), 5.0f);
    EXPECT_EQ(orc->GetAllies().size(), 2u);
    EXPECT_EQ(orc->GetAlliesLimit(), 4) << "normal difficulty";
    EXPECT_EQ(orc->GetType(), 0x8C3E);
    EXPECT_EQ(orc->GetSpawnCell(), vec2i(20, 8));
    EXPECT_EQ(orc->GetHomeCell(), vec2i(20, 8));
    EXPECT_EQ(orc->GetState(), LevelBossOrc::State::StateAggressive) << "a new boss starts aggressive";

    // A radius written as 0 is treated like a missing one. The other values checked here have no
    // entry in the definition at all.
    LevelBossOrc* bare = Orc("orc_bare", vec2i(5, 8));
    EXPECT_EQ(bare->GetSearchRadius(), 8) << "0 takes the default";
    EXPECT_EQ(bare->GetArrowResist(), 3);
    EXPECT_FLOAT_EQ(bare->GetMagicChance(), 0.1f);
    EXPECT_EQ(bare->GetSparkCount(), 3);
    EXPECT_FLOAT_EQ(bare->GetAlliesCooldown(), 20.0f);
    EXPECT_TRUE(bare->GetAllies().empty());
}

// The limit moves by the factor times the base for each step away from difficulty 2. With 1.5 and
// 10 a step is 15, so difficulty 3 gives 25 and 5 gives 55. It is not held at zero: difficulty 0
// gives 10 - 30 = -20.
TEST_F(LevelBossOrcTest, AlliesLimitByDifficulty)
{
    const struct
    {
        int32_t difficulty;
        int32_t limit;
    } cases[] = {{0, -20}, {1, -5}, {2, 10}, {3, 25}, {5, 55}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelBossOrc::AlliesLimitFor(c.difficulty, 1.5f, 10), c.limit) << c.difficulty;
}

// Each seed gets a fresh boss in its own column, 5, 10, 15 and 20, because the wait is drawn at
// random and one boss would show only one draw.
TEST_F(LevelBossOrcTest, WithoutTargetTheBossTurnsIdleAfterTheCoolDown)
{
    // Over several draws: idle after 7.5 to 12.5 s without a target.
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        Random::Seed(seed);
        LevelBossOrc* orc = Orc("orc_boss", vec2i(static_cast<int>(5 * seed), 8));
        // A cool-down far longer than the test keeps summoning from interrupting the state being
        // timed.
        orc->SetSpawnCooldown(1000.0f);
        float t = 0.0f;
        // The bound of 20 s ends the loop if the boss never turns idle; the state check after it
        // then reports the failure instead of the test hanging.
        while (orc->GetState() == LevelBossOrc::State::StateAggressive && t < 20.0f)
        {
            Step(0.05f);
            t += 0.05f;
        }
        EXPECT_EQ(orc->GetState(), LevelBossOrc::State::StateIdle) << seed;
        EXPECT_GE(t, 7.5f) << seed;
        // The limit is a little above 12.5 because the time is counted in frames of 0.05 s and the
        // change is noticed only after a whole frame.
        EXPECT_LE(t, 12.6f) << seed;
        // All four bosses stay in the same world, so a finished one is put into a state that this
        // test does not measure before the next is spawned.
        orc->SetState(LevelBossOrc::State::StateDance);
    }
}

// Waking turns idle, dancing and sleeping bosses aggressive and leaves an aggressive one as it is.
// A returning boss ignores it.
TEST_F(LevelBossOrcTest, WakingTableAndTheStuckCallback)
{
    LevelBossOrc* orc = Orc();
    using S = LevelBossOrc::State;
    const struct
    {
        S from;
        S to;
    } cases[] = {{S::StateIdle, S::StateAggressive},
                 {S::StateDance, S::StateAggressive},
                 {S::StateSleep, S::StateAggressive},
                 {S::StateAggressive, S::StateAggressive},
                 {S::StateReturn, S::StateReturn}};
    for (const auto& c : cases)
    {
        orc->SetState(c.from);
        orc->WakeUp();
        EXPECT_EQ(orc->GetState(), c.to) << static_cast<int>(c.from);
    }
    // The table ends in StateReturn, so the state is set again before the stuck callback is tried.
    orc->SetState(S::StateAggressive);
    // The first argument decides: 9 leaves the boss aggressive even with 30 as the second, while
    // 10 turns it idle with 0 as the second.
    orc->OnStuck(9.0f, 30.0f);
    EXPECT_EQ(orc->GetState(), S::StateAggressive);
    orc->OnStuck(10.0f, 0.0f);
    EXPECT_EQ(orc->GetState(), S::StateIdle);

    std::vector<std::pair<std::string, std::function<void()>>> actions;
    // The action is a name with a function bound to this boss, so it must be called while the boss
    // is alive. Calling it puts the boss to sleep at once.
    orc->AddDebugActions(actions);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].first, "Sleep");
    actions[0].second();
    EXPECT_EQ(orc->GetState(), S::StateSleep);
}

TEST_F(LevelBossOrcTest, IdleBossLooksEveryFiveSecondsThenAttacks)
{
    LevelBossOrc* orc = Orc();
    orc->SetSpawnCooldown(1000.0f);
    // One cell to the right, 60 units away, which is inside both the search radius and the melee
    // reach of 120.
    ColonyDummy* dwarf = Dwarf(Centre(21, 8));
    // An idle boss changes state only on its five-second check or decision: aggressive with the
    // target found, or asleep (40 %) when the decision comes first.
    int aggressive = 0;
    // Whether the check or the decision comes first depends on the draw, so several seeds are
    // tried and either result is accepted for each one.
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        Random::Seed(seed);
        // A frame in another state stops the idle branches' waits.
        orc->SetState(LevelBossOrc::State::StateDance);
        Step(0.05f);
        orc->SetState(LevelBossOrc::State::StateIdle);
        // Clearing the target makes sure that the one found below comes from this round's check
        // and not from an earlier seed.
        orc->SetTarget(nullptr);
        float t = 0.0f;
        while (orc->GetState() == LevelBossOrc::State::StateIdle && t < 6.0f)
        {
            Step(0.05f);
            t += 0.05f;
        }
        // Both bounds leave a few frames of 0.05 s around the five seconds, since the waits end on
        // frame borders and the time is a sum of floats.
        EXPECT_GE(t, 4.87f) << seed;
        EXPECT_LE(t, 5.2f) << seed;
        if (orc->GetState() == LevelBossOrc::State::StateAggressive)
        {
            ++aggressive;
            EXPECT_EQ(orc->GetTarget(), dwarf);
        }
        else
            EXPECT_EQ(orc->GetState(), LevelBossOrc::State::StateSleep) << seed;
    }
    // If every seed led to sleep, the target comparison above would not have run even once.
    EXPECT_GT(aggressive, 0);

    orc->SetState(LevelBossOrc::State::StateAggressive);
    // With the cool-down at zero the boss may attack in the next frames instead of first waiting
    // it out.
    orc->SetAttackCooldown(0.0f);
    Step(0.05f);
    Step(0.05f);
    // Within reach and the magic chance 1: the attack plays "attack_magic" and the boss stands.
    EXPECT_TRUE(orc->IsPlaying("attack_magic"));
    EXPECT_FLOAT_EQ(orc->GetVelocityX(), 0.0f);
}

// Covers the approach to a target that is seen but out of range, then what is left of the target
// once its object is deleted.
TEST_F(LevelBossOrcTest, FarTargetIsWalkedToAndATargetGoneCountsAsNone)
{
    LevelBossOrc* orc = Orc();
    orc->SetSpawnCooldown(1000.0f);
    // Beyond the magic distance (300 units), within the search radius (360).
    ColonyDummy* dwarf = Dwarf(Centre(14, 8) + vec2f(10.0f, 0.0f));
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(orc->GetTarget(), dwarf);
    EXPECT_FLOAT_EQ(orc->GetFacing(), -1.0f);
    EXPECT_LT(orc->GetVelocityX(), 0.0f);
    // The object is deleted while it is still the boss's target. GetTarget must then give null and
    // not the old address.
    delete dwarf;
    EXPECT_EQ(orc->GetTarget(), nullptr);
    // A hit without a target must not touch one, yet it still starts the cool-down, and while that
    // runs FindEnemy returns nothing.
    orc->MeleeHit();
    EXPECT_GE(orc->GetAttackCooldown(), 2.0f);
    EXPECT_EQ(orc->FindEnemy(), nullptr) << "none during the cool-down";
}

// The reach is inclusive: 120 units still hits and 121 does not.
TEST_F(LevelBossOrcTest, MeleeHitReachesOnlyWithinTheDistance)
{
    LevelBossOrc* orc = Orc();
    const struct
    {
        float dx;
        int hits;
    } cases[] = {{60.0f, 1}, {120.0f, 1}, {121.0f, 0}};
    for (const auto& c : cases)
    {
        // The distance is measured from the boss's actual position rather than from a cell centre,
        // so the border case of 120 is exact.
        ColonyDummy* dwarf = Dwarf(orc->GetTransform()->GetPosition() + vec2f(c.dx, 0.0f));
        orc->SetTarget(dwarf);
        orc->MeleeHit();
        EXPECT_EQ(dwarf->hits, c.hits) << c.dx;
        EXPECT_FLOAT_EQ(dwarf->GetHealth(), c.hits ? 93.0f : 100.0f);
        // The cool-down is drawn from 2 up to but not including 3 seconds, and it starts after a
        // miss as well.
        EXPECT_GE(orc->GetAttackCooldown(), 2.0f);
        EXPECT_LT(orc->GetAttackCooldown(), 3.0f);
        // Each case brings its own dwarf, so hits and health start fresh.
        delete dwarf;
    }
}

// EmitSparks chooses the targets at once, but the strikes come later through the boss's scheduler,
// one for each 100 ms.
TEST_F(LevelBossOrcTest, SparksFallOnAtMostTheCountEveryTenthOfASecond)
{
    LevelBossOrc* orc = Orc();
    std::vector<ColonyDummy*> dwarves;
    // Columns 18 to 22 put five dwarves within two cells of the boss, more than the spark count of
    // 3, so the count and not the number of dwarves sets the limit.
    for (int i = 0; i < 5; ++i)
        dwarves.push_back(Dwarf(Centre(18 + i, 8)));
    Dwarf(Centre(30, 8)); // beyond five cells
    orc->EmitSparks();
    EXPECT_EQ(orc->GetSparkTargetCount(), 3u);
    for (size_t expected = 1; expected <= 3; ++expected)
    {
        // The scheduler is moved by hand, without frames, so nothing else the boss does can add
        // strikes. Advance sets the time and Update then runs what has fallen due.
        orc->GetScheduler().Advance(std::chrono::milliseconds(100));
        orc->GetScheduler().Update([] {});
        EXPECT_EQ(g_struck.size(), expected);
    }
    // Half a second more would fit five further strikes; the number staying at 3 shows that the
    // series has ended.
    orc->GetScheduler().Advance(std::chrono::milliseconds(500));
    orc->GetScheduler().Update([] {});
    EXPECT_EQ(g_struck.size(), 3u);
    // Every strike must have gone to one of the five near dwarves, which rules out the one in
    // column 30.
    for (IEnemyBase* struck : g_struck)
        EXPECT_NE(std::find(dwarves.begin(), dwarves.end(), struck), dwarves.end());
}

// SpawnStep handles one pending ally and returns true, or returns false when none is pending. That
// makes it usable as a loop condition.
TEST_F(LevelBossOrcTest, AlliesComeUpToTheLimitThenTheCoolDownStarts)
{
    LevelBossOrc* orc = Orc();
    // The pending number is set directly to one more than the limit of 4. SpawnStep works through
    // it all the same, so five allies arrive.
    orc->SetPendingSpawns(5);
    int steps = 0;
    while (orc->SpawnStep())
        ++steps;
    EXPECT_EQ(steps, 5) << "the pending count falls even where no creature results";
    EXPECT_EQ(orc->CountAllies(), 5);
    EXPECT_FLOAT_EQ(orc->GetSpawnCooldown(), 15.0f);
    // Allies are children of the boss's transform. They appear from one cell to its left to two
    // cells to its right, and the extra 31 units allow just over half a cell of offset within the
    // cell.
    for (Transform* ally : orc->GetTransform()->GetChildren())
    {
        const float dx = ally->GetPosition().x - orc->GetTransform()->GetPosition().x;
        EXPECT_GE(dx, -60.0f - 31.0f);
        EXPECT_LE(dx, 120.0f + 31.0f);
    }
    // A negative number is stored as 0, so the next SpawnStep has nothing to do.
    orc->SetPendingSpawns(-3);
    EXPECT_EQ(orc->GetPendingSpawns(), 0);
    EXPECT_FALSE(orc->SpawnStep());
}

// All three start with home cell (20, 8). One that finds its cell taken tries the left neighbour
// first and then the right.
TEST_F(LevelBossOrcTest, HomeCellsKeepBossesApartLeftFirst)
{
    LevelBossOrc* first = Orc("orc_boss", vec2i(20, 8));
    LevelBossOrc* second = Orc("orc_boss", vec2i(20, 8));
    LevelBossOrc* third = Orc("orc_boss", vec2i(20, 8));
    // New bosses start aggressive, and an aggressive boss's home cell is left out of the
    // comparison, so they are made idle first.
    for (LevelBossOrc* orc : {first, second, third})
        orc->SetState(LevelBossOrc::State::StateIdle);
    second->ChooseHomeCell();
    EXPECT_EQ(second->GetHomeCell(), vec2i(19, 8));
    // Cell 20 belongs to the first and 19 now to the second, so the third goes to 21.
    third->ChooseHomeCell();
    EXPECT_EQ(third->GetHomeCell(), vec2i(21, 8));
    third->SetState(LevelBossOrc::State::StateAggressive);
    first->ChooseHomeCell();
    EXPECT_EQ(first->GetHomeCell(), vec2i(20, 8)) << "an aggressive boss does not count";
}

// Kind 183 is divided by the arrow resistance, which this definition leaves at its default of 3: 9
// / 3 = 3. The other two kinds cost the full 9.
TEST_F(LevelBossOrcTest, ArrowsAreResistedAndAnyHitMakesItAggressive)
{
    LevelBossOrc* orc = Orc();
    const struct
    {
        int32_t kind;
        float lost;
    } cases[] = {{183, 3.0f}, {0, 9.0f}, {231, 9.0f}};
    for (const auto& c : cases)
    {
        // Put back to sleep before each hit, so the aggressive state afterwards comes from that
        // hit. The null attacker must not prevent the waking.
        orc->SetState(LevelBossOrc::State::StateSleep);
        const float before = orc->GetHealth();
        orc->ApplyDamage(nullptr, 9.0f, c.kind);
        EXPECT_FLOAT_EQ(before - orc->GetHealth(), c.lost) << c.kind;
        EXPECT_EQ(orc->GetState(), LevelBossOrc::State::StateAggressive);
    }
}

// The allies are let go when the boss dies, while the boss itself stays for a while to play its
// death animation.
TEST_F(LevelBossOrcTest, DeathReleasesTheAlliesOnce)
{
    LevelBossOrc* orc = Orc();
    orc->SetPendingSpawns(2);
    while (orc->SpawnStep())
    {
    }
    ASSERT_EQ(orc->CountAllies(), 2);
    orc->ApplyDamage(nullptr, 500.0f, 0);
    // The effects of the death are read after one frame has run.
    Step(0.1f);
    EXPECT_TRUE(orc->IsPlaying("die"));
    EXPECT_EQ(orc->CountAllies(), 0);
    EXPECT_FLOAT_EQ(orc->GetLifeTime(), LevelBossOrc::kDeathLife);
    // The dying boss is still an object in the world but has left the enemy manager, so nobody
    // finds it there as an enemy.
    EXPECT_FALSE(EnemyManager::Instance()->Contains(orc));
}

// The record starts with the spawn cell as two four-byte integers, low byte first. The x of -3 is
// stored as FD FF FF FF, hence 0xFD in byte 0, and the y of 7 begins at byte 4.
TEST_F(LevelBossOrcTest, RecordKeepsTheSpawnCell)
{
    LevelBossOrc* orc = Orc("orc_boss", vec2i(-3, 7));
    orc->SetSpawnCell(vec2i(-3, 7));
    testsupport::MemoryByteStream out;
    orc->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 0xFD);
    EXPECT_EQ(bytes[4], 7);

    LevelBossOrc read;
    testsupport::MemoryByteStream in(bytes);
    ASSERT_TRUE(read.LoadState(in));
    EXPECT_EQ(read.GetSpawnCell(), vec2i(-3, 7));

    // An empty record and one that is a byte short of the two integers must both be refused.
    for (size_t cut : {size_t(0), size_t(7)})
    {
        LevelBossOrc broken;
        testsupport::MemoryByteStream shortened(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        EXPECT_FALSE(broken.LoadState(shortened)) << cut;
    }
}

// The fuzz corpus of the record, written by the game: the version in the first two bytes, then
// the record; the whole one reads, the cut one fails.
TEST_F(LevelBossOrcTest, TheRecordCorpusReads)
{
    const struct
    {
        const char* file;
        bool reads;
    } cases[] = {{"boss", true}, {"cut", false}};
    for (const auto& c : cases)
    {
        // Without the variable the path is taken from the current directory, so the test then has
        // to be started from the source root.
        const char* source = std::getenv("QM_SOURCE_DIR");
        std::ifstream in(std::string(source ? source : ".") + "/fuzz/corpus/orc_boss_record/" + c.file,
                         std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A file that cannot be opened gives an empty vector. Stopping here keeps the version
        // bytes below from being read out of bounds.
        ASSERT_GT(bytes.size(), 2u) << c.file;
        // The version is stored low byte first: bytes 1 and 2 would give 1 + 2 * 256 = 513. The
        // scope must stay alive until LoadState has run, because it sets the version the load goes
        // by.
        FileUtils::LoadVersionScope scope(bytes[0] | (bytes[1] << 8));
        testsupport::MemoryByteStream record(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
        LevelBossOrc boss;
        EXPECT_EQ(boss.LoadState(record), c.reads) << c.file;
        if (c.reads)
        {
            EXPECT_EQ(boss.GetSpawnCell(), vec2i(-3, 7));
        }
    }
}

// The first boss's death opens the portal recipe and drops its scroll; a later one drops none.
TEST_F(LevelBossOrcTest, DeathOpensThePortalRecipeOnce)
{
    std::vector<Recipe>& recipes = world.GetRecipes();
    recipes.clear();
    // A recipe with a similar name that has to stay closed, which shows that the whole name is
    // matched and not just its beginning.
    Recipe other;
    other.name = HashString("portal_gate");
    other.index = 0;
    recipes.push_back(other);
    Recipe portal;
    portal.name = HashString("portal_block");
    // The index is what the drop hook receives, so the expected list further down holds a 1.
    portal.index = 1;
    recipes.push_back(portal);
    // Static, so that the hook can use it without capturing anything. It therefore keeps its
    // contents between runs and is cleared first.
    static std::vector<int32_t> s_dropped;
    s_dropped.clear();
    LevelBossOrc::SetScrollDropHook([](int32_t recipe, const vec2f&) { s_dropped.push_back(recipe); });

    LevelBossOrc* first = Orc("orc_boss", vec2i(10, 8));
    LevelBossOrc* second = Orc("orc_boss", vec2i(30, 8));
    first->ApplyDamage(nullptr, 5000.0f, 0);
    Step(0.1f);
    Step(0.1f);
    EXPECT_TRUE(recipes[1].IsAvailable());
    EXPECT_TRUE(recipes[1].allowed);
    EXPECT_FALSE(recipes[0].IsAvailable());
    EXPECT_EQ(s_dropped, std::vector<int32_t>{1}) << "one scroll, once";

    // The second boss dies in the same way and plays its animation, but the recipe is open by now,
    // so no scroll follows.
    second->ApplyDamage(nullptr, 5000.0f, 0);
    Step(0.1f);
    EXPECT_TRUE(second->IsPlaying("die"));
    EXPECT_EQ(s_dropped.size(), 1u) << "the recipe was open already";
    // TearDown resets only the strike hook, so this one has to be removed here before the next
    // test.
    LevelBossOrc::SetScrollDropHook(nullptr);
    recipes.clear();
}

// The walk animation follows the speed on the ground; sleep and dance hold their own.
TEST_F(LevelBossOrcTest, WalkAnimationFollowsTheSpeedOnGround)
{
    LevelBossOrc* orc = Orc();
    orc->SetSpawnCooldown(1000.0f);
    // The home lies five cells to the right, which gives the idle boss somewhere to walk.
    orc->SetHomeCell(vec2i(25, 8));
    orc->SetState(LevelBossOrc::State::StateIdle);
    // Starting from "idle" makes sure that "move" below is the result of the speed and not left
    // over from before.
    orc->Play("idle");
    Step(0.05f);
    Step(0.05f);
    EXPECT_GT(orc->GetVelocityX(), 0.0f) << "walks home to the right";
    EXPECT_FLOAT_EQ(orc->GetFacing(), 1.0f);
    EXPECT_TRUE(orc->IsPlaying("move"));

    // The boss is walking at this point, so the check shows that falling asleep stops it within
    // one frame.
    orc->SetState(LevelBossOrc::State::StateSleep);
    Step(0.05f);
    EXPECT_TRUE(orc->IsPlaying("sleep"));
    EXPECT_FLOAT_EQ(orc->GetVelocityX(), 0.0f);
    orc->SetState(LevelBossOrc::State::StateDance);
    Step(0.05f);
    EXPECT_TRUE(orc->IsPlaying("dance"));
}

// A dancing boss's animation fires the spawn event once a second: the first summoning brings the
// limit (4) one by one, the next ones nobody.
TEST_F(LevelBossOrcTest, TheSpawnEventSummonsUpToTheLimit)
{
    LevelBossOrc* orc = Orc();
    // The long cool-down does not hold back the animation event. Reaching the limit then replaces
    // it with 15, as the checks below show.
    orc->SetSpawnCooldown(1000.0f);
    orc->SetState(LevelBossOrc::State::StateDance);
    // The event lies 0.1 s into an animation one second long, so 0.9 s contains it once and leaves
    // time for the four allies to arrive.
    Run(0.9f, 0.05f);
    EXPECT_EQ(orc->CountAllies(), 4);
    EXPECT_EQ(orc->GetPendingSpawns(), 0);
    // The limit reached starts the 15 s cool-down, which has run for a few frames since.
    EXPECT_GT(orc->GetSpawnCooldown(), 14.0f);
    EXPECT_LE(orc->GetSpawnCooldown(), 15.0f);
    // This brings the total to about 2.4 s, past the events near 1.1 and 2.1, and neither adds an
    // ally.
    Run(1.5f, 0.05f);
    EXPECT_EQ(orc->CountAllies(), 4);
}
} // namespace

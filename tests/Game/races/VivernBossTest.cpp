// The wyvern boss: made by its kind with its parameters and identity, the camp counts and their
// warnings, the stages by health and by life time, the escorts and the leave thresholds as tables,
// the flight box at walls, attack animations by angle and readiness, nearness with both radii, hits
// from near and far, hovering, turning and a frame of time 0, the bow shot without arrows, its
// record, the network state, and a whole visit from the second camp to its leaving.
#include "Source/Game/races/VivernBoss.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/races/VivernFlyPath.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/races/TempleGuardiansSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
using State = VivernBoss::State;

// Fake wall clock in milliseconds. It sits at namespace level because SetWallClock takes a plain
// function, which could not reach a member of the fixture.
int64_t s_nowMs = 0;
int64_t TestClock() { return s_nowMs; }
// Names passed to showTutorial, in call order. SetUp clears it, and the camp test clears it again
// before each destroyed camp so that it can compare the whole list.
std::vector<std::string> s_tutorials;

class VivernBossTest : public guardiantest::GuardianWorldTest
{
protected:
    // The base world must stand first, since the definitions, the map and the blackboard below are
    // put into it. Random is seeded with a fixed value, so random choices repeat from run to run.
    void SetUp() override
    {
        GuardianWorldTest::SetUp();
        s_nowMs = 1000;
        Behaviour::SetWallClock(&TestClock);
        Random::Seed(5);
        s_tutorials.clear();
        // The services are shared state reached by reference. The copy is taken before
        // showTutorial is replaced, so that TearDown can put the real one back.
        m_savedWaves = MonstersWaves::GetServices();
        MonstersWaves::GetServices().showTutorial = [](const char* name) { s_tutorials.emplace_back(name); };
        EnemyManager::Instance();
        Definitions("");
        // An empty map of 40 by 40 cells with a solid floor in row 39. Tests put their dwarves in
        // row 38, directly on that floor.
        std::vector<std::string> rows(40, std::string(40, '.'));
        rows[39] = std::string(40, '#');
        Paint(rows);
        // Later range checks rest on this cell: bosses appear around column 20, and the flight to
        // the warehouse ends some rows above row 30.
        world.SetHomeCell(CellPos{20, 30});
        world.SetHorizonRow(30);
        // The scene's blackboard, and a view over the whole world (the boss's animations run only
        // while it is in view).
        auto* holder = new GameObject(String("blackboard"), true, false);
        holder->AddComponent(new Blackboard());
        // The map is 40 cells of 40 units, 1600 units a side, so a screen of 4000 at camera offset
        // 0 covers all of it.
        world.SetScreenSize(4000, 4000);
        world.SetCameraOffset(0.0f, 0.0f);
    }
    // Undoes what would outlive the test: the camp count on the blackboard, the replaced services,
    // the search budget and the clock. The count is emptied while the base world still stands;
    // without that, the next test's first camp could be taken for a later one.
    void TearDown() override
    {
        Blackboard::SetValue(HashString(VivernBoss::kCampKillCount), SimpleVariant());
        MonstersWaves::GetServices() = m_savedWaves;
        PathSearchBudget::Reset();
        Behaviour::SetWallClock(nullptr);
        GuardianWorldTest::TearDown();
        EnemyManager::ReleaseInstance();
    }
    // The boss kind with extra params, and its rider and escort kinds.
    void Definitions(const std::string& params)
    {
        // The extra params are spliced in behind the fixed ones, inside the same params element. A
        // later call replaces the kinds of an earlier one, so call it before making the boss that
        // should use them.
        Creatures(R"(<creature name="vivern_boss"><params><ai value="VivernBoss"/><healt value="100"/>
                <height value="80"/><width value="100"/><walk_speed value="120"/><radius value="4"/>
                <attack value="9"/>)" +
                  params + R"(</params><sounds><wing value="wing_beat"/><fall value="rider_fall"/></sounds></creature>
            <creature name="vivern_goblin"><params><ai value="golem"/><healt value="20"/></params></creature>
            <creature name="escort_bat"><params><ai value="golem"/><healt value="5"/></params></creature>)");
    }
    // Gives null when the kind does not produce a VivernBoss; Animate passes the null on, so
    // callers check the result with ASSERT_NE before using it.
    VivernBoss* Boss(const vec2i& cell = vec2i(20, 10))
    {
        return Animate(dynamic_cast<VivernBoss*>(Make(VivernBoss::kKind, cell)));
    }
    // Test animations in the boss's slots.
    VivernBoss* Animate(VivernBoss* boss)
    {
        if (!boss)
            return nullptr;
        // A reference, so the boss's own slots are changed in place. Slots that are not in the
        // list below get no test animation.
        auto& animations = boss->GetAnimations();
        animations.resize(VivernBoss::kAnimationSlots);
        for (int32_t index : {AI::kAnimMove, AI::kAnimStop, VivernBoss::kAnimAction, VivernBoss::kAnimActionUp,
                              VivernBoss::kAnimActionDown, VivernBoss::kAnimStage2, VivernBoss::kAnimFireBreath,
                              VivernBoss::kAnimFireBreathUp, VivernBoss::kAnimFireBreathDown})
        {
            // The boss's Ref holds the animation while anims keeps a bare pointer for sending
            // events. A second animated boss overwrites these pointers, so anims belongs to the
            // boss made last.
            anims[index] = new FakeAnimation();
            animations[static_cast<size_t>(index)] = Ref<IAnimation>(anims[index]);
        }
        return boss;
    }
    // Plays frames of 0.05 s and moves the wall clock by the matching 50 ms before each update, so
    // game time and wall time agree by default. The search budget is reset per frame; otherwise
    // searches of earlier frames would use up what later ones need.
    void Run(VivernBoss& boss, int frames, float dt = 0.05f, int64_t wallMs = 50)
    {
        for (int i = 0; i < frames; ++i)
        {
            s_nowMs += wallMs;
            PathSearchBudget::Reset();
            boss.Update(dt);
        }
    }
    // Counts living creatures of a kind by the hash of its name. Removable ones are skipped, since
    // they may still be in the manager's list after they are done.
    size_t Count(const char* kind) const
    {
        size_t count = 0;
        for (const Creature* c : MonstersManager::Instance()->GetCreatures())
            if (c->GetCreatureName().Hash() == HashString(kind).Hash() && !c->IsRemovable())
                ++count;
        return count;
    }
    // The escort task runs on the boss's task behaviour: its clock moves by the given time.
    static void RunTasks(VivernBoss& boss, int milliseconds)
    {
        // A failed ASSERT in this helper leaves only the helper, not the test that called it.
        auto* tasks = boss.GetComponent<TaskBehaviour>();
        ASSERT_NE(tasks, nullptr);
        // Steps of 10 ms, so a remainder below 10 ms is dropped: 290 ms makes 29 updates of 0.01
        // s.
        for (int i = 0; i < milliseconds / 10; ++i)
            tasks->Update(0.01f);
    }

    // Indexed by animation slot, like the boss's own list; slots without a test animation stay
    // null.
    FakeAnimation* anims[VivernBoss::kAnimationSlots] = {};
    MonstersWaves::Services m_savedWaves;
};
} // namespace

// Makes one boss with the optional params set and one without them, so that both the reading and
// the defaults are checked.
TEST_F(VivernBossTest, TheKindMakesTheBossWithItsParametersIdentityAndBrain)
{
    Definitions(R"(<firebreath_radius value="7"/><firebreath_interval value="3,5"/><kill_dwarfs_procent value="50"/>
        <goblins_ratio value="0.5"/><escort value="escort_bat"/>)");
    VivernBoss* boss = Boss();
    ASSERT_NE(boss, nullptr) << "the kind names the class VivernBoss";
    // Both constants must be the same number: one belongs to the class, the other to the manager
    // that looks the boss up by type.
    EXPECT_EQ(boss->GetTypeCode(), VivernBoss::kTypeVivern);
    EXPECT_EQ(boss->GetTypeCode(), MonstersManager::kTypeWyvernBoss);
    EXPECT_EQ(boss->GetHostility(), IEnemyBase::kHostile);
    EXPECT_EQ(boss->GetVivernState(), State::VivernGotoWarehouse);
    EXPECT_EQ(boss->GetMachine()->GetCount(), VivernBoss::kStateCount);
    EXPECT_EQ(boss->GetMachine()->GetStateName(7), "VivernPatrol");
    EXPECT_EQ(boss->GetFireBreathRadius(), 7);
    EXPECT_FLOAT_EQ(boss->GetFireBreathInterval().x, 3.0f);
    EXPECT_FLOAT_EQ(boss->GetFireBreathInterval().y, 5.0f);
    EXPECT_EQ(boss->GetFireBreathAmmo(), nullptr);
    EXPECT_EQ(boss->GetKillPercentage(), 50);
    EXPECT_FLOAT_EQ(boss->GetGoblinsRatio(), 0.5f);
    EXPECT_EQ(boss->GetParam("escort"), "escort_bat");
    EXPECT_EQ(boss->GetSoundName("wing"), "wing_beat");
    // The box stays 150 by 150 although the kind gives a width of 100 and a height of 80, so those
    // params do not shape it.
    EXPECT_EQ(boss->GetFlightBox().GetSize(), vec2f(150.0f, 150.0f));
    EXPECT_EQ(boss->GetBounds().GetSize(), vec2f(150.0f, 150.0f));
    EXPECT_EQ(boss->GetFlightFacing(), -1);

    // The same kind without the extras. The fire breath radius then comes out as 4, the same
    // number as the plain radius, and the interval as 10 to 20.
    Definitions("");
    VivernBoss* plain = Boss();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetKillPercentage(), 30) << "the default share";
    EXPECT_FLOAT_EQ(plain->GetGoblinsRatio(), 1.0f);
    EXPECT_EQ(plain->GetFireBreathRadius(), 4);
    EXPECT_FLOAT_EQ(plain->GetFireBreathInterval().x, 10.0f);
    EXPECT_FLOAT_EQ(plain->GetFireBreathInterval().y, 20.0f);
}

// The count lives on the blackboard, so each call continues from the one before and the rows must
// stay in this order.
TEST_F(VivernBossTest, TheCampCountsBringTheirWarningsAndTheBossFromTheSecondCampOn)
{
    // A destroyed camp has an effect only while the boss kind is enabled; the last part of the
    // test turns it off again to show this.
    MonstersManager::Instance()->SetCreatureEnabled(HashString(VivernBoss::kKind), true);
    // The bosses add up, as none leaves during the test. Camp 1 only warns, camps 2, 3 and 4 bring
    // one boss each, which gives totals of 0, 1, 2 and 3.
    struct Row
    {
        const char* warning;
        size_t bosses;
    } rows[] = {{"second_goblin_warning", 0},
                {"third_goblin_warning", 1},
                {"next_goblin_warning", 2},
                {"next_goblin_warning", 3}};
    for (const Row& row : rows)
    {
        s_tutorials.clear();
        VivernBoss::OnGoblinsCampDestroyed();
        EXPECT_EQ(s_tutorials, std::vector<std::string>{row.warning});
        EXPECT_EQ(Count(VivernBoss::kKind), row.bosses) << row.warning;
    }
    EXPECT_EQ(Blackboard::GetValue(HashString(VivernBoss::kCampKillCount)).AsInt(0), 4);
    for (const Creature* c : MonstersManager::Instance()->GetCreatures())
    {
        // Bosses enter in row 2, at most 7 columns from home column 20, so between columns 13 and
        // 27.
        EXPECT_LE(std::abs(c->GetCell().x - 20), 7) << "near the home column";
        EXPECT_EQ(c->GetCell().y, 2);
    }

    // A disabled boss kind: no warning, no boss, no count.
    MonstersManager::Instance()->SetCreatureEnabled(HashString(VivernBoss::kKind), false);
    s_tutorials.clear();
    VivernBoss::OnGoblinsCampDestroyed();
    EXPECT_TRUE(s_tutorials.empty());
    EXPECT_EQ(Blackboard::GetValue(HashString(VivernBoss::kCampKillCount)).AsInt(0), 4);
}

// Runs the same ending twice, once through health 0 and once through a used-up life time; both
// must take the same path from the throw-off to the leaving.
TEST_F(VivernBossTest, HealthOrLifeTimeUsedUpThrowsTheRiderOffAndTheBossLeaves)
{
    Definitions(R"(<escort value="escort_bat"/><skin_stage_2 value="bare"/><resources value="stone-1"/>)");
    for (const bool byLifeTime : {false, true})
    {
        SCOPED_TRACE(byLifeTime ? "life time" : "health");
        VivernBoss* boss = Boss();
        ASSERT_NE(boss, nullptr);
        Dwarf(vec2i(2, 38));
        // Taken anew in each pass, because the rider thrown off in the first pass still counts in
        // the second.
        const size_t riders = Count(VivernBoss::kRiderKind);
        // A life time of 0.01 s is shorter than one frame of 0.05 s, so it runs out in the first
        // update.
        if (byLifeTime)
            boss->SetLifeTime(0.01f);
        else
            boss->SetHealth(0.0f);
        Run(*boss, 2);
        ASSERT_EQ(boss->GetVivernState(), State::VivernThrowOff);
        EXPECT_EQ(boss->GetAnimationIndex(), VivernBoss::kAnimStage2);
        EXPECT_EQ(boss->GetStage(), 0) << "until the skin changes";
        // The animation event drives the change, not the end of a timer. Until it arrives the boss
        // stays in stage 0 and in the throw-off state; the next frame then changes skin, stage,
        // hostility and state together.
        anims[VivernBoss::kAnimStage2]->SetEvent(String("change_skin"));
        Run(*boss, 1);
        EXPECT_EQ(boss->GetStage(), 1);
        EXPECT_EQ(boss->GetVivernState(), State::VivernGoAway);
        EXPECT_EQ(Count(VivernBoss::kRiderKind), riders + 1) << "the rider falls off";
        EXPECT_EQ(boss->GetHostility(), IEnemyBase::kHarmless);
        EXPECT_FALSE(EnemyManager::Instance()->IsActive(boss));
        EXPECT_TRUE(boss->IsLeaving());
        EXPECT_EQ(boss->GetSkin(), String("bare"));
        EXPECT_EQ(boss->FindEnemy(), nullptr) << "a leaving boss hunts no more";
        // Once gone the boss never throws a rider again.
        Run(*boss, 5);
        EXPECT_EQ(Count(VivernBoss::kRiderKind), riders + 1);
        EXPECT_EQ(boss->GetVivernState(), State::VivernGoAway);
    }
}

// The wanted number is dwarves times ratio, rounded down: 7 x 0.5 = 3.5 gives 3. With 5 x 0.1 =
// 0.5 it is 0, yet one escort still comes. A ratio of 0 counts like 1, so 4 dwarves bring 4.
TEST_F(VivernBossTest, EscortsComeByDwarvesAndRatioAtLeastOneAndThreeHundredMillisecondsApart)
{
    struct Row
    {
        int32_t dwarves;
        const char* ratio;
        int32_t count;
        size_t released;
    } rows[] = {{7, "0.5", 3, 3}, {5, "0.1", 0, 1}, {4, "0", 4, 4}, {3, "2", 6, 6}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.ratio);
        Definitions(std::string(R"(<escort value="escort_bat"/><goblins_ratio value=")") + row.ratio + R"("/>)");
        // Dwarves of the row before must not be counted for this one, so both the test's list and
        // the manager are emptied before new ones are made.
        dwarves.clear();
        AIManager::ReleaseInstance();
        for (int32_t i = 0; i < row.dwarves; ++i)
            Dwarf(vec2i(1 + i, 38));
        VivernBoss* boss = Boss();
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(VivernBoss::EscortCountFor(row.dwarves, boss->GetGoblinsRatio()), row.count);
        boss->ThrowOffGoblin();
        // 290 ms is just short of the first release and 20 ms more passes it. The 2400 ms after
        // that bring the total to 2710 ms, room for nine releases, while the largest row needs
        // six.
        RunTasks(*boss, 290);
        EXPECT_EQ(Count("escort_bat"), 0u) << "the first after 300 ms";
        RunTasks(*boss, 20);
        EXPECT_EQ(Count("escort_bat"), 1u);
        RunTasks(*boss, 300 * 8);
        EXPECT_EQ(Count("escort_bat"), row.released);
    }

    // Without an escort kind the task still counts down and ends.
    Definitions("");
    VivernBoss* lone = Boss();
    ASSERT_NE(lone, nullptr);
    lone->ThrowOffGoblin();
    // 3000 ms covers ten turns of 300 ms. The task must end by its own count here, as no escort
    // ever appears; otherwise it would stay pending.
    RunTasks(*lone, 3000);
    EXPECT_LE(lone->GetEscortsLeft(), 0);
    EXPECT_EQ(lone->GetComponent<TaskBehaviour>()->GetScheduler().PendingCount(), 0u);
}

TEST_F(VivernBossTest, TheBossLeavesOnceItsShareOfTheDwarvesAtArrivalHaveDied)
{
    // The share is rounded down but never below one: 30% of 10 is 3, 50% of 7 is 3.5 and gives 3,
    // while 30% of 2 is 0.6 and still gives 1.
    struct Row
    {
        int32_t percentage;
        int32_t dwarves;
        int32_t threshold;
    } rows[] = {{30, 10, 3}, {30, 2, 1}, {50, 7, 3}, {100, 3, 3}, {1, 1, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(VivernBoss::LeaveThreshold(row.percentage, row.dwarves), row.threshold)
            << row.percentage << "% of " << row.dwarves;

    for (int i = 0; i < 10; ++i)
        Dwarf(vec2i(1 + i, 38));
    VivernBoss* boss = Boss();
    ASSERT_NE(boss, nullptr);
    // Start takes the number of dwarves at arrival, so it has to run after they are made and
    // before the first one dies.
    boss->Start();
    EXPECT_EQ(boss->GetDwarvesAtArrival(), 10);
    for (int died = 1; died <= 3; ++died)
    {
        dwarves[static_cast<size_t>(died)]->Die();
        Run(*boss, 1);
        // Compares two truth values: the boss must be leaving after the third death and must not
        // be leaving after the first or second. With 10 dwarves and the default 30% the threshold
        // is 3.
        EXPECT_EQ(boss->GetVivernState() == State::VivernGoAway, died == 3) << died << " died";
    }
}

// Cell 10 has its centre at 10 x 40 + 20 = 420, so the box runs from 345 to 495 and touches cells
// 8 to 12 on both axes. A rock in 12 or 8 blocks the flight; one in 13 or 7 does not.
TEST_F(VivernBossTest, TheFlightBoxKeepsClearOfWallsAndCollidingBlocks)
{
    VivernBoss* boss = Boss();
    ASSERT_NE(boss, nullptr);
    // 150 units around the cell's centre: two cells of 40 units to every side.
    struct Case
    {
        vec2i rock;
        bool flies;
    } cases[] = {{vec2i(-1, -1), true}, {vec2i(12, 10), false}, {vec2i(13, 10), true},
                 {vec2i(10, 8), false}, {vec2i(10, 7), true},   {vec2i(8, 12), false}};
    for (const Case& c : cases)
    {
        std::vector<std::string> rows(40, std::string(40, '.'));
        // The first case has negative coordinates and stands for a map without a rock.
        if (c.rock.x >= 0)
            rows[static_cast<size_t>(c.rock.y)][static_cast<size_t>(c.rock.x)] = '#';
        Paint(rows);
        EXPECT_EQ(boss->CanFlyAt(vec2i(10, 10)), c.flies) << c.rock.x << ", " << c.rock.y;
    }
    // The search asks the box for every step and always lets the boss enter a cell.
    std::vector<std::string> rows(40, std::string(40, '.'));
    // The rock two columns to the right blocks standing at (10, 10). From (5, 10) the box reaches
    // only to column 7, so the move up is free.
    rows[10][12] = '#';
    Paint(rows);
    AI::SearchNode node;
    EXPECT_FALSE(boss->CanStandAt(10, 10, vec2i(9, 10)));
    EXPECT_FALSE(boss->CanMoveBetween(vec2i(10, 10), node));
    EXPECT_FALSE(boss->CanMoveDiagonalUp(vec2i(10, 10), node));
    EXPECT_TRUE(boss->CanMoveUp(vec2i(5, 10), node));
    // Even the rock's own cell may be entered: this question does not look at the box, which the
    // move checks do instead.
    EXPECT_TRUE(boss->CanEnterCell(12, 10, false, false));

    // Diagonal steps cost 20 more.
    Ref<VivernFlyPath> search(new VivernFlyPath(boss, new PathContainer()));
    Ref<PathPoint> from(new PathPoint(5, 5, nullptr));
    Ref<PathPoint> side(new PathPoint(6, 5, nullptr));
    Ref<PathPoint> corner(new PathPoint(6, 6, nullptr));
    // Compares two costs from the same start, so the test does not depend on what a straight step
    // costs.
    EXPECT_EQ(search->CanPassCell(from.Get(), corner.Get()), search->CanPassCell(from.Get(), side.Get()) + 20);
}

// Rows grow downwards, so a larger y lies below the boss. The last two cases enclose the limit: 5
// across and 4 down is about 39 degrees and counts as level, 4 across and 5 down is about 51
// degrees and counts as below.
TEST_F(VivernBossTest, TheAttackAnimationFollowsTheAngleToTheTargetAndTheFireBreath)
{
    VivernBoss* boss = Boss(vec2i(20, 10));
    ASSERT_NE(boss, nullptr);
    struct Case
    {
        const char* what;
        vec2i target;
        bool ready;
        int32_t animation;
    } cases[] = {
        {"straight below", vec2i(20, 16), false, VivernBoss::kAnimActionDown},
        {"straight below, breath ready", vec2i(20, 16), true, VivernBoss::kAnimFireBreathDown},
        {"straight above", vec2i(20, 5), false, VivernBoss::kAnimActionUp},
        {"straight above, breath ready", vec2i(20, 5), true, VivernBoss::kAnimFireBreathUp},
        {"level", vec2i(26, 10), false, VivernBoss::kAnimAction},
        {"level, breath ready", vec2i(14, 10), true, VivernBoss::kAnimFireBreath},
        {"below at 40 degrees", vec2i(25, 14), false, VivernBoss::kAnimAction},
        {"below at 50 degrees", vec2i(24, 15), false, VivernBoss::kAnimActionDown},
    };
    Worker* dwarf = Dwarf(vec2i(0, 38));
    for (const Case& c : cases)
    {
        // One dwarf is moved from case to case. Its cells lie 5 or more away from the boss, beyond
        // the radius of 4, so the choice depends on angle and readiness and not on nearness.
        dwarf->SetCell(c.target.x, c.target.y);
        boss->SetAttackTarget(dwarf);
        boss->SetFireBreathReady(c.ready);
        EXPECT_EQ(boss->ChooseAttackAnimation(), c.animation) << c.what;
    }
    boss->SetAttackTarget(nullptr);
    boss->SetFireBreathReady(false);
    EXPECT_EQ(boss->ChooseAttackAnimation(), VivernBoss::kAnimAction) << "no target";
    boss->SetFireBreathReady(true);
    EXPECT_EQ(boss->ChooseAttackAnimation(), VivernBoss::kAnimFireBreath) << "no target, breath ready";
}

// The radius itself still counts as near: at 6 cells only the breath's radius of 7 reaches, and at
// exactly 4 cells the plain radius of 4 is enough.
TEST_F(VivernBossTest, NearnessUsesTheFireBreathRadiusOnlyWhileTheBreathIsReady)
{
    Definitions(R"(<firebreath_radius value="7"/>)");
    VivernBoss* boss = Boss(vec2i(20, 10));
    ASSERT_NE(boss, nullptr);
    EXPECT_FALSE(boss->IsEnemyNear()) << "no target";
    Worker* dwarf = Dwarf(vec2i(26, 10));
    boss->SetAttackTarget(dwarf);
    boss->SetFireBreathReady(true);
    EXPECT_TRUE(boss->IsEnemyNear()) << "6 cells, breath ready";
    boss->SetFireBreathReady(false);
    EXPECT_FALSE(boss->IsEnemyNear()) << "6 cells, radius 4";
    dwarf->SetCell(24, 10);
    EXPECT_TRUE(boss->IsEnemyNear()) << "4 cells";
}

// The present target is 3 cells away, one attacker 5 and the other 1. Damage counts from each of
// them, but only the closer one may change the boss's plans.
TEST_F(VivernBossTest, OnlyACloserAttackerDrawsTheBossAndPausesItsSearch)
{
    VivernBoss* boss = Boss(vec2i(20, 10));
    ASSERT_NE(boss, nullptr);
    Worker* victim = Dwarf(vec2i(23, 10));
    Worker* far = Dwarf(vec2i(25, 10));
    Worker* near = Dwarf(vec2i(21, 10));
    boss->SetAttackTarget(victim);
    // Both pauses start at 0, so that a pause set by a hit shows up and a left-over retarget pause
    // cannot hide a change of target.
    boss->SetSearchPause(0.0f);
    boss->SetRetargetPause(0.0f);
    const float full = boss->GetHealth();
    boss->ApplyDamage(far, 1.0f, 0);
    EXPECT_LT(boss->GetHealth(), full) << "the damage counts";
    EXPECT_EQ(boss->GetAttackTarget(), static_cast<IEnemyBase*>(victim));
    EXPECT_FLOAT_EQ(boss->GetSearchPause(), 0.0f) << "not even the search pauses";
    boss->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(boss->GetSearchPause(), 0.0f);

    // The two pauses work apart: a hit from nearby pauses the search even while the retarget pause
    // still keeps the old target.
    boss->SetRetargetPause(5.0f);
    boss->ApplyDamage(near, 1.0f, 0);
    EXPECT_EQ(boss->GetAttackTarget(), static_cast<IEnemyBase*>(victim)) << "the retarget pause holds it";
    EXPECT_FLOAT_EQ(boss->GetSearchPause(), VivernBoss::kSearchPause);
    boss->SetRetargetPause(0.0f);
    boss->ApplyDamage(near, 1.0f, 0);
    EXPECT_EQ(boss->GetAttackTarget(), static_cast<IEnemyBase*>(near));
}

TEST_F(VivernBossTest, TheBossHoversAtItsGoalTurnsAfterTenUnitsAndAFrameOfTimeZeroMovesNothing)
{
    VivernBoss* boss = Boss(vec2i(20, 10));
    ASSERT_NE(boss, nullptr);
    boss->SetVivernState(State::VivernPatrol);
    // The goal 3 units away: the boss hovers instead of circling about the point.
    const float size = boss->CellSize();
    // Cell (20, 10) has its centre at (820, 420) with cells of 40 units.
    const vec2f centre(20.0f * size + size / 2.0f, 10.0f * size + size / 2.0f);
    boss->SetPath({vec2i(20, 10)}, vec2i(20, 10), PathContainer::kOnGoal, true);
    boss->SetPathIndex(0);
    // 3 units beside the centre of the path's only cell, close enough to stop; the wanted velocity
    // of 50 must be cleared rather than carry the boss past the point.
    boss->SetExactPosition(vec2f(centre.x + 3.0f, centre.y));
    boss->SetWantedVelocity(vec2f(50.0f, 0.0f));
    boss->Fly(0.05f);
    EXPECT_EQ(boss->GetWantedVelocity(), vec2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(boss->GetTurnDistance(), VivernBoss::kTurnDistance);

    // Facing right, flying left: it turns once 10 units lie behind it.
    boss->SetPath({vec2i(20, 10), vec2i(30, 10)}, vec2i(30, 10), PathContainer::kOnGoal, true);
    boss->SetPathIndex(1);
    boss->SetFlightFacing(1);
    boss->SetFlightVelocity(vec2f(100.0f, 0.0f));
    boss->Fly(0.05f);
    EXPECT_FLOAT_EQ(boss->GetTurnDistance(), VivernBoss::kTurnDistance) << "flying the way it faces";
    boss->SetPath({vec2i(20, 10), vec2i(10, 10)}, vec2i(10, 10), PathContainer::kOnGoal, true);
    boss->SetPathIndex(1);
    // At 100 units a second a frame of 0.05 s covers 5 units. The first frame leaves 5 of the 10
    // units, the second uses them up and turns the boss, after which the distance is set to
    // kTurnedDistance.
    boss->SetFlightVelocity(vec2f(-100.0f, 0.0f));
    boss->Fly(0.05f);
    EXPECT_EQ(boss->GetFlightFacing(), 1) << "5 units flown against the facing";
    boss->Fly(0.05f);
    EXPECT_EQ(boss->GetFlightFacing(), -1);
    EXPECT_FLOAT_EQ(boss->GetTurnDistance(), VivernBoss::kTurnedDistance);
    EXPECT_EQ(boss->GetFacing(), -1) << "the mirror flag follows";

    // A frame of time 0: no move; the wanted velocity stays unless the next point is the goal.
    boss->SetVivernState(State::VivernPatrol);
    boss->SetFlightVelocity(vec2f(-100.0f, 0.0f));
    boss->SetWantedVelocity(vec2f(-80.0f, 0.0f));
    // Three points, so that index 1 is a point on the way and index 2 is the goal. The goal lies
    // about 10 cells off, so the stop at index 2 comes from its being the goal and not from
    // closeness.
    boss->SetPath({vec2i(20, 10), vec2i(15, 10), vec2i(10, 10)}, vec2i(10, 10), PathContainer::kOnGoal, true);
    boss->SetPathIndex(1);
    const vec2f still = boss->GetExactPosition();
    boss->Fly(0.0f);
    EXPECT_EQ(boss->GetExactPosition(), still);
    EXPECT_EQ(boss->GetWantedVelocity(), vec2f(-80.0f, 0.0f));
    boss->SetPathIndex(2);
    boss->Fly(0.0f);
    EXPECT_EQ(boss->GetWantedVelocity(), vec2f(0.0f, 0.0f)) << "the next point is the goal";
    EXPECT_EQ(boss->GetExactPosition(), still);
}

// Dropping the target must not depend on a missile being made; a boss that kept its target without
// arrows would stay in the attack.
TEST_F(VivernBossTest, WithoutArrowsTheAttackEventStillDropsTheTarget)
{
    VivernBoss* boss = Boss(vec2i(20, 10));
    ASSERT_NE(boss, nullptr);
    Worker* dwarf = Dwarf(vec2i(22, 10));
    // The list of launches is shared by all weapons, so it is emptied to make the later check
    // speak only of this boss.
    MissileWeapon::Launches().clear();
    boss->SetVivernState(State::VivernAttack);
    boss->SetAttackTarget(dwarf);
    // One frame lets the attack state choose its animation; the event must go to that slot,
    // whichever it is.
    Run(*boss, 1);
    ASSERT_GE(boss->GetAnimationIndex(), 0);
    anims[boss->GetAnimationIndex()]->SetEvent(String("attack"));
    // Set again right before the frame with the event, so that the null target afterwards comes
    // from that frame.
    boss->SetAttackTarget(dwarf);
    Run(*boss, 1);
    EXPECT_EQ(boss->GetAttackTarget(), nullptr);
    EXPECT_TRUE(MissileWeapon::Launches().empty()) << "no \"bow_arrow\": no missile";
    EXPECT_EQ(boss->GetVivernState() == State::VivernAttack, false) << "a new approach follows";
}

TEST_F(VivernBossTest, TheRecordKeepsTheDwarvesAtArrivalAndAPeersStateIsTakenOver)
{
    for (int i = 0; i < 4; ++i)
        Dwarf(vec2i(1 + i, 38));
    VivernBoss* boss = Boss();
    ASSERT_NE(boss, nullptr);
    // 9 differs from the 4 living dwarves on purpose: if Start counted again after loading, the
    // result would be 4.
    boss->SetDwarvesAtArrival(9);
    MemoryByteStream out;
    const FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    boss->SaveState(out);
    VivernBoss* loaded = Boss();
    ASSERT_NE(loaded, nullptr);
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(loaded->LoadState(in));
    // Loading must read exactly as many bytes as saving wrote; otherwise whatever follows the boss
    // in a save would be read from the wrong place.
    EXPECT_EQ(in.Position(), out.Bytes().size());
    loaded->Start();
    EXPECT_EQ(loaded->GetDwarvesAtArrival(), 9) << "a loaded boss keeps its count";
    VivernBoss* fresh = Boss();
    ASSERT_NE(fresh, nullptr);
    fresh->Start();
    EXPECT_EQ(fresh->GetDwarvesAtArrival(), 4) << "a new boss counts";
    MemoryByteStream again;
    // Saving the loaded boss after its Start must give the same bytes, so neither loading nor
    // starting changes the record.
    loaded->SaveState(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    // Only the first three bytes: loading must report failure when the record ends too early.
    MemoryByteStream shortened(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + 3));
    EXPECT_FALSE(Boss()->LoadState(shortened));

    const uint32_t sync = HashNoCaseSdbm("NET_PARAM_SYNC_STATE");
    // A peer's state arrives as a bare number: 3 is taken over as VivernFollowEnemy, while 8 lies
    // outside the states and leaves the present one unchanged.
    boss->OnNetParamChanged(sync, 3);
    EXPECT_EQ(boss->GetVivernState(), State::VivernFollowEnemy);
    boss->OnNetParamChanged(sync, 8);
    EXPECT_EQ(boss->GetVivernState(), State::VivernFollowEnemy) << "8 is no state";
}

// Plays the parts tested singly above in one run: arrival by camp count, flight, patrol, pause,
// throw-off, escorts and leaving.
TEST_F(VivernBossTest, TheSecondDestroyedCampBringsTheBossForItsWholeVisit)
{
    Definitions(R"(<escort value="escort_bat"/><goblins_ratio value="0.5"/>)");
    MonstersManager::Instance()->SetCreatureEnabled(HashString(VivernBoss::kKind), true);
    for (int i = 0; i < 4; ++i)
        Dwarf(vec2i(2 + i, 38));
    VivernBoss::OnGoblinsCampDestroyed();
    ASSERT_EQ(Count(VivernBoss::kKind), 0u) << "the first camp only warns";
    VivernBoss::OnGoblinsCampDestroyed();
    ASSERT_EQ(Count(VivernBoss::kKind), 1u);
    VivernBoss* boss = nullptr;
    for (Creature* c : MonstersManager::Instance()->GetCreatures())
        if (auto* made = dynamic_cast<VivernBoss*>(c))
            boss = made;
    // This boss was made by the camp event and not by the Boss helper, so it has no test
    // animations yet.
    ASSERT_NE(Animate(boss), nullptr);
    boss->Start();
    EXPECT_EQ(boss->GetDwarvesAtArrival(), 4);

    // To the warehouse (3 to 8 rows above the home), then the patrol, the pause and back.
    std::vector<State> seen;
    // The callback records each change of state in order, which shows the short pause between
    // patrol and return even if the loops below do not stop at it.
    boss->GetMachine()->SetCallback(IStateMachine::kChangeCallback,
                                    [&seen](int32_t state) { seen.push_back(static_cast<State>(state)); });
    int frames = 0;
    int flying = 0;
    // The limit of 2000 frames, 100 s of game time, only keeps a boss that never arrives from
    // hanging the test.
    while (boss->GetVivernState() == State::VivernGotoWarehouse && frames < 2000)
    {
        Run(*boss, 1);
        ++frames;
        flying += boss->GetState() == AI::kStateWalking ? 1 : 0;
    }
    EXPECT_GT(flying * 2, frames) << "one flight along one path, not a new search every frame";
    ASSERT_EQ(boss->GetVivernState(), State::VivernPatrol) << "after " << frames << " frames";
    EXPECT_LT(frames * 50, 58500) << "it arrived before its flight leg ran out";
    const vec2i there = boss->AI::GetCell();
    EXPECT_LE(std::abs(there.x - 20), 8);
    // Rows 21 to 28: the goal lies in rows 22 to 27 and one row of play is allowed on each side.
    // The column check allows one more than the 7 in the same way.
    EXPECT_GE(there.y, 30 - 9);
    EXPECT_LE(there.y, 30 - 2);
    // Up to 2400 frames, 120 s, for a patrol leg and the pause; the loop ends as soon as the boss
    // sets out for the warehouse again.
    for (int i = 0; i < 2400 && boss->GetVivernState() != State::VivernGotoWarehouse; ++i)
        Run(*boss, 1);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[1], State::VivernIdle) << "a patrol leg ends in the pause";
    EXPECT_EQ(boss->GetVivernState(), State::VivernGotoWarehouse) << "about 3 s later";

    // Its health used up: the rider falls off, the escorts come and the boss flies off the top.
    boss->SetHealth(0.0f);
    Run(*boss, 2);
    ASSERT_EQ(boss->GetVivernState(), State::VivernThrowOff);
    anims[VivernBoss::kAnimStage2]->SetEvent(String("change_skin"));
    Run(*boss, 1);
    EXPECT_EQ(boss->GetVivernState(), State::VivernGoAway);
    // The escort clock is moved by hand: releases at 300 and 600 ms give both escorts well within
    // 1000 ms.
    RunTasks(*boss, 1000);
    EXPECT_EQ(Count("escort_bat"), 2u) << "4 dwarves x 0.5";
    for (int i = 0; i < 3000 && !boss->IsRemovable(); ++i)
        Run(*boss, 1);
    EXPECT_TRUE(boss->IsRemovable()) << "gone after its last flight leg";
    EXPECT_LE(boss->AI::GetCell().y, 2) << "at the top of the world";
}

// Checks the drawing through the calls recorded by the engine: nothing without a target, then
// exactly one line from the boss to the dwarf.
TEST_F(VivernBossTest, ItsDebugDrawingLinksTheBossToItsTarget)
{
    VivernBoss* boss = Boss(vec2i(20, 10));
    ASSERT_NE(boss, nullptr);
    engine.calls.clear();
    boss->DrawDebug();
    EXPECT_TRUE(engine.Calls("DrawLine").empty()) << "no target, no line";
    Worker* dwarf = Dwarf(vec2i(26, 10));
    boss->SetAttackTarget(dwarf);
    boss->DrawDebug();
    const std::vector<std::string> lines = engine.Calls("DrawLine");
    ASSERT_EQ(lines.size(), 1u);
    const vec2f from = WorldToScreenPoint(boss->GetPosition());
    const vec2f to = WorldToScreenPoint(dwarf->GetPosition());
    char expected[128];
    // The text must match the recorded call to the letter, so the order of the ends matters too:
    // boss first, target second.
    std::snprintf(expected, sizeof expected, "DrawLine %g %g %g %g", double(from.x), double(from.y), double(to.x),
                  double(to.y));
    EXPECT_EQ(lines[0], expected);
}

TEST_F(VivernBossTest, EachArrowFliesWithANetworkIdentityOfItsOwn)
{
    // Unlike the other tests, this one defines "bow_arrow", so the bow has something to shoot.
    Resources(R"(<resource name="stone"/><resource name="bow_arrow"/>)");
    LoadResourcesAndBlocks();
    // The legend holds block indices, so "rock" is looked up again once the blocks are loaded
    // anew, and the map is painted only after that.
    legendFront['#'] = Index("rock");
    std::vector<std::string> rows(40, std::string(40, '.'));
    rows[39] = std::string(40, '#');
    Paint(rows);
    VivernBoss* boss = Boss(vec2i(20, 10));
    ASSERT_NE(boss, nullptr);
    Worker* dwarf = Dwarf(vec2i(24, 10));
    // The list of missiles in flight is shared, so the new arrows are found behind the ones
    // already there, at before and before + 1.
    const size_t before = MissileWeapon::InFlight().size();
    for (int shot = 0; shot < 2; ++shot)
    {
        // The target is set before each shot, so the second shot does not depend on what the first
        // did to it.
        boss->SetAttackTarget(dwarf);
        boss->ShootBow();
    }
    const std::vector<MissileWeapon*>& flying = MissileWeapon::InFlight();
    ASSERT_EQ(flying.size(), before + 2);
    const MissileWeapon* first = flying[before];
    const MissileWeapon* second = flying[before + 1];
    EXPECT_EQ(first->GetShooter(), boss);
    // Both identifiers must be non-zero and differ from each other; with a shared one, two arrows
    // in the air could not be told apart by it.
    EXPECT_NE(first->GetIdentifier(), 0u);
    EXPECT_NE(second->GetIdentifier(), 0u);
    EXPECT_NE(first->GetIdentifier(), second->GetIdentifier());
}

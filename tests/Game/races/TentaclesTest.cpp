// The tentacles and their spawner: the lash on each side (equal x on the right), an event with
// nobody on the attacking side, death against retraction, the blocks broken at the start; the
// spawner's scan order and ties, the exact-distance rule, depths, places over time, a full
// population and its retraction, the destruction that kills every tentacle, the interval's bounds
// and the record.
#include "Source/Game/races/Tentacles.h"
#include "Source/Game/combat/EnemySensorBehaviour.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/TentaclesSpawner.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldCell.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"
#include "tests/Game/races/KrakenTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using krakentest::TestDwarf;

// A tentacle skeleton: every animation lasts one second; the two lashes fire "attack".
const char* const kTentacleJson = R"({
  "bones": [{"name": "root"}],
  "events": [{"name": "attack"}],
  "animations": [
    {"name": "still", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "lash", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}],
     "events": [{"time": 0.1, "name": "attack"}]}
  ]
})";

// Both lash states play the same "lash" animation, so the side of an attack can be told by the
// state's name alone. The name given after "hide" is not one of the listed states, while "show"
// and the lashes name "idle".
std::string TentacleStates()
{
    using krakentest::State;
    return "<animation_states>" + State("show", "idle") + State("idle") + State("attack_left", "idle", "lash") +
           State("attack_right", "idle", "lash") + State("die") + State("hide", "gone") + "</animation_states>";
}

// Sets up a world whose open floor is row 9, right above the dirt, with two tentacle kinds, and
// gives the tests helpers to grow tentacles, place dwarves, configure spawners and mark cells as
// visited.
class TentaclesTest : public mobtest::MobWorldTest
{
protected:
    // The map is painted and the animation files are written before the creature kinds are
    // defined, since a tentacle grown later needs all of them.
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // The letter has to be known before Paint meets it in the rows below.
        legendFront['d'] = Index("dirt");
        // 30 by 20 cells: open above row 10, dirt below.
        std::vector<std::string> rows(20, std::string(30, '.'));
        // Rows 10 to 19 become dirt, which leaves row 9 as the lowest open row.
        for (size_t y = 10; y < rows.size(); ++y)
            rows[y] = std::string(30, 'd');
        Paint(rows);
        CurrentWorld = &world;
        // A clock of 1000 leaves room for visits on both sides of the default 300 s interval: 700
        // and later is recent, 650 is too old.
        WorldClock = 1000.0f;
        // The animation list and the skeleton must both be on disk before the animator instance is
        // made.
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><tentacle path="spine/tentacle" json="tentacle.json"/></animations>)");
        dir.Write("spine/tentacle/tentacle.json", kTentacleJson);
        SpineAnimator::Instance();
        // "tentacle" has a health of 12, an attack of 4 and a size of 60 by 60; "tentacle_deep"
        // leaves these out and serves as a second kind of the same class.
        Creatures(R"(<creature name="tentacle"><params><ai value="Tentacles"/><healt value="12"/><attack value="4"/>
            <width value="60"/><height value="60"/><spine value="tentacle"/></params>)" +
                  TentacleStates() + R"(</creature>
            <creature name="tentacle_deep"><params><ai value="Tentacles"/><spine value="tentacle"/></params>)" +
                  TentacleStates() + "</creature>");
        EnemyManager::Instance();
        Random::Seed(5);
    }
    // The globals are put back as well: a clock or world pointer left behind would reach into the
    // next test. The member pointer is cleared because the manager it named has just been deleted.
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        m_objects = nullptr;
        SpineAnimator::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        WorldClock = 0.0f;
        MobWorldTest::TearDown();
    }
    // Two frames of no length let the creature start without moving its animation on, so callers
    // get it at the beginning of "show". The result is null if the kind did not yield a tentacle.
    Tentacles* Grow(const vec2i& cell, const char* kind = "tentacle")
    {
        GameObject* object = nullptr;
        MonstersManager::Instance()->CreateCreature(String(kind), cell, true, &object);
        Step(0.0f);
        Step(0.0f);
        return dynamic_cast<Tentacles*>(object);
    }
    // Flushes the pending objects at once, so the dwarf can be found as a target without a frame
    // that would also move the tentacles on.
    TestDwarf* Dwarf(const vec2f& point)
    {
        auto* dwarf = new TestDwarf();
        dwarf->MoveTo(point);
        m_objects->FlushPending();
        return dwarf;
    }
    vec2f Centre(int x, int y) const { return vec2f(x * 60.0f + 30.0f, y * 60.0f + 30.0f); }
    // Puts the tentacle straight into a state, so that a test need not wait for "show" to end.
    static void Enter(Tentacles* tentacle, const char* state)
    {
        tentacle->GetAnimation()->SetState(HashString(state), 0.0f, true);
    }
    // The frames of a lash up to just past its "attack" event (a tenth of a second in).
    void FireAttack()
    {
        // Three frames of 0.05 s reach 0.15 s: past the event at 0.1 s and far from the end of the
        // one-second lash, so the event fires once.
        for (int i = 0; i < 3; ++i)
            Step(0.05f);
    }
    // Each call overwrites the same configuration file. The spawner is handed back after a frame,
    // so an earlier one keeps the values it has already read.
    TentaclesSpawner* MakeSpawner(const std::string& config)
    {
        dir.Write("data/components/tentacles_test.xml", "<config>" + config + "</config>");
        auto* object = new GameObject(true, true);
        auto* spawner = new TentaclesSpawner();
        object->AddComponent(spawner, String("tentacles_test.xml"));
        Step(0.0f);
        return spawner;
    }
    // Sets the clock time at which the cell was last walked on. With the clock at 1000, a time of
    // 0 makes the cell count as unvisited.
    void Visit(int x, int y, float time) { world.GetCell(x, y)->visitTime = time; }
    // Looks the tentacles up afresh on each call, so retracting ones are included until they are
    // gone.
    std::vector<GameObject*> Population() const { return m_objects->FindGameObjectsOfType(typeid(Tentacles)); }
};
} // namespace

TEST_F(TentaclesTest, ATentacleIsAnUnsavedMobWithItsSensorAndRisesWithShow)
{
    Tentacles* tentacle = Grow(vec2i(5, 9));
    ASSERT_NE(tentacle, nullptr);
    // Neither the tentacle nor its sensor goes into a save, so a load cannot bring back one
    // without the other.
    EXPECT_FALSE(tentacle->IsSaveable());
    EXPECT_TRUE(tentacle->GetDiesWhenBlocked());
    EXPECT_TRUE(tentacle->HasTag(HashString(Tentacles::kNoDigUnderTag)));
    ASSERT_NE(tentacle->GetAnimation(), nullptr);
    EXPECT_EQ(tentacle->GetAnimation()->GetCurrentState(), HashString("show"));
    ASSERT_NE(tentacle->GetSensor(), nullptr);
    GameObject* sensor = tentacle->GetSensor()->GetOwner();
    ASSERT_NE(sensor, nullptr);
    EXPECT_FALSE(sensor->IsSaveable());
    // As a child of the tentacle's transform, the sensor moves along with it.
    EXPECT_EQ(sensor->GetTransform()->GetParent(), tentacle->GetTransform());
    // The sensor is three times as wide as the tentacle's 60 and just as high, so it reaches to
    // both sides but not above.
    EXPECT_FLOAT_EQ(sensor->GetSizeRect().GetSize().x, 180.0f);
    EXPECT_FLOAT_EQ(sensor->GetSizeRect().GetSize().y, 60.0f);
    EXPECT_FLOAT_EQ(tentacle->GetHealt(), 12.0f);
}

// Each case has its own tentacle and a single dwarf, set dx to the side at the same height, and
// forces the lash state instead of letting idle choose it.
TEST_F(TentaclesTest, EachLashHitsOneTargetOnItsSideAndEqualXCountsAsRight)
{
    struct Case
    {
        const char* state;
        float dx;
        bool hit;
        const char* what;
    };
    // The pair with dx 0 fixes the border: a target at equal x belongs to the right lash alone, so
    // no position is hit by both sides or by neither.
    const Case cases[] = {
        {"attack_left", -40.0f, true, "a target on the left is hit by the left lash"},
        {"attack_left", 40.0f, false, "the left lash misses a target on the right"},
        {"attack_left", 0.0f, false, "the left lash never hits a target level with it"},
        {"attack_right", 0.0f, true, "the right lash hits a target level with it"},
        {"attack_right", 40.0f, true, "the right lash hits a target on the right"},
        {"attack_right", -40.0f, false, "the right lash misses a target on the left"},
    };
    // Columns 2, 6, 10, 14, 18 and 22 keep the cases apart and inside the 30 columns of the map.
    int column = 2;
    for (const Case& c : cases)
    {
        Tentacles* tentacle = Grow(vec2i(column, 9));
        ASSERT_NE(tentacle, nullptr) << c.what;
        // The dwarf is placed relative to the tentacle's real position, so the case does not
        // depend on where in its cell the tentacle stands.
        const vec2f at = tentacle->GetTransform()->GetPosition();
        TestDwarf* dwarf = Dwarf(vec2f(at.x + c.dx, at.y));
        Enter(tentacle, c.state);
        FireAttack();
        EXPECT_EQ(dwarf->hits, c.hit ? 1 : 0) << c.what;
        if (c.hit)
        {
            // One hit takes the kind's attack of 4 from 100.
            EXPECT_FLOAT_EQ(dwarf->GetHealth(), 96.0f) << c.what;
        }
        // Both are removed and a frame is run before the next case, so no leftover dwarf can be
        // hit by a later lash.
        GameObject::Destroy(dwarf);
        GameObject::Destroy(tentacle);
        Step(0.0f);
        column += 4;
    }
}

TEST_F(TentaclesTest, IdleChoosesTheSideOfATargetAndOneEventHitsAtMostOne)
{
    Tentacles* tentacle = Grow(vec2i(10, 9));
    ASSERT_NE(tentacle, nullptr);
    const vec2f at = tentacle->GetTransform()->GetPosition();
    Enter(tentacle, "idle");
    // Updates the tentacle alone; a full step would drive the animations too.
    tentacle->Update(0.0f);
    EXPECT_EQ(tentacle->GetAnimation()->GetCurrentState(), HashString("idle")) << "nobody near: it waits";

    // Both dwarves stand on the left within reach. The sum is checked below because the rule is
    // one hit per event, not which of the two takes it.
    TestDwarf* first = Dwarf(vec2f(at.x - 30.0f, at.y));
    TestDwarf* second = Dwarf(vec2f(at.x - 50.0f, at.y));
    tentacle->Update(0.0f);
    EXPECT_EQ(tentacle->GetAnimation()->GetCurrentState(), HashString("attack_left"));
    FireAttack();
    EXPECT_EQ(first->hits + second->hits, 1);
}

TEST_F(TentaclesTest, ADeadTentacleReportsItsCellOnceAndARetractedOneDoesNot)
{
    // The spawner has no kinds and grows nothing itself; it is here to receive the reports.
    TentaclesSpawner* spawner = MakeSpawner("");
    Tentacles* hidden = Grow(vec2i(4, 9));
    Tentacles* dying = Grow(vec2i(12, 9));
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(dying, nullptr);

    // Retraction goes through the "hide" state and leaves the health alone, which is why it does
    // not count as a death.
    hidden->Hide();
    Step(0.0f);
    EXPECT_EQ(hidden->GetAnimation()->GetCurrentState(), HashString("hide"));
    EXPECT_TRUE(spawner->GetTentaclePlaces().empty());
    // "hide" ends after its second: the tentacle goes without a word to the spawner.
    for (int i = 0; i < 15; ++i)
        Step(0.1f);
    EXPECT_EQ(Population().size(), 1u);
    EXPECT_TRUE(spawner->GetTentaclePlaces().empty());

    // 100 damage against a health of 12 kills at once; the frames that follow let the tentacle
    // notice it and enter "die".
    dying->ApplyDamage(nullptr, 100.0f, 0);
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(dying->GetAnimation()->GetCurrentState(), HashString("die"));
    // Two frames have passed since the hit, so a report sent on each frame of dying would have had
    // the chance to repeat.
    ASSERT_EQ(spawner->GetTentaclePlaces().size(), 1u);
    EXPECT_EQ(spawner->GetTentaclePlaces()[0].cell, vec2i(12, 9));
    // The place carries the world clock at the time of death. The frames run so far have not moved
    // that clock, so it still reads 1000.
    EXPECT_FLOAT_EQ(spawner->GetTentaclePlaces()[0].time, 1000.0f);
    EXPECT_LE(dying->GetLifeTime(), Tentacles::kDeathLifeTime);
    EXPECT_GT(dying->GetLifeTime(), 9.0f) << "the removal time is set once, not every frame";
}

TEST_F(TentaclesTest, ATentacleBreaksTheBlocksItGrowsOutOfAndDiesInAFilledCell)
{
    // Rock in the tentacle's own cell: it is broken at the start.
    world.GetCell(6, 9)->front = Index("rock");
    Tentacles* tentacle = Grow(vec2i(6, 9));
    ASSERT_NE(tentacle, nullptr);
    // A front of -1 means no block. The tentacle clears its cell before the rule that a blocked
    // tentacle dies can strike, so it starts alive.
    EXPECT_EQ(world.GetCell(6, 9)->front, -1);
    EXPECT_GT(tentacle->GetHealt(), 0.0f);
    // A block put back into its cell later crushes it.
    world.GetCell(6, 9)->front = Index("rock");
    Step(0.1f);
    EXPECT_FLOAT_EQ(tentacle->GetHealt(), 0.0f);
}

TEST_F(TentaclesTest, TheSpawnerReadsItsKindsDepthsAndNumbers)
{
    // The two ranges use different separators, a comma and a bar, and both must be read. The last
    // kind has neither name nor range.
    TentaclesSpawner* spawner = MakeSpawner(R"(<interval_min value="2"/><distance value="6"/><max_population value="3"/>
        <tentacles><kind name="tentacle" range="0,50"/><kind name="tentacle_deep" range="50|100"/><kind/></tentacles>)");
    EXPECT_EQ(spawner->GetInterval(), 120);
    EXPECT_EQ(spawner->GetDistance(), 6);
    EXPECT_EQ(spawner->GetMaxPopulation(), 3);
    // A range is given in percent of the rows between the horizon and the bottom of the world.
    // With a horizon at row 5 and a height of 20, for example, "0,50" would run from row 5 to 5 +
    // 15 * 0.5 = 12.5.
    const int horizon = world.GetHorizonRow();
    const float depth = static_cast<float>(world.GetHeight() - horizon);
    ASSERT_EQ(spawner->GetTentacleInfos().size(), 3u);
    EXPECT_EQ(spawner->GetTentacleInfos()[0].name, String("tentacle"));
    EXPECT_FLOAT_EQ(spawner->GetTentacleInfos()[0].from, static_cast<float>(horizon));
    EXPECT_FLOAT_EQ(spawner->GetTentacleInfos()[0].to, horizon + depth * 0.5f);
    EXPECT_FLOAT_EQ(spawner->GetTentacleInfos()[1].to, static_cast<float>(world.GetHeight()));
    // A kind without attributes stays in the list with an empty name and a range of no extent, so
    // the entries keep the order and number of the configuration.
    EXPECT_TRUE(spawner->GetTentacleInfos()[2].name.empty());
    EXPECT_FLOAT_EQ(spawner->GetTentacleInfos()[2].from, spawner->GetTentacleInfos()[2].to);

    // Missing values take the defaults; a missing list leaves no kinds.
    TentaclesSpawner* bare = MakeSpawner("");
    // 300 s are the five minutes used when no interval is given.
    EXPECT_EQ(bare->GetInterval(), 300);
    EXPECT_EQ(bare->GetDistance(), 40);
    EXPECT_EQ(bare->GetMaxPopulation(), 15);
    EXPECT_TRUE(bare->GetTentacleInfos().empty());
}

TEST_F(TentaclesTest, TheIntervalInMinutesStaysWithinWholeSeconds)
{
    struct Case
    {
        float minutes;
        int32_t seconds;
    };
    // Zero and a value that is no number fall back to five minutes. Values beyond int32_t are held
    // at its limits, which has to happen before the conversion: turning an out-of-range float into
    // an integer is undefined in C++.
    const Case cases[] = {
        {5.0f, 300},
        {0.0f, 300},
        {0.5f, 30},
        {std::numeric_limits<float>::quiet_NaN(), 300},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
        {1e30f, std::numeric_limits<int32_t>::max()},
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TentaclesSpawner::IntervalFromMinutes(c.minutes), c.seconds) << c.minutes;
}

TEST_F(TentaclesTest, TheBestCellIsTheMostRecentlyVisitedDirtFloorFirstInScanOrder)
{
    TentaclesSpawner* spawner =
        MakeSpawner(R"(<distance value="3"/><tentacles><kind name="tentacle" range="0,100"/></tentacles>)");
    // The rows the kind may use start at the horizon; every open floor cell stands on dirt at row 9.
    world.SetHorizonRow(5);
    // The depths were worked out when the configuration was read, before the horizon was moved, so
    // the kind's first row is set to match by hand.
    spawner->GetTentacleInfos()[0].from = 5.0f;
    struct Seen
    {
        int x, y;
        float time;
    };
    struct Case
    {
        std::vector<Seen> visits;
        vec2i best;
        const char* what;
    };
    // (0, 0) stands for no cell. The visit at 650 is 350 s old against an interval of 300; the one
    // at (4, 8) has open air below it, since row 9 is free; row 3 lies above the first allowed row
    // 5; and row 12 is dirt itself.
    const Case cases[] = {
        {{}, vec2i(0, 0), "nobody walked anywhere: no cell"},
        {{{4, 9, 900.0f}, {8, 9, 950.0f}}, vec2i(8, 9), "the most recent visit wins"},
        {{{8, 9, 950.0f}, {4, 9, 950.0f}}, vec2i(4, 9), "equal times: the lower column first"},
        {{{4, 9, 650.0f}}, vec2i(0, 0), "a visit older than the interval does not count"},
        {{{4, 8, 990.0f}}, vec2i(0, 0), "a cell not standing on dirt is no floor"},
        {{{4, 3, 990.0f}}, vec2i(0, 0), "a row above the kinds' depths"},
        {{{4, 12, 990.0f}}, vec2i(0, 0), "a cell with a front block"},
    };
    for (const Case& c : cases)
    {
        // Wipes the visits of the previous case, which would otherwise compete with those of this
        // one.
        for (int y = 0; y < world.GetHeight(); ++y)
            for (int x = 0; x < world.GetWidth(); ++x)
                Visit(x, y, 0.0f);
        for (const Seen& v : c.visits)
            Visit(v.x, v.y, v.time);
        // An empty population keeps the distance rule out of these cases.
        EXPECT_EQ(spawner->FindBestCell({}), c.best) << c.what;
    }
}

TEST_F(TentaclesTest, TentaclesAndDeathPlacesKeepTheirDistanceExactlyDistanceIsAllowed)
{
    TentaclesSpawner* spawner =
        MakeSpawner(R"(<distance value="4"/><tentacles><kind name="tentacle" range="0,100"/></tentacles>)");
    // Opens the kind to the upper rows, so that in this test the distance decides and not the
    // depth.
    spawner->GetTentacleInfos()[0].from = 0.0f;
    Tentacles* standing = Grow(vec2i(10, 9));
    ASSERT_NE(standing, nullptr);
    // Column 14 is 14 - 10 = 4 away, equal to the distance, and is accepted; column 13 further
    // down is 3 away and is refused.
    Visit(14, 9, 990.0f);
    EXPECT_EQ(spawner->FindBestCell(Population()), vec2i(14, 9)) << "exactly 4 cells away";
    Visit(14, 9, 0.0f);
    Visit(13, 9, 990.0f);
    EXPECT_EQ(spawner->FindBestCell(Population()), vec2i(0, 0)) << "one cell nearer";

    // A death place at clock 100 with an interval of 300 holds its ground until the clock passes 400.
    Visit(13, 9, 0.0f);
    Visit(24, 9, 0.0f);
    // The clock is set back before the place is added, because the place takes its time from the
    // clock.
    WorldClock = 100.0f;
    spawner->AddPlace(vec2i(22, 9));
    spawner->AddPlace(vec2i(22, 9));
    EXPECT_EQ(spawner->GetTentaclePlaces().size(), 1u) << "a cell is remembered once";
    // 400 - 100 = 300 equals the interval, and a place is dropped only when more than that has
    // passed.
    WorldClock = 400.0f;
    // A fresh visit 2 cells from the death place but 14 from the standing tentacle, so the place
    // alone can refuse it.
    Visit(24, 9, 399.0f);
    spawner->Spawn();
    EXPECT_EQ(spawner->GetTentaclePlaces().size(), 1u);
    EXPECT_EQ(Population().size(), 1u) << "the place still blocks its surroundings";
    // Now 300.5 s have passed and the place is forgotten within the same call that grows the
    // tentacle. The refused call before it started no cool-down, or nothing could grow here.
    WorldClock = 400.5f;
    spawner->Spawn();
    EXPECT_TRUE(spawner->GetTentaclePlaces().empty());
    Step(0.0f);
    EXPECT_EQ(Population().size(), 2u);
}

// The four kinds cover two that fit the row, one with a name no creature has, and one whose range
// starts too deep.
TEST_F(TentaclesTest, ASpawnGrowsEveryKindOfTheRowSetsWaterAndWaitsTheInterval)
{
    TentaclesSpawner* spawner = MakeSpawner(R"(<distance value="2"/><tentacles><kind name="tentacle" range="0,100"/>
        <kind name="tentacle_deep" range="0,100"/><kind name="unknown" range="0,100"/><kind name="tentacle" range="90,100"/></tentacles>)");
    // Resets the first rows by hand, through a reference so that the spawner's own entries change:
    // the "90,100" kind starts at row 19, below the visited row 9, and the others at row 0.
    for (TentaclesSpawner::TentacleInfo& info : spawner->GetTentacleInfos())
        info.from = info.from > 18.5f ? 19.0f : 0.0f;
    Visit(7, 9, 999.0f);
    spawner->Spawn();
    Step(0.0f);
    EXPECT_EQ(Population().size(), 2u) << "both kinds of the row, nothing for an unknown kind";
    // The wait after a successful spawn is the whole interval, here the default of 300 s.
    EXPECT_FLOAT_EQ(spawner->GetCooldown(), 300.0f);
    // The spawn also sets the inland water level of the chosen cell to 3.
    EXPECT_EQ(Water::GetInlandWaterLevel(world, CellPos{7, 9}), 3);
    // While the cool-down runs nothing more happens.
    Visit(20, 9, 999.5f);
    spawner->Spawn();
    Step(0.0f);
    EXPECT_EQ(Population().size(), 2u);
    // An update of the interval's full length uses the cool-down up, which frees the next spawn.
    spawner->Update(300.0f);
    EXPECT_LE(spawner->GetCooldown(), 0.0f);
}

TEST_F(TentaclesTest, AFullPopulationRetractsTheTentacleLongestUnvisitedOnePerRun)
{
    // Three tentacles will meet a limit of three, so a run has to retract instead of grow.
    TentaclesSpawner* spawner =
        MakeSpawner(R"(<max_population value="3"/><tentacles><kind name="tentacle" range="0,100"/></tentacles>)");
    Tentacles* recent = Grow(vec2i(3, 9));
    Tentacles* older = Grow(vec2i(9, 9));
    Tentacles* never = Grow(vec2i(15, 9));
    ASSERT_TRUE(recent && older && never);
    Visit(3, 9, 990.0f);
    Visit(9, 9, 500.0f);
    Visit(20, 9, 999.0f);
    // ChooseRetraction just names the candidate; Spawn is what sends it into "hide". The cell in
    // column 15 was given no visit time, so it ranks behind the visits at 500 and 990.
    EXPECT_EQ(spawner->ChooseRetraction(Population()), never);
    spawner->Spawn();
    Step(0.0f);
    EXPECT_EQ(never->GetAnimation()->GetCurrentState(), HashString("hide"));
    EXPECT_EQ(Population().size(), 3u) << "no tentacle grows and a retracting one still counts";
    // The next run retracts the next one (a hiding tentacle may be chosen again while it counts).
    Visit(15, 9, 995.0f);
    // With column 15 now at 995, the visit at 500 is the oldest and its tentacle is next. That
    // this run acts right after the last one shows that a retraction starts no cool-down.
    spawner->Spawn();
    Step(0.0f);
    EXPECT_EQ(older->GetAnimation()->GetCurrentState(), HashString("hide"));
    EXPECT_NE(recent->GetAnimation()->GetCurrentState(), HashString("hide"));
}

// The tentacles are grown by the test and not by either spawner, and a second spawner stays in
// place; still, destroying the first one kills them all.
TEST_F(TentaclesTest, DestroyingASpawnerKillsEveryTentacle)
{
    TentaclesSpawner* first = MakeSpawner("");
    MakeSpawner("");
    Tentacles* a = Grow(vec2i(3, 9));
    Tentacles* b = Grow(vec2i(9, 9));
    ASSERT_TRUE(a && b);
    GameObject::Destroy(first->GetOwner());
    // The first frames after the destruction bring the health to zero and then the "die" state, so
    // the tentacles play their death instead of vanishing.
    Step(0.1f);
    Step(0.1f);
    EXPECT_FLOAT_EQ(a->GetHealt(), 0.0f);
    EXPECT_FLOAT_EQ(b->GetHealt(), 0.0f);
    EXPECT_EQ(a->GetAnimation()->GetCurrentState(), HashString("die"));
}

TEST_F(TentaclesTest, TheRecordCarriesTheCooldownAndOlderOwnFilesHaveNone)
{
    TentaclesSpawner* spawner = MakeSpawner("");
    spawner->SetCooldown(42.5f);
    testsupport::MemoryByteStream out;
    spawner->SaveState(out);

    // Loaded without an owning object, so reading the record must not depend on one.
    TentaclesSpawner loaded;
    testsupport::MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(loaded.LoadState(in));
    EXPECT_FLOAT_EQ(loaded.GetCooldown(), 42.5f);
    // One byte is missing at the end, inside the last value of the record.
    testsupport::MemoryByteStream cut(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().end() - 1));
    EXPECT_FALSE(TentaclesSpawner().LoadState(cut)) << "a short record fails the load";

    // A file of this project from before the cool-down was kept: the enabled byte alone.
    const FileUtils::LoadVersionScope scope(SaveVersion::kTentaclesSpawnerCooldownMissing);
    testsupport::MemoryByteStream old(std::vector<uint8_t>{1});
    TentaclesSpawner fresh;
    ASSERT_TRUE(fresh.LoadState(old));
    // With no cool-down in the file, the value stays at zero and the load still succeeds.
    EXPECT_FLOAT_EQ(fresh.GetCooldown(), 0.0f);
}

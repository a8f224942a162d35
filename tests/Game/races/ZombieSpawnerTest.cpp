// The zombies' night spawner: group sizes by the number of dwarves, boss positions, the period's
// floor, the night countdown and its arming, a spawn without candidates and its retry, the home
// filter of the candidates, the lines following their texts, and the saved state across a save
// with the project's older blocks.
#include "Source/Game/races/ZombieSpawner.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "framework/engLocal.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// Both kinds share the ai value, height and width; the boss differs by its name and by 200 health
// against 80, and the group test finds it by that name.
constexpr const char* kSpawnerDefinitions = R"(
    <creature name="zombie"><params><ai value="zombie"/><healt value="80"/><height value="56"/>
        <width value="30"/></params></creature>
    <creature name="zombie_boss"><params><ai value="zombie"/><healt value="200"/><height value="56"/>
        <width value="30"/></params></creature>)";

// Text and id of the notices the spawner sends, oldest first. The lambdas of SetUp capture nothing
// and work on these three variables, so a test steers the spawner by assigning them and SetUp has
// to put them back.
std::vector<std::pair<std::string, int32_t>> s_spawnerLines;
int32_t s_spawnerDwarves = 6;
float s_spawnerPhaseTime = 0.0f;

// Gives a strip 30 columns wide, with rows 0 to 2 open and rows 3 and 4 solid, so row 2 is the
// surface where a group can stand.
class ZombieSpawnerTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Paint({"..............................", "..............................", "..............................",
               "##############################", "##############################"});
        world.SetHorizonRow(3);
        // As a level's start sets it, the home cell is the start cell.
        world.SetStartCell(CellPos{2, 2});
        // Distances are measured from this home at column 2: a spawn radius of 4 leaves columns 6
        // to 29, and one of 100 leaves none.
        world.SetHomeCell(CellPos{2, 2});
        CurrentWorld = &world;
        Creatures(kSpawnerDefinitions);
        MonstersManager::Instance();
        // The spawner's state is static and outlives a test, so an armed countdown from the test
        // before would otherwise carry over.
        ZombieSpawner::Reset();
        s_spawnerLines.clear();
        s_spawnerDwarves = 6;
        s_spawnerPhaseTime = 0.0f;
        Monster::SetLivingDwarvesSource([] { return s_spawnerDwarves; });
        ZombieSpawner::GetServices().timeInDayPhase = [] { return s_spawnerPhaseTime; };
        DwarfNotices::Install(nullptr, nullptr, [](const String& text, int32_t id, int32_t) {
            s_spawnerLines.emplace_back(text.c_str(), id);
        });
    }
    // Undoes SetUp before the base class takes the world down: the callbacks, the services and
    // CurrentWorld are global, and left in place they would reach into the next test.
    void TearDown() override
    {
        DwarfNotices::Install(nullptr, nullptr, nullptr);
        ZombieSpawner::GetServices() = ZombieSpawner::Services();
        ZombieSpawner::Reset();
        Monster::SetLivingDwarvesSource(nullptr);
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Wraps the given elements in a spawn definition and loads them. The document lives only for
    // this call, so LoadParams has to copy what it needs.
    void Params(const char* inner)
    {
        TiXmlDocument document;
        document.Parse((std::string("<spawn name=\"zombie\"><params>") + inner + "</params></spawn>").c_str());
        ZombieSpawner::LoadParams(document.RootElement());
    }
    int32_t CountZombies() const
    {
        int32_t count = 0;
        for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
            count += dynamic_cast<const Zombie*>(creature) ? 1 : 0;
        return count;
    }
};

TEST_F(ZombieSpawnerTest, GroupSizesFollowTheNumberOfDwarves)
{
    struct Case
    {
        int32_t dwarves;
        int32_t low;
        int32_t high;
    };
    // Number of dwarves, then the smallest and the largest group. The rows run from about a third
    // to about a half of the dwarves: 10 give 3 to 5.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {3, 1, 2}, {6, 2, 3}, {10, 3, 5}};
    for (const Case& c : cases)
    {
        std::vector<int32_t> seen;
        for (int i = 0; i < 200; ++i)
        {
            const int32_t size = ZombieSpawner::GroupSize(c.dwarves);
            EXPECT_GE(size, c.low) << c.dwarves;
            EXPECT_LE(size, c.high) << c.dwarves;
            if (std::find(seen.begin(), seen.end(), size) == seen.end())
                seen.push_back(size);
        }
        // The bounds alone would pass if one size came up each time. The count of distinct sizes
        // shows that the whole range occurs: for 10 dwarves 5 - 3 + 1 = 3 sizes, which 200 draws
        // are enough to meet.
        EXPECT_EQ(static_cast<int32_t>(seen.size()), c.high - c.low + 1) << c.dwarves;
    }
}

TEST_F(ZombieSpawnerTest, BossesComeEveryRatioFromTheFirstAndNotBelowARatioOfOne)
{
    std::vector<int32_t> bosses;
    for (int32_t i = 0; i < 7; ++i)
        if (ZombieSpawner::IsBossPosition(i, 5))
            bosses.push_back(i);
    EXPECT_EQ(bosses, (std::vector<int32_t>{0, 5}));
    // Zero is also the ratio left when the parameters name none, so it has to mean no boss at all,
    // position 0 included.
    for (int32_t ratio : {0, -3})
        for (int32_t i = 0; i < 7; ++i)
            EXPECT_FALSE(ZombieSpawner::IsBossPosition(i, ratio)) << ratio;
    EXPECT_TRUE(ZombieSpawner::IsBossPosition(3, 1));
}

TEST_F(ZombieSpawnerTest, ParametersSetThePeriodWithAFloorOfOneSecond)
{
    Params(
        R"(<spawn_time value="30"/><spawn_radius value="4"/><between_distance value="2|5"/><boss_ratio value="5"/>)");
    const ZombieSpawner::State& state = ZombieSpawner::GetState();
    EXPECT_FLOAT_EQ(state.period, 30.0f);
    EXPECT_FLOAT_EQ(state.countdown, 30.0f);
    EXPECT_EQ(state.spawnRadius, 4);
    EXPECT_FLOAT_EQ(state.betweenDistance.y, 5.0f);
    EXPECT_EQ(state.bossRatio, 5);
    EXPECT_FALSE(state.armed);
    // A second load without elements falls back to the defaults and does not keep the earlier 30
    // and 5.
    Params("");
    EXPECT_FLOAT_EQ(ZombieSpawner::GetState().period, ZombieSpawner::kMinimumPeriod);
    EXPECT_EQ(ZombieSpawner::GetState().bossRatio, 0);
}

TEST_F(ZombieSpawnerTest, TheCountdownRunsOnlyAtNightOnceArmedAndSpawnsAGroup)
{
    Params(R"(<spawn_time value="5"/><spawn_radius value="4"/><boss_ratio value="5"/>)");
    world.SetDayPhase(Zombie::kPhaseDay);
    ZombieSpawner::Update(1.0f);
    EXPECT_FLOAT_EQ(ZombieSpawner::GetState().countdown, 5.0f) << "by day nothing moves";

    world.SetDayPhase(Zombie::kPhaseNight);
    // Half a second into the night arms the spawner, and the same update already counts: 5 - 1 =
    // 4.
    s_spawnerPhaseTime = 0.5f;
    ZombieSpawner::Update(1.0f);
    EXPECT_TRUE(ZombieSpawner::GetState().armed);
    EXPECT_FLOAT_EQ(ZombieSpawner::GetState().countdown, 4.0f);
    ASSERT_FALSE(s_spawnerLines.empty());
    EXPECT_EQ(s_spawnerLines.back(), std::make_pair(std::string("To spawn zombies remains: 4 sec"), 4));
    // The phase time moves past the moment that arms. Four more steps of 1 s take the countdown
    // from 4 to 0, which spawns the group and disarms.
    s_spawnerPhaseTime = 2.0f;
    for (int i = 0; i < 4; ++i)
        ZombieSpawner::Update(1.0f);
    EXPECT_FALSE(ZombieSpawner::GetState().armed);
    const int32_t made = CountZombies();
    EXPECT_GE(made, 2);
    EXPECT_LE(made, 3);
    // The first of the group is the boss.
    bool boss = false;
    for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
        boss = boss || creature->GetCreatureName() == HashString("zombie_boss");
    EXPECT_TRUE(boss);
    // Every zombie stands at least the spawn radius from the home cell.
    for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
        EXPECT_GE(std::abs(creature->GetCell().x - 2), 4);
    // Disarmed, the rest of the night spawns nothing more.
    for (int i = 0; i < 20; ++i)
        ZombieSpawner::Update(1.0f);
    EXPECT_EQ(CountZombies(), made);
}

TEST_F(ZombieSpawnerTest, NoCandidateSaysSoAndRetriesAfterAPeriod)
{
    // The spawn radius covers the whole surface.
    Params(R"(<spawn_time value="2"/><spawn_radius value="100"/>)");
    world.SetDayPhase(Zombie::kPhaseNight);
    s_spawnerPhaseTime = 0.5f;
    // One step of 2 s arms the spawner and uses up the whole period. The failed attempt sets the
    // countdown back to 2 and leaves the spawner armed, so the next try comes a period later.
    ZombieSpawner::Update(2.0f);
    EXPECT_TRUE(ZombieSpawner::GetState().armed);
    EXPECT_FLOAT_EQ(ZombieSpawner::GetState().countdown, 2.0f);
    EXPECT_EQ(s_spawnerLines.back().second, -1) << "the can't-spawn line";
    EXPECT_EQ(CountZombies(), 0);

    // A group of 0 still says so, and stays armed.
    s_spawnerDwarves = 0;
    // Radius 4 leaves free cells, so this time the group size, 0 for 0 dwarves, is what keeps
    // zombies away. Loading again also restarts the countdown.
    Params(R"(<spawn_time value="2"/><spawn_radius value="4"/>)");
    s_spawnerPhaseTime = 0.5f;
    s_spawnerLines.clear();
    ZombieSpawner::Update(2.0f);
    EXPECT_TRUE(ZombieSpawner::GetState().armed);
    ASSERT_FALSE(s_spawnerLines.empty());
    EXPECT_EQ(s_spawnerLines.back().second, -1);
}

// The spawner keeps its lines between attempts; a text that changes (another language) changes
// the line of the next attempt.
TEST_F(ZombieSpawnerTest, TheLinesFollowTheirTexts)
{
    // The texts belong to a shared instance, so the overrides would show in later tests. The
    // checks here are EXPECT, which go on after a failure and let the last lines put the texts
    // back.
    engLocal* local = engLocal::Instance();
    // Runs one whole attempt and returns its last line, or an empty string if none came. The
    // parameters are loaded anew so that a single step of 2 s reaches the spawn.
    const auto attempt = [&](const char* spawnRadius) {
        Params((std::string(R"(<spawn_time value="2"/><spawn_radius value=")") + spawnRadius + "\"/>").c_str());
        world.SetDayPhase(Zombie::kPhaseNight);
        s_spawnerPhaseTime = 0.5f;
        s_spawnerLines.clear();
        ZombieSpawner::Update(2.0f);
        return s_spawnerLines.empty() ? std::string() : s_spawnerLines.back().first;
    };
    local->SetText(ZombieSpawner::kCantSpawnKey, u"No room for the dead");
    EXPECT_EQ(attempt("100"), "No room for the dead");
    EXPECT_EQ(attempt("100"), "No room for the dead");
    local->SetText(ZombieSpawner::kCantSpawnKey, u"The dead find no room");
    EXPECT_EQ(attempt("100"), "The dead find no room");

    // A group of 0 says how many rose, in the line's latest text.
    s_spawnerDwarves = 0;
    local->SetText(ZombieSpawner::kSpawnedKey, u"%1 rise");
    // Radius 4 finds cells, so the line is the one with the number of zombies, and %1 becomes the
    // 0 of the empty group.
    EXPECT_EQ(attempt("4"), "0 rise");
    EXPECT_EQ(attempt("4"), "0 rise");
    local->SetText(ZombieSpawner::kSpawnedKey, u"%1 come up");
    EXPECT_EQ(attempt("4"), "0 come up");

    // A missing key gives the key itself: the texts go back to that.
    local->SetText(ZombieSpawner::kCantSpawnKey, u"ZombiesCantSpawn");
    local->SetText(ZombieSpawner::kSpawnedKey, u"ZombiesSpawned");
}

TEST_F(ZombieSpawnerTest, ASurfaceThePlayerSeesWholeGivesNoCandidate)
{
    std::vector<vec2i> cells;
    ZombieSpawner::CollectSpawnCells(4, cells);
    EXPECT_FALSE(cells.empty());
    for (const vec2i& cell : cells)
    {
        EXPECT_EQ(cell.y, 2) << "the row above the ground";
        EXPECT_GE(std::abs(cell.x - 2), 4) << "away from the home cell";
    }
    // The view is made far larger than the small map, so the whole surface is in sight. The vector
    // still has the earlier cells, so the next call must also empty it.
    world.SetScreenSize(4000, 4000);
    world.UpdateView();
    new Frustum(&world);
    ZombieSpawner::CollectSpawnCells(4, cells);
    EXPECT_TRUE(cells.empty());
    Frustum::ReleaseInstance();
}

TEST_F(ZombieSpawnerTest, TheStateSurvivesASaveAndTheProjectsOlderBlocksHaveNone)
{
    Params(R"(<spawn_time value="30"/>)");
    ZombieSpawner::GetState().armed = true;
    ZombieSpawner::GetState().countdown = 12.5f;
    testsupport::MemoryByteStream saved;
    ASSERT_TRUE(ZombieSpawner::Save(saved));
    // The length is fixed here because saved games hold blocks of this size: another field would
    // shift whatever follows in older saves unless a version tells them apart.
    EXPECT_EQ(saved.Bytes().size(), 9u);
    // These versions hold the state. Reset comes first, so the checked values can come only from
    // the stream, and the position shows that all 9 bytes were taken.
    for (const int32_t version : {100, SaveVersion::kZombieRecords, SaveVersion::kCurrent})
    {
        ZombieSpawner::Reset();
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(ZombieSpawner::Load(in)) << version;
        EXPECT_TRUE(ZombieSpawner::GetState().armed) << version;
        EXPECT_FLOAT_EQ(ZombieSpawner::GetState().countdown, 12.5f) << version;
        EXPECT_EQ(in.Position(), saved.Bytes().size()) << version;
    }
    // For versions without the state the load succeeds, takes no byte and leaves the reset values,
    // so the next reader starts at the right place.
    for (const int32_t version : {SaveVersion::kZombieRecordsMissing, SaveVersion::kZombieRecords - 1})
    {
        ZombieSpawner::Reset();
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(ZombieSpawner::Load(in)) << version;
        EXPECT_FALSE(ZombieSpawner::GetState().armed) << version;
        EXPECT_EQ(in.Position(), 0u) << version;
    }
    // A state cut short fails the load.
    std::vector<uint8_t> cut(saved.Bytes().begin(), saved.Bytes().begin() + 3);
    testsupport::MemoryByteStream shortIn(cut);
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    EXPECT_FALSE(ZombieSpawner::Load(shortIn));
}
} // namespace

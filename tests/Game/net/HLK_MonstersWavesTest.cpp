// The hosted game's waves over a small fake world: the countdown by day phase, re-arming by day,
// strength and power, the monsters per base and their groups, the three portal searches, picks
// with zero weights, spawns, gone monsters and the rune, the early close, the end of a wave by day
// and by cancel, the wave file and the saved record with its older layouts.
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/net/HlkRecordVersions.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "tests/Game/net/HlkWavesFakeWorld.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace hlkwavestest
{
class HlkWavesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Random::Seed(11);
        m_previous = HLK_MonstersWaves::GetWorld();
        HLK_MonstersWaves::SetWorld(&world);
        waves = new HLK_MonstersWaves();
        waves->SetRatios({Ratio("bat", 1, 0), Ratio("grunt", 1, 1), Ratio("worm", 1, 2)});
    }
    void TearDown() override
    {
        HLK_MonstersWaves::ReleaseInstance();
        HLK_MonstersWaves::SetWorld(m_previous);
    }
    IHLK_WavesWorld* m_previous = nullptr;
    // A wave started at night, planned for the fake world.
    void StartAtNight()
    {
        waves->OnNightHasCome();
        waves->ScheduleWave();
        waves->Update(waves->GetTimeLeft() + 0.01f);
    }
    FakeWorld world;
    HLK_MonstersWaves* waves = nullptr;
};
} // namespace hlkwavestest
using namespace hlkwavestest;

TEST(HlkWavesRules, CountdownEndsAtTheStartOfANightByPhase)
{
    // Day 300, night 120, dusk and dawn 40 each: a cycle of 500 s; 2 days; 10 s spent.
    const struct
    {
        int32_t phase;
        float expected;
    } cases[] = {{0, 990 - 40 - 120}, {1, 990 - 40 - 120 - 300}, {2, 990 + 20}, {3, 990},
                 {4, 990 - 120},      {5, 990 - 20 - 120}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(HLK_MonstersWaves::CountdownFor(2, 300.0f, 120.0f, 40.0f, c.phase, 10.0f), c.expected)
            << "phase " << c.phase;
}

TEST(HlkWavesRules, PowerFromPlayersOfLevelFiveAndAbove)
{
    const struct
    {
        std::vector<int32_t> levels;
        float strength;
        int32_t power;
    } cases[] = {
        {{5}, 1.0f, 5},   {{10, 10}, 1.0f, 18},      {{4, 3}, 3.0f, 5},   {{}, 1.0f, 5},
        {{10}, 2.9f, 20}, {{50, 50, 50}, 5.0f, 100}, {{4, 10}, 1.0f, 10}, {{10, 4, 10}, 1.0f, 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HLK_MonstersWaves::ComputePower(c.levels, c.strength), c.power);
    // One player of level 5: the main kind 3, the others 1 each, a warehouse none.
    EXPECT_EQ(HLK_MonstersWaves::MonstersForBase(5, 1, false, 1), 3);
    EXPECT_EQ(HLK_MonstersWaves::MonstersForBase(5, 0, false, 1), 1);
    EXPECT_EQ(HLK_MonstersWaves::MonstersForBase(5, 0, true, 0), 0);
    EXPECT_EQ(HLK_MonstersWaves::MonstersForBase(100, 1, true, 0), 5);
}

TEST(HlkWavesRules, PickSkipsZeroWeightsAndFallsBackToEmpty)
{
    Random::Seed(3);
    std::vector<HLK_MonstersWaves::Candidate> zero{{Ratio("a", 0, 1), 0.0f}, {Ratio("b", 0, 1), 0.0f}};
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(HLK_MonstersWaves::PickRatio(zero).name.empty());
    EXPECT_TRUE(HLK_MonstersWaves::PickRatio({}).name.empty());
    std::vector<HLK_MonstersWaves::Candidate> one{{Ratio("a", 0, 1), 0.0f}, {Ratio("b", 3, 1), 3.0f}};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(HLK_MonstersWaves::PickRatio(one).name, String("b"));
    std::map<std::string, int> counts;
    std::vector<HLK_MonstersWaves::Candidate> two{{Ratio("a", 1, 1), 1.0f}, {Ratio("b", 3, 1), 3.0f}};
    for (int i = 0; i < 2000; ++i)
        ++counts[HLK_MonstersWaves::PickRatio(two).name];
    EXPECT_GT(counts["b"], counts["a"] * 2);
    EXPECT_GT(counts["a"], 300);
}

TEST(HlkWavesRules, WaveFileReadsEntriesAndDefaults)
{
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<waves><ratios>
        <ratio name="bat" weight="4" type="air" count="2" level="3" mode="blood_moon" necessarily="true"/>
        <ratio name="mole" type="underground"/>
        <ratio name="grunt" type="Air" count="999999999"/>
        <other name="skip"/>
        <ratio name="imp" exclude_planets="nowhere_planet"/>
      </ratios></waves>)"));
    const std::vector<HLK_WaveRatio> ratios = HLK_MonstersWaves::ParseRatios(document.GetRoot().Element());
    ASSERT_EQ(ratios.size(), 4u);
    EXPECT_EQ(ratios[0].name, String("bat"));
    EXPECT_EQ(ratios[0].weight, 4);
    EXPECT_EQ(ratios[0].type, 0);
    EXPECT_EQ(ratios[0].count, 2);
    EXPECT_EQ(ratios[0].level, 3);
    EXPECT_TRUE(ratios[0].necessarily);
    EXPECT_EQ(ratios[0].mode, String("blood_moon"));
    EXPECT_EQ(ratios[1].type, 2);
    EXPECT_EQ(ratios[1].weight, 0);
    EXPECT_EQ(ratios[1].count, 1);
    EXPECT_EQ(ratios[1].level, 1);
    // The type is compared exactly; a huge count is read as the most one pick makes.
    EXPECT_EQ(ratios[2].type, 1);
    EXPECT_EQ(ratios[2].count, HLK_MonstersWaves::kMaxSpawnCount);
    ASSERT_EQ(ratios[3].excludedPlanets.size(), 1u);
    EXPECT_EQ(ratios[3].excludedPlanets[0], -1);
    EXPECT_TRUE(HLK_MonstersWaves::ParseRatios(nullptr).empty());
}

TEST_F(HlkWavesTest, ScheduleRefusedWhereNoWaveCanCome)
{
    const struct
    {
        bool client, creative, lowest;
    } refused[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const auto& c : refused)
    {
        world.client = c.client;
        world.creative = c.creative;
        world.lowest = c.lowest;
        waves->ScheduleWave();
        EXPECT_FALSE(waves->IsCountdownArmed());
    }
    world = FakeWorld();
    world.phase = 0;
    waves->ScheduleWave();
    EXPECT_TRUE(waves->IsCountdownArmed());
    EXPECT_FLOAT_EQ(waves->GetTimeLeft(), 1000.0f - 40.0f - 120.0f);
    EXPECT_FLOAT_EQ(waves->GetCountdownLength(), waves->GetTimeLeft());
    ASSERT_FALSE(world.bars.empty());
    EXPECT_TRUE(world.bars.back().visible);
    EXPECT_FLOAT_EQ(world.bars.back().fill, 0.0f);
    // The host's bar follows the countdown; once the hosted game's client is gone a controller
    // left armed shows nothing (the bar is the single-player waves' then).
    waves->Update(100.0f);
    waves->OnOneSecondTicker();
    EXPECT_NEAR(world.bars.back().fill, 100.0f / 840.0f, 1e-5f);
    const size_t shown = world.bars.size();
    world.client = false;
    waves->OnOneSecondTicker();
    EXPECT_EQ(world.bars.size(), shown);
}

TEST_F(HlkWavesTest, CountdownEndingByDayReArmsWithoutAWave)
{
    waves->ScheduleWave();
    const float first = waves->GetTimeLeft();
    waves->Update(first + 1.0f);
    EXPECT_EQ(waves->GetWaveState(), 0);
    EXPECT_TRUE(waves->IsCountdownArmed());
    EXPECT_FLOAT_EQ(waves->GetTimeLeft(), first);
    EXPECT_TRUE(waves->GetPortals().empty());
}

TEST_F(HlkWavesTest, WaveAtNightPlansPortalsAndSpawns)
{
    StartAtNight();
    ASSERT_EQ(waves->GetWaveState(), 1);
    EXPECT_FLOAT_EQ(waves->GetStrength(), 1.0f);
    EXPECT_FLOAT_EQ(waves->GetTimeLeft(), 120.0f);
    EXPECT_EQ(waves->GetDwarvesAtStart(), 3);
    // Power 5: the main kind's base 3 monsters, the two others 1; no underground history here,
    // so that group is dropped when it is not the main one.
    size_t total = 0;
    for (const HLK_WaveSpawn& spawn : waves->GetSpawns())
    {
        total += static_cast<size_t>(spawn.count);
        EXPECT_EQ(spawn.target, world.home);
    }
    EXPECT_GE(waves->GetPortals().size(), 1u);
    EXPECT_LE(waves->GetPortals().size(), 2u);
    EXPECT_EQ(world.logs.size(), waves->GetPortals().size());
    EXPECT_TRUE(total == 2 || total == 4) << total;
    // The first portal opens at once, the next after 5 to 10 s.
    EXPECT_FLOAT_EQ(waves->GetPortals()[0].time, 0.0f);
    if (waves->GetPortals().size() > 1)
    {
        EXPECT_GE(waves->GetPortals()[1].time, 5.0f);
        EXPECT_LE(waves->GetPortals()[1].time, 10.0f);
    }
    EXPECT_EQ(waves->GetGrowth(), 0.0f);
    EXPECT_TRUE(world.bars.back().visible);
    EXPECT_FLOAT_EQ(world.bars.back().seconds, -1.0f);
}

TEST_F(HlkWavesTest, GroupsOfAtMostTwentyAndWarehouseBases)
{
    world.levels = {50, 50, 50};
    world.warehouses = {{10, 29}, {62, 29}};
    waves->SetStrength(5.0f, 0.0f);
    // Ground portals only, so that every group finds its cell.
    waves->SetRatios({Ratio("grunt", 1, 1), Ratio("bat", 1, 0)});
    StartAtNight();
    // Power 100: the main kind 60 (3 groups of 20) or 20 (one group); the near warehouse is no
    // base; the far one brings 5.
    std::map<std::pair<int32_t, int32_t>, int> perPortal;
    for (const HLK_WaveSpawn& spawn : waves->GetSpawns())
        ++perPortal[{spawn.cell.x, spawn.cell.y}];
    for (const auto& [cell, count] : perPortal)
        EXPECT_LE(count, 20);
    bool warehouse = false;
    for (const HLK_WaveSpawn& spawn : waves->GetSpawns())
        warehouse = warehouse || spawn.target == vec2i(10, 29);
    EXPECT_TRUE(warehouse);
    for (const HLK_WaveSpawn& spawn : waves->GetSpawns())
        EXPECT_NE(spawn.target, vec2i(62, 29));
}

TEST_F(HlkWavesTest, PortalSearchesOnSmallWorlds)
{
    // Ground: on the surface row above the filled ground, 20 to 30 columns from the home.
    for (int i = 0; i < 10; ++i)
    {
        const vec2i cell = waves->FindGroundCell({0, 0});
        EXPECT_EQ(cell.y, world.groundRow - 1);
        const int32_t d = std::abs(cell.x - world.home.x);
        EXPECT_GE(d, 20);
        EXPECT_LE(d, 30);
    }
    // A world too narrow for the offset: no cell.
    world.width = 30;
    world.home = {15, 29};
    EXPECT_EQ(waves->FindGroundCell({0, 0}), vec2i(0, 0));
    // Air: above the origin, outside rooms; every try inside a room gives none.
    world = FakeWorld();
    for (int i = 0; i < 10; ++i)
    {
        const vec2i cell = waves->FindAirCell({0, 0});
        EXPECT_LT(cell.y, world.home.y);
    }
    for (int x = -200; x < 300; ++x)
        for (int y = -200; y < 40; ++y)
            world.rooms.insert({x, y});
    EXPECT_EQ(waves->FindAirCell({0, 0}), vec2i(0, 0));
    // Underground: old breaks deep enough, nearest first, none with a front block.
    world = FakeWorld();
    world.crashes = {{990.0f, {60, 60}}, {100.0f, {60, 70}}, {100.0f, {80, 50}}, {100.0f, {60, 33}}};
    world.frontBlocks = {};
    EXPECT_EQ(waves->FindUndergroundCell(), vec2i(80, 50));
    world.frontBlocks = {{80, 50}};
    EXPECT_EQ(waves->FindUndergroundCell(), vec2i(60, 70));
    world.crashes.clear();
    EXPECT_EQ(waves->FindUndergroundCell(), vec2i(0, 0));
}

TEST_F(HlkWavesTest, SpawnsGoneMonstersRuneAndEnd)
{
    waves->SetRatios({Ratio("grunt", 1, 1, 2), Ratio("bat", 1, 0, 2), Ratio("worm", 1, 2, 2)});
    world.crashes = {{0.0f, {60, 50}}};
    StartAtNight();
    const size_t spawns = waves->GetSpawns().size();
    ASSERT_GT(spawns, 0u);
    // Every spawn comes due within the night; each makes its two creatures.
    for (int i = 0; i < 100 && !waves->GetSpawns().empty(); ++i)
        waves->Update(1.0f);
    EXPECT_TRUE(waves->GetSpawns().empty());
    EXPECT_EQ(waves->GetSpawned(), static_cast<int32_t>(spawns * 2));
    EXPECT_EQ(world.teleports.size(), spawns);
    EXPECT_EQ(world.opened.size(), waves->GetPortals().size());
    // All but two fall: the portals close early; then the last ones, and the rune drops where
    // the last one stood.
    for (size_t i = 2; i < world.made.size(); ++i)
        world.made[i]->gone = true;
    world.made[0]->cell = {7, 8};
    world.made[1]->gone = true;
    waves->Update(0.1f);
    EXPECT_TRUE(waves->GetPortals().empty());
    EXPECT_EQ(world.stoppedFogs.size(), world.opened.size());
    EXPECT_EQ(waves->GetCreatureCount(), 1u);
    world.made[0]->gone = true;
    waves->Update(0.1f);
    ASSERT_EQ(world.runes.size(), 1u);
    EXPECT_EQ(world.runes[0], vec2i(7, 8));
    EXPECT_EQ(waves->GetGone(), waves->GetSpawned());
    // The next frame finds the wave empty: it ends, no loss means +5 %, and the dwarves react.
    waves->Update(0.1f);
    EXPECT_EQ(waves->GetWaveState(), 0);
    EXPECT_TRUE(waves->IsCountdownArmed());
    EXPECT_EQ(world.repelled, 1);
    EXPECT_EQ(world.achievements, 1);
    EXPECT_FLOAT_EQ(waves->GetGrowth(), 5.0f);
}

TEST_F(HlkWavesTest, StrengthGrowsAfterCleanWavesAndFallsAfterLosses)
{
    const struct
    {
        float strength;
        int32_t losses;
        float next;
    } cases[] = {{1.0f, 0, 1.05f}, {2.0f, 0, 2.1f}, {2.0f, 1, 1.94f}, {1.0f, 3, 1.0f}};
    for (const auto& c : cases)
    {
        waves->Cancel();
        waves->SetStrength(c.strength, 0.0f);
        StartAtNight();
        ASSERT_EQ(waves->GetWaveState(), 1);
        for (int32_t i = 0; i < c.losses; ++i)
            waves->AddLoss();
        waves->OnDayHasCome();
        EXPECT_FALSE(waves->IsNight());
        EXPECT_EQ(waves->GetWaveState(), 0);
        EXPECT_TRUE(waves->GetSpawns().empty());
        StartAtNight();
        EXPECT_NEAR(waves->GetStrength(), c.next, 1e-4f) << c.strength << " " << c.losses;
    }
}

TEST_F(HlkWavesTest, CancelDismissesTheWaveAndDisarms)
{
    waves->SetRatios({Ratio("grunt", 1, 1), Ratio("bat", 1, 0)});
    StartAtNight();
    for (int i = 0; i < 12; ++i)
        waves->Update(1.0f);
    const size_t made = world.made.size();
    ASSERT_GT(made, 0u);
    waves->Cancel();
    EXPECT_FALSE(waves->IsCountdownArmed());
    EXPECT_FALSE(waves->IsNight());
    EXPECT_EQ(waves->GetWaveState(), 0);
    EXPECT_EQ(waves->GetCreatureCount(), 0u);
    EXPECT_TRUE(waves->GetPortals().empty());
    for (size_t i = 0; i < made; ++i)
        EXPECT_TRUE(world.made[i]->dismissed);
    // A remote client only counts the server's countdown down and shows it.
    world.host = false;
    waves->SetTimers(50.0f, 100.0f);
    waves->Update(10.0f);
    EXPECT_FLOAT_EQ(waves->GetTimeLeft(), 40.0f);
    waves->OnOneSecondTicker();
    EXPECT_FLOAT_EQ(world.bars.back().fill, 0.6f);
    waves->SetTimers(-1.0f, 1.0f);
    waves->OnOneSecondTicker();
    EXPECT_FLOAT_EQ(world.bars.back().seconds, -1.0f);
    EXPECT_TRUE(world.bars.back().visible);
}

TEST_F(HlkWavesTest, TargetsAreTotemsOrTheHome)
{
    EXPECT_EQ(waves->PickTargetCell(), world.home);
    world.totems = {{3, 4}, {5, 6}};
    for (int i = 0; i < 10; ++i)
    {
        const vec2i cell = waves->PickTargetCell();
        EXPECT_TRUE(cell == vec2i(3, 4) || cell == vec2i(5, 6));
    }
}

TEST_F(HlkWavesTest, RecordRoundTripsAndSkipsLostCreatures)
{
    waves->SetRatios({Ratio("grunt", 1, 1), Ratio("bat", 1, 0)});
    StartAtNight();
    for (int i = 0; i < 12; ++i)
        waves->Update(1.0f);
    waves->AddLoss();
    testsupport::MemoryByteStream stream;
    ASSERT_TRUE(waves->SaveState(stream));
    const HLK_MonstersWaves& saved = *waves;
    const size_t creatures = saved.GetCreatureCount();
    const std::vector<HLK_WaveSpawn> spawns = saved.GetSpawns();
    const size_t portals = saved.GetPortals().size();
    const float left = saved.GetTimeLeft();
    ASSERT_GT(creatures, 0u);
    // The first saved creature is gone from the registry by the time the file is read.
    world.made.erase(world.made.begin());
    HLK_MonstersWaves* loaded = new HLK_MonstersWaves();
    waves = loaded;
    stream.Rewind();
    {
        FileUtils::LoadVersionScope version(SaveVersion::kCurrent);
        ASSERT_TRUE(loaded->LoadState(stream));
    }
    EXPECT_EQ(loaded->GetLosses(), 1);
    EXPECT_EQ(loaded->GetWaveState(), 1);
    EXPECT_FLOAT_EQ(loaded->GetTimeLeft(), left);
    EXPECT_EQ(loaded->GetCreatureCount(), creatures - 1);
    ASSERT_EQ(loaded->GetSpawns().size(), spawns.size());
    for (size_t i = 0; i < spawns.size(); ++i)
    {
        EXPECT_EQ(loaded->GetSpawns()[i].name, spawns[i].name);
        EXPECT_EQ(loaded->GetSpawns()[i].cell, spawns[i].cell);
        EXPECT_EQ(loaded->GetSpawns()[i].count, spawns[i].count);
    }
    EXPECT_EQ(loaded->GetPortals().size(), portals);
    EXPECT_EQ(stream.Position(), stream.Bytes().size());
    // Every shorter stream fails without a crash.
    for (size_t cut = 0; cut < stream.Bytes().size(); cut += 3)
    {
        testsupport::MemoryByteStream shorter(
            std::vector<uint8_t>(stream.Bytes().begin(), stream.Bytes().begin() + cut));
        FileUtils::LoadVersionScope version(SaveVersion::kCurrent);
        EXPECT_FALSE(loaded->LoadState(shorter)) << cut;
    }
}

namespace hlkwavestest
{
void Put32(std::vector<uint8_t>& bytes, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF(std::vector<uint8_t>& bytes, float f)
{
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    Put32(bytes, v);
}
void PutString(std::vector<uint8_t>& bytes, const std::string& s)
{
    Put32(bytes, static_cast<uint32_t>(s.size() + 1));
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
}

// The record as a file of the version holds it: one spawn "grunt" at (4, 5), one opened portal
// at (6, 7).
std::vector<uint8_t> OldRecord(int version)
{
    std::vector<uint8_t> b;
    for (uint32_t v : {2u, 3u, 4u, 5u})
        Put32(b, v);
    if (version < 175)
        b.insert(b.end(), 8, 0xEE);
    b.push_back(1);
    Put32(b, 1);
    PutF(b, 33.0f);
    PutF(b, 120.0f);
    if (version < 175)
        b.insert(b.end(), 8, 0xEE);
    PutF(b, 1.5f);
    PutF(b, 5.0f);
    b.push_back(0);
    Put32(b, 0);
    if (version >= 149)
    {
        Put32(b, 1);
        PutString(b, "grunt");
        Put32(b, 4);
        Put32(b, 5);
        PutF(b, 2.0f);
        if (version >= 199)
            Put32(b, 3);
    }
    if (version >= 166)
    {
        Put32(b, 0);
        Put32(b, 0);
    }
    if (version >= 175)
    {
        Put32(b, 1);
        Put32(b, 6);
        Put32(b, 7);
        if (version < 176)
            b.insert(b.end(), 8, 0xEE);
        PutF(b, 0.0f);
        b.push_back(1);
    }
    Put32(b, 0x7FFFFFFF);
    return b;
}
} // namespace hlkwavestest
using namespace hlkwavestest;

TEST_F(HlkWavesTest, OlderLayoutsAndTheVersionRule)
{
    const struct
    {
        int version;
        size_t spawns;
        int32_t count;
        size_t portals;
    } cases[] = {{140, 0, 0, 0},
                 {160, 1, 1, 0},
                 {170, 1, 1, 0},
                 {175, 1, 1, 1},
                 {180, 1, 1, 1},
                 {420, 1, 3, 1},
                 {SaveVersion::kCurrent, 1, 3, 1}};
    for (const auto& c : cases)
    {
        testsupport::MemoryByteStream stream(OldRecord(c.version));
        FileUtils::LoadVersionScope version(c.version);
        world.opened.clear();
        ASSERT_TRUE(waves->LoadState(stream)) << c.version;
        EXPECT_EQ(stream.Position(), stream.Bytes().size()) << c.version;
        EXPECT_EQ(waves->GetLosses(), 2);
        EXPECT_EQ(waves->GetSpawned(), 5);
        EXPECT_TRUE(waves->IsCountdownArmed());
        EXPECT_FLOAT_EQ(waves->GetTimeLeft(), 33.0f);
        EXPECT_FLOAT_EQ(waves->GetStrength(), 1.5f);
        ASSERT_EQ(waves->GetSpawns().size(), c.spawns) << c.version;
        if (c.spawns)
        {
            EXPECT_EQ(waves->GetSpawns()[0].count, c.count);
            EXPECT_EQ(waves->GetSpawns()[0].cell, vec2i(4, 5));
        }
        ASSERT_EQ(waves->GetPortals().size(), c.portals) << c.version;
        if (c.portals)
        {
            EXPECT_EQ(waves->GetPortals()[0].cell, vec2i(6, 7));
            EXPECT_EQ(world.opened.size(), 1u);
        }
    }
    // Files of the older game and this project's from the record on carry it; the project's
    // files before the record keep a fresh controller.
    EXPECT_FALSE(HLK_MonstersWaves::FileHasRecord(200));
    EXPECT_TRUE(HLK_MonstersWaves::FileHasRecord(420));
    EXPECT_FALSE(HLK_MonstersWaves::FileHasRecord(532));
    EXPECT_FALSE(HLK_MonstersWaves::FileHasRecord(582));
    EXPECT_TRUE(HLK_MonstersWaves::FileHasRecord(SaveVersion::kHlkWavesRecord));
    // A count beyond what remains is refused.
    std::vector<uint8_t> bad = OldRecord(420);
    bad[4 * 4 + 1 + 4 + 8 + 8 + 1] = 0xFF;
    testsupport::MemoryByteStream stream(bad);
    FileUtils::LoadVersionScope version(420);
    EXPECT_FALSE(waves->LoadState(stream));
}

TEST(HlkWavesRules, ShippedWaveFileHasEveryKindOfKnownCreatures)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    const std::filesystem::path root(source ? source : ".");
    std::ifstream waveFile(root / "content/data/hlk_wave.xml");
    std::ifstream creatureFile(root / "content/data/creatures.xml");
    ASSERT_TRUE(waveFile && creatureFile);
    const std::string waveText((std::istreambuf_iterator<char>(waveFile)), std::istreambuf_iterator<char>());
    const std::string creatures((std::istreambuf_iterator<char>(creatureFile)), std::istreambuf_iterator<char>());
    engXml document;
    ASSERT_TRUE(document.Parse(waveText.c_str()));
    const std::vector<HLK_WaveRatio> ratios = HLK_MonstersWaves::ParseRatios(document.GetRoot().Element());
    std::set<int32_t> kinds;
    int bloodMoon = 0;
    for (const HLK_WaveRatio& ratio : ratios)
    {
        kinds.insert(ratio.type);
        bloodMoon += ratio.mode == String("blood_moon") ? 1 : 0;
        EXPECT_NE(creatures.find("<creature name=\"" + std::string(ratio.name.c_str()) + "\""), std::string::npos)
            << ratio.name.c_str();
        EXPECT_GT(ratio.weight, 0);
    }
    EXPECT_EQ(kinds, (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(bloodMoon, 1);
}

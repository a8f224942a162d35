// The monster waves: the ratio table and its file, the countdown from each day phase, the wave's
// size, growth and groups, the rating at the end, the placement of groups, the dealing of the
// spawn entries and the weighted pick, spawning and the prepared creatures, gone creatures and
// runes, closing, and the saved record with its older layouts.
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/creatures/WaveRecordVersions.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "framework/engXml.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace creaturetest;
using WaveBytes = testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// One recorded call of the setWaveBar service with its arguments as given. The tests read the last
// record for what the bar shows now, or clear the list first and count what a step adds.
struct BarCall
{
    bool visible;
    // The time left in the countdown, or -1 once a wave runs.
    float seconds;
    // The share of the countdown already spent: with 99 s left of 100 it is 0.01, and at the start
    // it is 0.
    float fill;
};

// The fixture around the wave controller. The controller reaches the bar, tutorials, experience
// and colony only through its services, so SetUp puts recording callbacks there. These capture
// nothing and write to static members, which outlive a test and are therefore reset in each SetUp.
// The controller itself is made on the first Waves() call, so a test can still lay out files,
// level and world before that.
class WavesTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Resources(
            R"(<resource name="meat"/><resource name="rune_a" properties="rune"/><resource name="rune_b" properties="rune"/>)");
        // The ground drops a resource, so that the group placement finds it filled.
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="soil" resource="meat"/>)");
        // The blocks must be loaded before the next line asks for the index of "soil", which the
        // '#' of painted rows then stands for.
        LoadResourcesAndBlocks();
        legendFront['#'] = Index("soil");
        // The speeds are chosen for their averages: (40 + 80) / 2 = 60 for walking, and (20 + 41)
        // / 2 = 30.5 for climbing, which shows that the half is dropped to 30.
        Creatures(R"(
            <creature name="grunt"><params><ai value="RecordingCreature"/><walk_speed value="40"/><climbs_speed value="20"/></params></creature>
            <creature name="brute"><params><ai value="RecordingCreature"/><walk_speed value="80"/><climbs_speed value="41"/></params></creature>)");
        Level("");
        s_bars.clear();
        s_tutorials.clear();
        s_experience = 0;
        // The colony's level bounds the ratios that may be picked: tests use levels 6 and 9 for
        // kinds that must stay out.
        s_level = 5;
        s_workers = 4;
        MonstersWaves::Services& services = MonstersWaves::GetServices();
        // The whole set is kept before any callback is replaced, because TearDown puts it back.
        m_saved = services;
        services.setWaveBar = [](bool visible, float seconds, float fill) {
            s_bars.push_back({visible, seconds, fill});
        };
        services.showTutorial = [](const char* entry) { s_tutorials.emplace_back(entry); };
        services.addExperience = [](int32_t points) { s_experience += points; };
        services.colonyLevel = [] { return s_level; };
        services.countLivingWorkers = [] { return s_workers; };
        // A fixed seed makes the random delays, sides and picks the same on each run of a test.
        Random::Seed(7);
    }
    void TearDown() override
    {
        // The services belong to no instance and would carry this fixture's callbacks into later
        // tests if they were not restored.
        MonstersWaves::GetServices() = m_saved;
        // The controller and the level go before the base fixture takes down the world they were
        // used with.
        MonstersWaves::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // A level description with these extra parameters, at the difficulty.
    void Level(const std::string& params, int32_t difficulty = 2)
    {
        // The description goes through a real file, so the level's own parsing is used. The
        // pointer from new is not kept: the object is reached through Instance() afterwards, which
        // is why the previous one has to be released first.
        dir.Write("levels/waves.xml", "<level name=\"w\"><params>" + params + "</params></level>");
        LevelConfig::ReleaseInstance();
        new LevelConfig(String("levels/waves.xml"));
        // The difficulty is written into the loaded header, so it holds whatever the file says or
        // leaves out.
        LevelConfig::Instance()->GetHeader()->difficulty = difficulty;
    }
    // A world 60 columns wide with ground from row 10, the home at (30, 9).
    void Field(const std::vector<std::string>& extra = {})
    {
        // Ten rows of air above two of ground: a creature on the ground stands in row 9, the row
        // used for the home and for most cells in these tests.
        std::vector<std::string> rows(10, std::string(60, '.'));
        for (size_t i = 0; i < extra.size(); ++i)
            rows[i] = extra[i];
        rows.push_back(std::string(60, '#'));
        rows.push_back(std::string(60, '#'));
        Paint(rows);
        world.SetHomeCell(CellPos{30, 9});
    }
    MonstersWaves* Waves() { return MonstersWaves::Instance(); }
    // Builds a table row without XML. The hash must be filled from the name just as the parser
    // does it; what is not a parameter, such as the excluded planets, keeps the record's own
    // default.
    static WaveRatio Ratio(const char* name, int32_t weight, int32_t count = 1, int32_t level = 1,
                           const char* mode = "")
    {
        WaveRatio ratio;
        ratio.name = String(name);
        ratio.nameHash = HashString(ratio.name).Hash();
        ratio.weight = weight;
        ratio.count = count;
        ratio.level = level;
        ratio.mode = String(mode);
        return ratio;
    }

    static inline std::vector<BarCall> s_bars;
    static inline std::vector<std::string> s_tutorials;
    static inline int32_t s_experience = 0;
    static inline int32_t s_level = 5;
    static inline int32_t s_workers = 4;
    MonstersWaves::Services m_saved;
};

// Runs the parser on a piece of XML text. EXPECT is used rather than ASSERT because a fatal
// assertion cannot return from a function that gives back a value. The rows are returned by value,
// so they stay usable after the document is gone.
std::vector<WaveRatio> ParseWaveRatios(const std::string& xml)
{
    engXml document;
    EXPECT_TRUE(document.Parse(xml.c_str()));
    return MonstersWaves::ParseRatios(document.GetRoot().Element());
}
} // namespace

// ---- The ratio table ----

TEST_F(WavesTest, RatiosTakeTheirAttributesAndDefaults)
{
    Templates(R"(<planets><planet name="ashland" id="3"/><planet name="frostmoor" id="4"/></planets>)");
    // Both singletons are dropped so that the next lookup of a planet name is built from the
    // templates given above and not from a table loaded earlier.
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();
    const std::vector<WaveRatio> ratios = ParseWaveRatios(R"(<waves><ratios>
        <ratio name="grunt"/>
        <ratio name="brute" weight="7" count="3" level="4" necessarily="true" mode="blood_moon"
               exclude_planets="ashland, nowhere,frostmoor"/>
        <other name="imp" necessarily="2" exclude_planets=""/>
        </ratios></waves>)");
    ASSERT_EQ(ratios.size(), 3u) << "every sibling after the first ratio, whatever its name";
    EXPECT_EQ(ratios[0].name, "grunt");
    EXPECT_EQ(ratios[0].nameHash, HashString("grunt").Hash());
    // A row without a weight gets 0, so it is not picked as long as some other candidate has a
    // positive weight.
    EXPECT_EQ(ratios[0].weight, 0);
    EXPECT_EQ(ratios[0].count, 1);
    EXPECT_EQ(ratios[0].level, 1);
    EXPECT_FALSE(ratios[0].necessarily);
    EXPECT_TRUE(ratios[0].mode.empty());
    EXPECT_TRUE(ratios[0].excludedPlanets.empty());
    EXPECT_EQ(ratios[1].weight, 7);
    EXPECT_EQ(ratios[1].count, 3);
    EXPECT_EQ(ratios[1].level, 4);
    EXPECT_TRUE(ratios[1].necessarily);
    EXPECT_EQ(ratios[1].mode, "blood_moon");
    // The list is split at commas with or without a space after them. Unknown names keep their
    // place as -1, so the result has as many items as the text: "ashland, nowhere,frostmoor"
    // becomes 3, -1, 4.
    EXPECT_EQ(ratios[1].excludedPlanets, (std::vector<int32_t>{3, -1, 4})) << "an unknown name matches no planet";
    EXPECT_TRUE(ratios[2].necessarily) << "a number counts";
    EXPECT_TRUE(ratios[2].excludedPlanets.empty());

    EXPECT_TRUE(ParseWaveRatios("<waves><other/></waves>").empty()) << "no ratios element";
    EXPECT_TRUE(ParseWaveRatios("<waves><ratios/></waves>").empty());
}

TEST_F(WavesTest, TheTableIsReadFromTheGamesFileWithTheModsMergedOver)
{
    // Both files are written before the first Waves() call of the test, so they are in place
    // whenever the controller reads its table.
    dir.Write("data/wave.xml", R"(<waves><ratios><ratio name="grunt" weight="3"/></ratios></waves>)");
    Mod("extra", "data/wave.xml", R"(<waves><ratios><ratio name="brute" weight="5"/></ratios></waves>)");
    const std::vector<WaveRatio>& ratios = Waves()->GetRatios();
    ASSERT_FALSE(ratios.empty());
    // The mod's row does not displace the game's own: grunt keeps the first place and its weight
    // of 3.
    EXPECT_EQ(ratios.front().name, "grunt");
    EXPECT_EQ(ratios.front().weight, 3);
    ASSERT_FALSE(s_bars.empty());
    EXPECT_FALSE(s_bars.front().visible) << "a new controller hides the bar";
}

// ---- Schedule ----

TEST_F(WavesTest, TheCountdownEndsAtTheStartOfANightFromEveryDayPhase)
{
    // Day 400 s, night 100 s, dusk and dawn 50 s each: a day of 600 s; 5 days to the wave.
    struct Case
    {
        // The countdown is measured to the start of a night. In phase 0 with 100 s spent, 300 s of
        // day and 50 s of dusk remain, and four more days of 600 s give 2750. Phase 2 is the
        // second half of dusk: 25 - 10 = 15 s remain and five whole days follow, so 3015. Phases 3
        // to 5 count back from the start of the night just begun or past: in phase 5 that was 100
        // + 25 + 5 = 130 s ago, so 2870.
        int32_t phase;
        float spent;
        float countdown;
    } cases[] = {
        {0, 100.0f, 3000.0f - 100.0f - 50.0f - 100.0f},
        {1, 10.0f, 3000.0f - 10.0f - 50.0f - 100.0f - 400.0f},
        {2, 10.0f, 3000.0f - 10.0f + 25.0f},
        {3, 30.0f, 3000.0f - 30.0f},
        {4, 5.0f, 3000.0f - 5.0f - 100.0f},
        {5, 5.0f, 3000.0f - 5.0f - 25.0f - 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.phase);
        // A fresh controller for each case, as ScheduleNextWave does nothing while a countdown
        // runs and the previous case left one running.
        MonstersWaves::ReleaseInstance();
        world.SetDayPhase(c.phase);
        // The timer holds the time already spent in the phase, not the time left.
        world.GetRunningState().phaseTimer = c.spent;
        s_bars.clear();
        Waves()->ScheduleNextWave();
        EXPECT_TRUE(Waves()->IsScheduled());
        EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseCountdown);
        EXPECT_FLOAT_EQ(Waves()->GetTimer(), c.countdown);
        EXPECT_FLOAT_EQ(Waves()->GetTimerTotal(), c.countdown);
        ASSERT_FALSE(s_bars.empty());
        EXPECT_TRUE(s_bars.back().visible);
        EXPECT_FLOAT_EQ(s_bars.back().seconds, c.countdown);
        EXPECT_FLOAT_EQ(s_bars.back().fill, 0.0f);
        // A second call changes nothing while one runs.
        Waves()->SetState(true, MonstersWaves::kPhaseCountdown, 12.0f);
        Waves()->ScheduleNextWave();
        EXPECT_FLOAT_EQ(Waves()->GetTimer(), 12.0f);
    }
}

TEST_F(WavesTest, TheEasiestDifficultyHasNoWavesAndStopsARunningCountdown)
{
    Level("", 0);
    // At difficulty 0 the request is ignored.
    Waves()->ScheduleNextWave();
    EXPECT_FALSE(Waves()->IsScheduled());
    // The countdown is forced on by hand, as a difficulty lowered in mid-game would leave it; the
    // next update has to switch it off by itself.
    Waves()->SetState(true, MonstersWaves::kPhaseCountdown, 500.0f);
    Waves()->UpdateWave(0.1f);
    EXPECT_FALSE(Waves()->IsScheduled());
}

TEST_F(WavesTest, TheCountdownRunningOutByDayPostponesByAFullCountdownAndByNightStartsAWave)
{
    Field();
    Waves()->SetRatios({Ratio("grunt", 1)});
    world.SetDayPhase(World::kPhaseDay);
    world.GetRunningState().phaseTimer = 0.0f;
    // A step of 0.1 takes 3.0 to 2.9, so the whole second changes from 3 to 2 and the tutorial is
    // shown. The next step to 2.8 stays within second 2 and shows nothing more.
    Waves()->SetState(true, MonstersWaves::kPhaseCountdown, 3.0f);
    Waves()->UpdateWave(0.1f);
    EXPECT_EQ(s_tutorials, std::vector<std::string>{"wave_comming"}) << "a new whole second below a minute";
    Waves()->UpdateWave(0.1f);
    EXPECT_EQ(s_tutorials.size(), 1u) << "the same whole second";
    // Less time is left than one step takes, so the countdown runs out within this single update.
    // The same trick is used for each phase below.
    Waves()->SetState(true, MonstersWaves::kPhaseCountdown, 0.05f);
    Waves()->UpdateWave(0.1f);
    EXPECT_TRUE(Waves()->IsScheduled());
    EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseCountdown);
    // The new countdown is that of a day with nothing spent: 450 s to the first night and four
    // days of 600 s, 2850 in all.
    EXPECT_FLOAT_EQ(Waves()->GetTimer(), 3000.0f - 150.0f);
    // The second half of dawn counts as day: postponed, from 5 s into that half.
    world.SetDayPhase(World::kPhaseSunrise);
    world.GetRunningState().phaseTimer = 5.0f;
    Waves()->SetState(true, MonstersWaves::kPhaseCountdown, 0.05f);
    Waves()->UpdateWave(0.1f);
    EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseCountdown);
    EXPECT_FLOAT_EQ(Waves()->GetTimer(), 3000.0f - 5.0f - 25.0f - 100.0f);

    // Only at night does the same expiry start a wave. The update then does the whole start: it
    // counts the workers, computes the size, places the groups and builds the spawn list.
    world.SetDayPhase(World::kPhaseNight);
    Waves()->SetState(true, MonstersWaves::kPhaseCountdown, 0.05f);
    Waves()->UpdateWave(0.1f);
    EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseSpawning);
    EXPECT_FLOAT_EQ(Waves()->GetTimer(), 100.0f) << "the attack lasts the night";
    // The number of workers at the start is kept because the rating at the end measures the
    // victims against it.
    EXPECT_EQ(Waves()->GetDwarvesAtStart(), 4);
    EXPECT_EQ(Waves()->GetSpawnEntries().size(), 10u) << "the level's first wave size";
    EXPECT_TRUE(Waves()->IsWaveRunning());
    ASSERT_FALSE(s_bars.empty());
    // From now on the bar shows no countdown, which -1 tells it.
    EXPECT_FLOAT_EQ(s_bars.back().seconds, -1.0f);
}

// ---- Sizes and groups ----

TEST_F(WavesTest, TheWaveSizeGrowsByItsAdjustmentAndIsCappedByDifficulty)
{
    // Each row gives the stored base and adjustment, then the size of the wave and the base left
    // behind. 35 percent on 10 is 13.5, cut to 13; on 13 it is 17.55, cut to 17. Minus 10 percent
    // on 3 is less than one, so the base drops by one to 2, while the wave itself has at least 5.
    // Caps and the underground halving touch the size only: 400 stays the base although 100 come.
    struct Case
    {
        const char* what;
        int32_t base, adjust, difficulty;
        bool underground;
        int32_t size, newBase;
    } cases[] = {
        {"the level's first size", 0, 0, 2, false, 10, 10},
        {"a flawless defence", 10, 35, 2, false, 13, 13},
        {"and again", 13, 35, 2, false, 17, 17},
        {"a change of 0 still moves by one", 3, -10, 2, false, 5, 2},
        {"easy caps at 100", 400, 0, 1, false, 100, 400},
        {"nightmare at 300", 400, 0, 5, false, 300, 400},
        {"underground halves size and cap", 40, 0, 3, true, 20, 40},
        {"underground cap", 500, 0, 3, true, 100, 500},
        {"the easiest difficulty", 40, 0, 0, false, 0, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The difficulty chooses the cap: 100 at 1 and 300 at 5. Underground at 3 the cap is 100,
        // the half of 200. Difficulty 0 gives 0, below the minimum of 5 that holds elsewhere.
        Level(c.underground ? "<underground/>" : "", c.difficulty);
        Waves()->SetBaseSize(c.base, c.adjust);
        // This call also stores the grown base, so it has to come before the base is read, and
        // calling it twice would apply the adjustment twice.
        EXPECT_EQ(Waves()->ComputeWaveSize(), c.size);
        EXPECT_EQ(Waves()->GetBaseSize(), c.newBase);
    }
}

TEST_F(WavesTest, TheOutcomeOfAWaveSetsTheNextAdjustment)
{
    // The rating compares two shares. Victims among the dwarves come first: 2 of 5 gives -10 even
    // with every creature gone, while 1 of 4 does not. Then the share of gone creatures decides: 6
    // of 10 gives 20, 5 of 10 gives 0. The 35 needs no victim and all of them gone; 9 of 10 falls
    // back to 20. With no dwarves or nothing spawned there is no share to take, and the result is
    // 0.
    struct Case
    {
        const char* what;
        int32_t victims, gone, dwarves, spawned, adjust;
    } cases[] = {
        {"flawless", 0, 10, 4, 10, 35},
        {"heavy losses", 2, 10, 5, 10, -10},
        {"small losses", 1, 6, 4, 10, 20},
        {"a draw", 1, 5, 4, 10, 0},
        {"nothing spawned", 0, 0, 4, 0, 0},
        {"no dwarves", 0, 10, 0, 10, 0},
        {"flawless but few gone", 0, 9, 4, 10, 20},
    };
    Field();
    world.SetDayPhase(World::kPhaseNight);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new controller keeps the adjustment and countdown of the previous case out of this
        // one.
        MonstersWaves::ReleaseInstance();
        Waves()->SetState(true, MonstersWaves::kPhaseAttack, 10.0f);
        Waves()->SetCounters(c.victims, c.gone, c.dwarves, c.spawned);
        Waves()->EndWave();
        // The adjustment is only stored here. It changes the base when the next wave's size is
        // computed.
        EXPECT_EQ(Waves()->GetAdjustPercent(), c.adjust);
        EXPECT_TRUE(Waves()->IsScheduled()) << "the next countdown starts at once";
        EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseCountdown);
        EXPECT_TRUE(Waves()->GetGroups().empty());
    }
}

TEST_F(WavesTest, TheNightsLengthSharesTheWaveIntoGroups)
{
    Field();
    world.SetDayPhase(World::kPhaseNight);
    Waves()->SetRatios({Ratio("grunt", 1)});
    // The number of groups is the wave's size over a divisor that grows with the night, rounded
    // up. Underground, 80 is first halved to 40 and the divisor 40 is cut to a third, 13: 40 / 13
    // is a little over 3, so 4 groups. In the short underground night 12 becomes 6 and the divisor
    // is 1, so 6 groups.
    struct Case
    {
        const char* what;
        float night;
        int32_t base;
        bool underground;
        size_t groups;
    } cases[] = {
        {"a divisor of 40: 80 gives 2", 130.0f, 80, false, 2},
        {"200 gives 5", 130.0f, 200, false, 5},
        {"a night shorter than 13 s counts a divisor of 1", 12.0f, 7, false, 7},
        {"underground a third: 13 per group", 130.0f, 80, true, 4},
        {"underground short night", 18.0f, 12, true, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Difficulty 5 has the highest cap, 300, so a base of 200 is not cut before it is shared
        // out.
        Level(c.underground ? "<underground/>" : "", 5);
        // The night's length is read when the wave starts, so it is set before StartWave.
        Config::Instance()->nighttime = c.night;
        MonstersWaves::ReleaseInstance();
        Waves()->SetRatios({Ratio("grunt", 1)});
        // An adjustment of 0 leaves the base as given, so the expected number of groups can be
        // worked out directly.
        Waves()->SetBaseSize(c.base, 0);
        Waves()->StartWave();
        EXPECT_EQ(Waves()->GetGroups().size(), c.groups);
        EXPECT_FLOAT_EQ(Waves()->GetGroups().front().delay, 0.0f) << "the first opens at once";
        for (size_t i = 1; i < Waves()->GetGroups().size(); ++i)
        {
            // Each group opens 5 to 10 s after the one before, so the bounds add up with the
            // index: group 3 lies between 15 and 30 s.
            const float delay = Waves()->GetGroups()[i].delay;
            EXPECT_GE(delay, 5.0f * static_cast<float>(i));
            EXPECT_LE(delay, 10.0f * static_cast<float>(i));
        }
    }
}

// ---- Placement ----

TEST_F(WavesTest, GroupsKeepApartAndAvoidTheCrowdedSide)
{
    Field();
    // With the home in column 30 and an offset of 5, the search starts at column 25 on the left
    // and column 35 on the right.
    Level("<monstersWavePortalOffset value=\"5,5\"/>");
    // One standing group is enough to tip the choice: columns too near to it do not count, so the
    // other side has more to offer and wins.
    Waves()->SetGroups({WaveGroup(0.0f, vec2i(35, 9))});
    EXPECT_EQ(Waves()->ChooseSpawnCell(), vec2i(25, 9)) << "the right lost columns to the spacing rule";
    Waves()->SetGroups({WaveGroup(0.0f, vec2i(25, 9))});
    EXPECT_EQ(Waves()->ChooseSpawnCell(), vec2i(35, 9));

    // Both sides free: either first column, standing on the ground.
    Waves()->SetGroups({});
    // With equal sides the choice is random, so several draws are made and either first column is
    // accepted.
    for (int i = 0; i < 8; ++i)
    {
        const vec2i cell = Waves()->ChooseSpawnCell();
        EXPECT_TRUE(cell == vec2i(25, 9) || cell == vec2i(35, 9)) << cell.x << "," << cell.y;
    }

    // A pit (no floor) is passed over; underground the first column is taken at row -1.
    std::vector<std::string> rows(10, std::string(60, '.'));
    rows.push_back(std::string(60, '#'));
    // The column is opened through both ground rows, so nothing below row 9 can be taken for a
    // floor.
    rows.back()[35] = '.';
    rows.push_back(std::string(60, '#'));
    rows.back()[35] = '.';
    Paint(rows);
    // The home is set again for the newly painted world, as the search starts from its column.
    world.SetHomeCell(CellPos{30, 9});
    // The group at 24 spoils the left side, so the search runs on the right: it starts at 35 and
    // moves on to 36.
    Waves()->SetGroups({WaveGroup(0.0f, vec2i(24, 9))});
    EXPECT_EQ(Waves()->ChooseSpawnCell(), vec2i(36, 9)) << "the pit at 35 has no floor";
    Level("<monstersWavePortalOffset value=\"5,5\"/><underground/>");
    Waves()->SetGroups({WaveGroup(0.0f, vec2i(24, 9))});
    // Underground no floor is looked for, so the pit in column 35 no longer matters. The row of -1
    // lies above the world and is lifted to 0 when creatures are made there.
    EXPECT_EQ(Waves()->ChooseSpawnCell(), vec2i(35, -1));

    // No column inside the world: the cell (0, 0).
    Level("<monstersWavePortalOffset value=\"40,50\"/>");
    EXPECT_EQ(Waves()->ChooseSpawnCell(), vec2i(0, 0));
}

// ---- The spawn list ----

TEST_F(WavesTest, EntriesAreDealtOverTheGroupsAndTheTargets)
{
    Field();
    // Each group takes up to size / groups + 1 entries, in whole numbers, until none are left.
    // Size 10 over 3 gives 4 each, so 4, 4 and 2. Size 6 over 3 gives 3 each, so the third group
    // gets nothing.
    struct Case
    {
        int32_t size;
        size_t groups;
        std::vector<int> perGroup;
    } cases[] = {{10, 3, {4, 4, 2}}, {6, 3, {3, 3, 0}}, {5, 1, {5}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        // The brute has weight 0 and is not picked, but it is still a candidate and counts in the
        // average speeds checked below.
        Waves()->SetRatios({Ratio("grunt", 1, 2), Ratio("brute", 0)});
        std::vector<WaveGroup> groups;
        // The groups stand in columns 5, 15 and 25, so the column alone tells later which group an
        // entry belongs to.
        for (size_t i = 0; i < c.groups; ++i)
            groups.emplace_back(10.0f * static_cast<float>(i), vec2i(5 + 10 * static_cast<int32_t>(i), 9));
        Waves()->SetGroups(groups);
        Waves()->BuildSpawnList(c.size);
        const std::vector<WaveSpawnEntry>& entries = Waves()->GetSpawnEntries();
        ASSERT_EQ(entries.size(), static_cast<size_t>(c.size));
        std::map<int32_t, int> counts;
        for (const WaveSpawnEntry& entry : entries)
        {
            ++counts[entry.groupCell.x];
            EXPECT_EQ(entry.kind, "grunt") << "a zero weight is never picked beside a positive one";
            EXPECT_EQ(entry.count, 2);
            EXPECT_EQ(entry.target, vec2i(30, 9)) << "the home is the only target";
        }
        for (size_t i = 0; i < c.groups; ++i)
            EXPECT_EQ(counts[5 + 10 * static_cast<int32_t>(i)], c.perGroup[i]);
        // Each group's spawns come 1 to 3 s apart, after its own delay.
        EXPECT_GE(entries.front().delay, 1.0f);
        EXPECT_LE(entries.front().delay, 3.0f);
        EXPECT_EQ(Waves()->GetWalkSpeed(), 60) << "the candidates' average";
        EXPECT_EQ(Waves()->GetClimbSpeed(), 30);
    }
}

TEST_F(WavesTest, CandidatesFollowLevelKindPlanetAndMode)
{
    Field();
    // The mode is read from the blackboard, which is a component, so an object has to carry one
    // before the first value is set.
    auto* holder = new GameObject(String("scene"), true, false);
    holder->AddComponent(new Blackboard());
    Waves()->SetGroups({WaveGroup(0.0f, vec2i(5, 9))});
    // Builds a fresh list of 20 and returns the kinds that occur in it. The kind that should be
    // kept out is given weight 1000 against 1: if it were let through, a list of 20 without it
    // would be all but impossible.
    const auto kinds = [this](std::vector<WaveRatio> ratios) {
        Waves()->SetRatios(std::move(ratios));
        Waves()->BuildSpawnList(20);
        std::set<std::string> seen;
        for (const WaveSpawnEntry& entry : Waves()->GetSpawnEntries())
            seen.insert(entry.kind.c_str());
        return seen;
    };
    EXPECT_EQ(kinds({Ratio("grunt", 1), Ratio("brute", 1000, 1, 6)}), std::set<std::string>{"grunt"})
        << "above the colony's level";
    // The blood moon is not active yet, so a row bound to that mode is no candidate.
    EXPECT_EQ(kinds({Ratio("grunt", 1), Ratio("brute", 1000, 1, 1, "blood_moon")}), std::set<std::string>{"grunt"});
    Blackboard::SetValue(HashString("bloodmoon_active"), SimpleVariant(true));
    EXPECT_EQ(kinds({Ratio("grunt", 0), Ratio("brute", 1000, 1, 1, "blood_moon")}), std::set<std::string>{"brute"})
        << "a blood moon brings its own";
    // The value is cleared again because the checks that follow are about ordinary nights.
    Blackboard::SetValue(HashString("bloodmoon_active"), SimpleVariant(false));
    MonstersManager::Instance()->SetCreatureEnabled(HashString("brute"), false);
    EXPECT_EQ(kinds({Ratio("grunt", 1), Ratio("brute", 1000)}), std::set<std::string>{"grunt"}) << "a disabled kind";
    // The kind is enabled again, since the planet checks below need the brute as a candidate.
    MonstersManager::Instance()->SetCreatureEnabled(HashString("brute"), true);
    // Planets: an unknown name (-1) excludes nothing; the level's own planet excludes.
    WaveRatio excluded = Ratio("brute", 1000);
    // This runs before the level gets a planet: an unknown name in the table must not match a
    // level whose planet is not known either.
    excluded.excludedPlanets = {-1};
    EXPECT_EQ(kinds({Ratio("grunt", 0), excluded}), std::set<std::string>{"brute"});
    Templates(R"(<planets><planet name="ashland" id="3"/></planets>)");
    // As the planet table may have been built already, both singletons are dropped, and the table
    // is built anew before the level looks up its planet name.
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();
    PlanetTypes::Instance();
    Level("<planetType value=\"ashland\"/>");
    // If the level did not resolve to planet 3, the exclusion below would be tested against
    // nothing, so the test stops here.
    ASSERT_EQ(LevelConfig::Instance()->GetPlanetIndex(), 3);
    excluded.excludedPlanets = {3};
    EXPECT_EQ(kinds({Ratio("grunt", 1), excluded}), std::set<std::string>{"grunt"}) << "an excluded planet";
    // All weights 0: entries without a kind, which spawn nothing.
    EXPECT_EQ(kinds({Ratio("grunt", 0)}), std::set<std::string>{""});
    // No candidate: the entries stay as they were.
    EXPECT_EQ(kinds({Ratio("brute", 5, 1, 9)}), std::set<std::string>{""});
}

// With every weight 0 the pick is the empty record, no kind and count 0: its entries are saved with
// count 0 and make no creature.
TEST_F(WavesTest, AnEmptyPickHasCountZeroIsSavedSoAndMakesNoCreature)
{
    Field();
    Waves()->SetGroups({WaveGroup(0.0f, vec2i(5, 9))});
    // The row asks for 3 creatures at a time, so the count of 0 found below cannot come from it:
    // it comes from the empty record that is returned when the weights add up to nothing.
    Waves()->SetRatios({Ratio("grunt", 0, 3)});
    Waves()->BuildSpawnList(4);
    ASSERT_EQ(Waves()->GetSpawnEntries().size(), 4u);
    for (const WaveSpawnEntry& entry : Waves()->GetSpawnEntries())
    {
        EXPECT_TRUE(entry.kind.empty());
        EXPECT_EQ(entry.count, 0);
    }
    MemoryByteStream stream;
    ASSERT_TRUE(Waves()->SaveState(stream));
    // The controller is replaced so that the entries checked next can only come from the stream.
    MonstersWaves::ReleaseInstance();
    MemoryByteStream in(stream.Bytes());
    ASSERT_TRUE(Waves()->LoadState(in));
    ASSERT_EQ(Waves()->GetSpawnEntries().size(), 4u);
    EXPECT_EQ(Waves()->GetSpawnEntries()[0].count, 0);
    // The entries come due at night and go without a creature.
    std::vector<WaveSpawnEntry> due = Waves()->GetSpawnEntries();
    for (WaveSpawnEntry& entry : due)
        entry.delay = 0.0f;
    Waves()->SetSpawnEntries(due);
    world.SetDayPhase(World::kPhaseNight);
    Waves()->UpdateWave(0.1f);
    // The entries are used up although no creature came of them; otherwise they would keep the
    // wave waiting for ever.
    EXPECT_TRUE(Waves()->GetSpawnEntries().empty());
    EXPECT_EQ(Waves()->GetLiveCount(), 0u);
    EXPECT_EQ(Waves()->GetSpawned(), 0);
}

TEST_F(WavesTest, ThePickFollowsTheWeights)
{
    const WaveRatio empty;
    std::vector<MonstersWaves::Candidate> none;
    EXPECT_TRUE(MonstersWaves::PickByWeight(none, empty).name.empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A weight that is not a number and a weight of 0 both leave nothing to draw from, so the
    // fallback record comes back instead of one of the candidates.
    std::vector<MonstersWaves::Candidate> broken = {{Ratio("grunt", 0), nan}, {Ratio("brute", 0), 0.0f}};
    EXPECT_TRUE(MonstersWaves::PickByWeight(broken, empty).name.empty());
    std::map<std::string, int> picks;
    for (int i = 0; i < 2000; ++i)
    {
        // The list is built anew for each draw, so no draw depends on what an earlier one may have
        // done to it.
        std::vector<MonstersWaves::Candidate> candidates = {
            {Ratio("grunt", 3), 3.0f}, {Ratio("brute", 1), 1.0f}, {Ratio("imp", 0), 0.0f}};
        ++picks[MonstersWaves::PickByWeight(candidates, empty).name.c_str()];
    }
    EXPECT_EQ(picks["imp"], 0);
    // Weights 3 and 1 make shares of 3/4 and 1/4. Over 2000 draws the usual spread of such a share
    // is about 0.01, so a margin of 0.05 is wide enough.
    EXPECT_NEAR(picks["grunt"] / 2000.0, 0.75, 0.05);
    EXPECT_NEAR(picks["brute"] / 2000.0, 0.25, 0.05);
}

// ---- Spawning, gone creatures and closing ----

TEST_F(WavesTest, DueEntriesMakePreparedCreaturesAtTheirGroupByNightOnly)
{
    Field();
    Waves()->SetRatios({Ratio("grunt", 1), Ratio("brute", 1)});
    // The delay of 100 s keeps the group itself from opening during the test, while its entries
    // can still come due.
    Waves()->SetGroups({WaveGroup(100.0f, vec2i(5, 9))});
    // The list built here is replaced at once. The call is needed for its other result, the
    // average speeds of 60 and 30 that the creatures are given.
    Waves()->BuildSpawnList(1);
    // One entry is due at once with three creatures, one is due later, and one is due at once but
    // names a kind that does not exist.
    Waves()->SetSpawnEntries({WaveSpawnEntry{String("grunt"), 0.0f, vec2i(5, -1), vec2i(30, 9), 3},
                              WaveSpawnEntry{String("grunt"), 2.0f, vec2i(5, 9), vec2i(30, 9), 1},
                              WaveSpawnEntry{String("nobody"), 0.0f, vec2i(5, 9), vec2i(30, 9), 1}});
    world.SetDayPhase(World::kPhaseNight);
    Waves()->UpdateWave(0.5f);
    ASSERT_EQ(Waves()->GetLiveCount(), 3u) << "a count of 3 makes three at once; an unknown kind none";
    EXPECT_EQ(Waves()->GetSpawned(), 3);
    ASSERT_EQ(Waves()->GetSpawnEntries().size(), 1u);
    // The step was 0.5, so 2.0 has come down to 1.5. Only this entry is left: the unknown kind is
    // removed like the one that spawned.
    EXPECT_FLOAT_EQ(Waves()->GetSpawnEntries()[0].delay, 1.5f);
    for (size_t i = 0; i < 3; ++i)
    {
        const Creature* creature = Waves()->GetLive(i);
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(creature->GetCell(), vec2i(5, 0)) << "a row above the world becomes 0";
        EXPECT_TRUE(creature->IsBornInPortal());
        EXPECT_EQ(creature->GetPortalTarget(), vec2i(30, 9));
        // The life time is drawn between 600 and 660 s, so creatures of one spawn need not expire
        // together.
        EXPECT_GE(creature->GetLifeTime(), 600.0f);
        EXPECT_LT(creature->GetLifeTime(), 660.0f);
        EXPECT_EQ(creature->GetWalkSpeed(), 60) << "the wave's average";
        EXPECT_EQ(creature->GetClimbSpeed(), 30);
    }
    // Past the night the entries are dropped, not postponed.
    world.SetDayPhase(World::kPhaseDawn);
    // A step of 5 s is more than the 1.5 s left, so the entry comes due, but outside the night.
    Waves()->UpdateWave(5.0f);
    EXPECT_TRUE(Waves()->GetSpawnEntries().empty());
    EXPECT_EQ(Waves()->GetLiveCount(), 3u);
}

TEST_F(WavesTest, TheLastGoneCreatureDropsARunePerGroupAndTheGroupsClose)
{
    Field();
    world.SetDayPhase(World::kPhaseNight);
    std::vector<WaveGroup> groups;
    for (int32_t i = 0; i < 4; ++i)
        groups.emplace_back(100.0f, vec2i(5 + 5 * i, 9));
    Waves()->SetGroups(groups);
    Creature* first = MonstersManager::Instance()->CreateCreature(String("grunt"), vec2i(12, 9), false, nullptr);
    Creature* second = MonstersManager::Instance()->CreateCreature(String("grunt"), vec2i(14, 9), false, nullptr);
    // The creatures are made through the registry and then entered by hand, since the wave counts
    // only those in its own live list.
    Waves()->AddLive(first);
    Waves()->AddLive(second);
    // The entry, 50 s away, stands for creatures still to come and so holds back the closing of
    // the groups.
    Waves()->SetSpawnEntries({WaveSpawnEntry{String("grunt"), 50.0f, vec2i(5, 9), vec2i(30, 9), 1}});
    // The creature still has 2 s to live and already counts as gone in the next update: the wave
    // does not wait for the life time to run out.
    first->SetLifeTime(2.0f);
    Waves()->UpdateWave(0.1f);
    EXPECT_EQ(Waves()->GetGone(), 1);
    EXPECT_EQ(Waves()->GetLiveCount(), 1u);
    // No rune falls while another creature of the wave is alive; the drop belongs to the last one.
    EXPECT_TRUE(world.GetDroppedEntities().empty());
    EXPECT_EQ(Waves()->GetGroups().size(), 4u) << "an entry is still to come";

    // With the pending entry taken away, the next creature to go is the last of the wave.
    Waves()->SetSpawnEntries({});
    second->SetLifeTime(1.0f);
    Waves()->UpdateWave(0.1f);
    EXPECT_EQ(Waves()->GetGone(), 2);
    EXPECT_EQ(Waves()->GetLiveCount(), 0u);
    EXPECT_EQ(world.GetDroppedEntities().size(), 4u) << "one rune per group";
    EXPECT_TRUE(Waves()->GetGroups().empty()) << "no entry left and fewer than three alive";
}

// A march given up on the way (the registry stops a walk that runs too long; a fight ends) leaves
// the creature standing idle short of its target: in the attack phase it marches on.
TEST_F(WavesTest, ACreatureWhoseMarchWasGivenUpMarchesOnInTheAttack)
{
    Field();
    world.SetDayPhase(World::kPhaseNight);
    Waves()->SetGroups({WaveGroup(100.0f, vec2i(5, 9))});
    Creature* stopped = MonstersManager::Instance()->CreateCreature(String("grunt"), vec2i(12, 9), false, nullptr);
    Creature* there = MonstersManager::Instance()->CreateCreature(String("grunt"), vec2i(30, 9), false, nullptr);
    Creature* fighting = MonstersManager::Instance()->CreateCreature(String("grunt"), vec2i(14, 9), false, nullptr);
    // All three have the same target and no walk under way. They differ only in where they stand
    // and, for one of them, in being in a fight.
    for (Creature* creature : {stopped, there, fighting})
    {
        creature->SetPortalTarget(vec2i(30, 9));
        creature->Stop();
        Waves()->AddLive(creature);
    }
    // The fight is set after the loop, whose Stop() call ends whatever a creature was doing.
    fighting->SetActivity(Creature::kActivityAttack);
    Waves()->SetState(true, MonstersWaves::kPhaseAttack, 100.0f);
    Waves()->UpdateWave(0.1f);
    EXPECT_EQ(stopped->GetActivity(), Creature::kActivityGoTo) << "it walks on to its target";
    // The path has been asked for but not found yet, so the creature is not walking after this one
    // update.
    EXPECT_EQ(stopped->GetState(), AI::kStateWaitingForPath);
    EXPECT_EQ(there->GetActivity(), Creature::kActivityNone) << "at its target it stays";
    EXPECT_EQ(fighting->GetActivity(), Creature::kActivityAttack) << "a fight is left alone";
}

TEST_F(WavesTest, ARepelledWaveGivesExperienceAndDayEndsAWave)
{
    Field();
    world.SetDayPhase(World::kPhaseNight);
    Waves()->SetState(true, MonstersWaves::kPhaseAttack, 50.0f);
    // No victims and 10 of 10 gone: the values that the rating turns into 35.
    Waves()->SetCounters(0, 10, 4, 10);
    // Sixty steps make 6 s, which leaves a margin over the five seconds against rounding of the
    // summed steps. The wave ends on the way, so the rest of the steps run in the next countdown
    // and give no further experience.
    for (int i = 0; i < 60; ++i)
        Waves()->UpdateWave(0.1f);
    EXPECT_EQ(s_experience, 5 * 5 * 100) << "five seconds without a creature";
    EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseCountdown);
    EXPECT_EQ(Waves()->GetAdjustPercent(), 35);

    // Groups standing when day comes end the wave.
    Waves()->SetState(true, MonstersWaves::kPhaseAttack, 50.0f);
    Waves()->SetGroups({WaveGroup(0.0f, vec2i(5, 9))});
    // A pending entry keeps the groups from closing merely because nothing is left to come, so it
    // must be the day that ends this wave.
    Waves()->SetSpawnEntries({WaveSpawnEntry{String("grunt"), 50.0f, vec2i(5, 9), vec2i(30, 9), 1}});
    world.SetDayPhase(World::kPhaseDay);
    Waves()->UpdateWave(0.1f);
    EXPECT_TRUE(Waves()->GetGroups().empty());
    EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseCountdown);
    EXPECT_FALSE(Waves()->IsWaveRunning());
}

// ---- The saved record ----

TEST_F(WavesTest, TheRecordReadsBackAndWritesTheSameBytes)
{
    Field();
    // The live list is saved as indices into the creature registry. The creature is in the
    // registry and stays there while only the wave controller is replaced, so its index leads back
    // to the same object.
    Creature* creature = MonstersManager::Instance()->CreateCreature(String("grunt"), vec2i(12, 9), false, nullptr);
    Waves()->SetState(true, MonstersWaves::kPhaseAttack, 42.5f);
    Waves()->SetCounters(1, 2, 3, 4);
    Waves()->SetBaseSize(17, 20);
    Waves()->AddLive(creature);
    // The target differs from (0, 0), so that its loss in the record can be seen after loading.
    Waves()->SetSpawnEntries({WaveSpawnEntry{String("brute"), 3.5f, vec2i(7, 8), vec2i(30, 9), 2}});
    // A negative delay is included because a group whose time has passed must also come through
    // unchanged.
    Waves()->SetGroups({WaveGroup(1.5f, vec2i(7, 8)), WaveGroup(-2.0f, vec2i(40, 8))});
    MemoryByteStream stream;
    ASSERT_TRUE(Waves()->SaveState(stream));
    // The bytes are copied to be compared with a second save at the end.
    const std::vector<uint8_t> bytes = stream.Bytes();

    MonstersWaves::ReleaseInstance();
    s_bars.clear();
    MemoryByteStream in(bytes);
    ASSERT_TRUE(Waves()->LoadState(in));
    // The reader has to stop exactly at the end of its record; bytes left over or overrun would
    // shift whatever follows it in a save.
    EXPECT_EQ(in.Position(), bytes.size());
    EXPECT_TRUE(Waves()->IsScheduled());
    EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseAttack);
    EXPECT_FLOAT_EQ(Waves()->GetTimer(), 42.5f);
    EXPECT_EQ(Waves()->GetGone(), 2);
    EXPECT_EQ(Waves()->GetBaseSize(), 17);
    EXPECT_EQ(Waves()->GetAdjustPercent(), 20);
    ASSERT_EQ(Waves()->GetLiveCount(), 1u);
    EXPECT_EQ(Waves()->GetLive(0), creature);
    ASSERT_EQ(Waves()->GetSpawnEntries().size(), 1u);
    EXPECT_EQ(Waves()->GetSpawnEntries()[0].kind, "brute");
    EXPECT_EQ(Waves()->GetSpawnEntries()[0].count, 2);
    EXPECT_EQ(Waves()->GetSpawnEntries()[0].target, vec2i(0, 0)) << "the target is not saved";
    ASSERT_EQ(Waves()->GetGroups().size(), 2u);
    EXPECT_EQ(Waves()->GetGroups()[1].cell, vec2i(40, 8));
    ASSERT_FALSE(s_bars.empty());
    EXPECT_FLOAT_EQ(s_bars.back().seconds, -1.0f) << "a wave in its attack shows the full bar";
    MemoryByteStream again;
    ASSERT_TRUE(Waves()->SaveState(again));
    // Equal bytes also cover the fields that are not checked one by one above, such as the delays
    // and the remaining counters.
    EXPECT_EQ(again.Bytes(), bytes);
}

// A spawn makes all its creatures in one frame: a saved entry's count above the bound is no record
// the game writes, and a ratio's count above it is read as the bound.
TEST_F(WavesTest, SpawnCountsAreBoundedInTheRecordAndTheTable)
{
    Field();
    // The bound itself is still accepted, one above it is refused, and the last value is far
    // outside. SaveState writes each of them without a check, so the refusal comes from LoadState
    // alone.
    for (const int32_t count : {MonstersWaves::kMaxSpawnCount, MonstersWaves::kMaxSpawnCount + 1, 100000000})
    {
        SCOPED_TRACE(count);
        MonstersWaves::ReleaseInstance();
        Waves()->SetSpawnEntries({WaveSpawnEntry{String("brute"), 3.5f, vec2i(7, 8), vec2i(30, 9), count}});
        MemoryByteStream stream;
        ASSERT_TRUE(Waves()->SaveState(stream));
        MonstersWaves::ReleaseInstance();
        MemoryByteStream in(stream.Bytes());
        EXPECT_EQ(Waves()->LoadState(in), count <= MonstersWaves::kMaxSpawnCount);
    }
    // The table is treated more gently than the record: the row is kept and its count is cut, so
    // one large number does not cost the whole table.
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<waves><ratios><ratio name="grunt" count="100000000"/></ratios></waves>)"));
    const std::vector<WaveRatio> ratios = MonstersWaves::ParseRatios(document.GetRoot().Element());
    ASSERT_EQ(ratios.size(), 1u);
    EXPECT_EQ(ratios[0].count, MonstersWaves::kMaxSpawnCount);
}

TEST_F(WavesTest, OlderRecordsAreReadByTheirVersions)
{
    Field();
    // Writes the beginning common to the layouts: four counters, the scheduled flag, phase, timer
    // and total, base 12 and adjustment -10, a flag, and two live indices, 0 and 57. The old form
    // has eight more bytes after the counters and eight after the timers, which the reader must
    // step over. No creature is made in this test, so neither index finds one.
    const auto head = [](WaveBytes& b, bool old) -> WaveBytes& {
        b.I32(1).I32(2).I32(3).I32(4);
        if (old)
            b.Zeros(8);
        b.U8(1).I32(0).F32(20.0f).F32(30.0f);
        if (old)
            b.Zeros(8);
        return b.I32(12).I32(-10).U8(0).I32(2).I32(0).I32(57);
    };
    // Beside its bytes, each case lists what they must give: the number of entries and the first
    // one's count, the walking speed, and the number of groups.
    struct Case
    {
        int version;
        WaveBytes bytes;
        size_t entries;
        int32_t count;
        int32_t walk;
        size_t groups;
    };
    std::vector<Case> cases;
    {
        WaveBytes b;
        // The oldest layout has neither entries, speeds nor groups; all of them must come out
        // empty or 0.
        head(b, true).I32(0x7FFFFFFF);
        cases.push_back({148, b, 0, 0, 0, 0});
    }
    {
        WaveBytes b;
        // Entries are present, with kind, cell and delay but no count of their own, so the count
        // is taken as 1.
        head(b, true).I32(1).Str("grunt").I32(5).I32(6).F32(2.0f).I32(0x7FFFFFFF);
        cases.push_back({150, b, 1, 1, 0, 0});
    }
    {
        WaveBytes b;
        // Adds the walking and climbing speeds, 33 and 11, after the entries.
        head(b, true).I32(1).Str("grunt").I32(5).I32(6).F32(2.0f).I32(33).I32(11).I32(0x7FFFFFFF);
        cases.push_back({170, b, 1, 1, 33, 0});
    }
    {
        WaveBytes b;
        // The extra bytes of the old beginning are gone and a list of groups follows the speeds.
        // Each group has eight bytes between its cell and its delay that are not kept.
        head(b, false).I32(0).I32(33).I32(11).I32(1).I32(5).I32(6).Zeros(8).F32(4.0f).U8(1).I32(0x7FFFFFFF);
        cases.push_back({175, b, 0, 0, 33, 1});
    }
    {
        // An entry now carries its own count, 3 here, after the delay, and the eight bytes inside
        // a group are gone.
        WaveBytes b;
        head(b, false)
            .I32(1)
            .Str("grunt")
            .I32(5)
            .I32(6)
            .F32(2.0f)
            .I32(3)
            .I32(33)
            .I32(11)
            .I32(1)
            .I32(5)
            .I32(6)
            .F32(4.0f)
            .U8(1)
            .I32(0x7FFFFFFF);
        cases.push_back({199, b, 1, 3, 33, 1});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        MonstersWaves::ReleaseInstance();
        // The version in force is what selects the layout, so the scope has to be open while
        // LoadState runs.
        FileUtils::LoadVersionScope version(c.version);
        MemoryByteStream in(c.bytes.v);
        ASSERT_TRUE(Waves()->LoadState(in));
        // A layout read with one field too many or too few would not end exactly at the last byte,
        // even if the values checked below happened to fit.
        EXPECT_EQ(in.Position(), c.bytes.v.size());
        EXPECT_EQ(Waves()->GetSpawned(), 4);
        EXPECT_FLOAT_EQ(Waves()->GetTimerTotal(), 30.0f);
        EXPECT_EQ(Waves()->GetAdjustPercent(), -10);
        EXPECT_EQ(Waves()->GetLiveCount(), 0u) << "indices outside the registry are skipped";
        ASSERT_EQ(Waves()->GetSpawnEntries().size(), c.entries);
        if (c.entries)
        {
            EXPECT_EQ(Waves()->GetSpawnEntries()[0].count, c.count);
        }
        EXPECT_EQ(Waves()->GetWalkSpeed(), c.walk);
        ASSERT_EQ(Waves()->GetGroups().size(), c.groups);
        if (c.groups)
        {
            EXPECT_EQ(Waves()->GetGroups()[0].cell, vec2i(5, 6));
            EXPECT_FLOAT_EQ(Waves()->GetGroups()[0].delay, 4.0f);
            EXPECT_TRUE(Waves()->GetGroups()[0].opened);
        }
    }
}

TEST_F(WavesTest, ABrokenRecordIsRefused)
{
    WaveBytes base;
    // A beginning in the current layout that is complete up to the live list, so that each case
    // below breaks only what it appends.
    base.I32(0).I32(0).I32(0).I32(0).U8(0).I32(0).F32(0.0f).F32(0.0f).I32(0).I32(0).U8(0);
    struct Case
    {
        const char* what;
        WaveBytes bytes;
    };
    std::vector<Case> cases;
    // Ten bytes end in the middle of the third counter.
    cases.push_back({"cut short", WaveBytes{std::vector<uint8_t>(base.v.begin(), base.v.begin() + 10)}});
    // One index follows where a million are announced. A count has to be checked against the bytes
    // that are left before anything is sized by it.
    cases.push_back({"a live count beyond the stream", WaveBytes(base).I32(1000000).I32(0)});
    cases.push_back({"a negative entry count", WaveBytes(base).I32(0).I32(-1)});
    cases.push_back({"an entry count beyond the stream", WaveBytes(base).I32(0).I32(100000).I32(0)});
    // All 5000 bytes of the name are present, so it is the length itself that is refused and not
    // the end of the stream.
    cases.push_back({"a long kind name", WaveBytes(base).I32(0).I32(1).I32(5000).Zeros(5000)});
    // The zeros before the count are an empty live list, an empty entry list and the two speeds;
    // then 500 groups are announced with 20 bytes to follow.
    cases.push_back(
        {"a group count beyond the stream", WaveBytes(base).I32(0).I32(0).I32(0).I32(0).I32(500).Zeros(20)});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryByteStream in(c.bytes.v);
        EXPECT_FALSE(Waves()->LoadState(in));
    }
}

// ---- The shipped content ----

TEST_F(WavesTest, TheShippedContentHasWhatTheWavesName)
{
    // From here on files are looked up in the content that comes with the game, not in the files
    // the fixture wrote.
    EnterShippedContent();
    engXml waves;
    ASSERT_TRUE(waves.LoadFile("data/wave.xml"));
    const std::vector<WaveRatio> ratios = MonstersWaves::ParseRatios(waves.GetRoot().Element());
    ASSERT_FALSE(ratios.empty());
    // Both sorts of row are needed: without one free of a mode an ordinary night has no candidate,
    // and without a "blood_moon" row that mode has none of its own.
    EXPECT_TRUE(std::any_of(ratios.begin(), ratios.end(), [](const WaveRatio& r) { return r.mode.empty(); }));
    EXPECT_TRUE(std::any_of(ratios.begin(), ratios.end(), [](const WaveRatio& r) { return r.mode == "blood_moon"; }));
    // Tells whether some element of the file has the needle in the given attribute. It looks for a
    // part of the text, because properties can hold more than one word. A missing file gives
    // false, and so does a missing attribute on every element.
    const auto hasElement = [](const char* file, const char* child, const char* attribute, const char* needle) {
        engXml document;
        if (!document.LoadFile(file))
            return false;
        for (engXmlNode node = document.GetRoot().GetChild(child); node.IsValid(); node = node.GetNext())
            if (const char* text = node.GetAttributeText(attribute);
                text && std::string(text).find(needle) != std::string::npos)
                return true;
        return false;
    };
    // The melee gnaw, the two ranged kinds, the night's banshee, the thrower giant, the madness
    // rider and the beholder, each defined by the shipped creatures.
    const std::vector<std::string> kinds = {"rockgnaw",      "rock_slinger",  "ember_spitter", "banshee",
                                            "thrower_giant", "madness_rider", "beholder"};
    for (const WaveRatio& ratio : ratios)
    {
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), std::string(ratio.name.c_str())), kinds.end()) << ratio.name;
        EXPECT_TRUE(hasElement("data/creatures.xml", "creature", "name", ratio.name.c_str())) << ratio.name;
    }
    EXPECT_TRUE(hasElement("data/items.xml", "item", "properties", "hell_portal"));
    EXPECT_TRUE(hasElement("data/voduv_resources.xml", "resource", "properties", "rune"));
    EXPECT_TRUE(hasElement("data/sounds.xml", "sound", "name", "monster_teleport"));
    EXPECT_TRUE(hasElement("data/sounds.xml", "sound", "name", "monster_portal"));
    for (const char* effect : {"gfx/particles/fog.xml", "gfx/particles/portal_telep.xml"})
    {
        engXml document;
        EXPECT_TRUE(document.LoadFile(effect)) << effect;
    }
    // The fixture's own level is released first so that the shipped one can take its place.
    LevelConfig::ReleaseInstance();
    const LevelConfig* level = new LevelConfig(String("levels/greenvale.xml"));
    for (const char* key : {"params/monstersWaveLevel", "params/monstersWaveTime", "params/monstersWaveCount",
                            "params/monstersWavePortalOffset"})
        EXPECT_TRUE(level->Has(key)) << key;
    EXPECT_EQ(level->GetVec2i("params/monstersWavePortalOffset"), vec2i(20, 30));
}

// ---- A whole wave ----

TEST_F(WavesTest, AScheduledWaveComesAtNightOpensItsPortalsAndIsRepelled)
{
    // Opening a group places an item with the hell_portal property, so such an item must be loaded
    // for the portal to be found later.
    dir.Write("data/items.xml", R"(<items><item name="hell_portal" size="1,2" properties="hell_portal"/></items>)");
    world.LoadItems(String("data/items.xml"));
    Field();
    // The level asks for 3 creatures, below the smallest wave, so 5 are expected further down.
    Level("<monstersWaveCount value=\"3\"/><monstersWavePortalOffset value=\"5,5\"/>");
    std::vector<vec2i> announced;
    // The callback captures nothing, so it reaches the local list through a static pointer, set
    // anew on each run. TearDown puts the old services back, so the callback is not used after the
    // list is gone.
    static std::vector<vec2i>* s_announced = nullptr;
    s_announced = &announced;
    MonstersWaves::GetServices().announceGroup = [](const vec2i& cell) { s_announced->push_back(cell); };
    Waves()->SetRatios({Ratio("grunt", 1)});
    world.SetDayPhase(World::kPhaseDusk);
    world.GetRunningState().phaseTimer = 0.0f;
    Waves()->ScheduleNextWave();
    // The countdown runs out at the start of a night five days on.
    Waves()->SetState(true, MonstersWaves::kPhaseCountdown, 0.5f);
    world.SetDayPhase(World::kPhaseNight);
    // The bound on the steps keeps a countdown that never ends from hanging the test; the check
    // after the loop then reports it.
    for (int i = 0; i < 10 && Waves()->GetPhase() == MonstersWaves::kPhaseCountdown; ++i)
        Waves()->UpdateWave(0.1f);
    ASSERT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseSpawning);
    ASSERT_EQ(Waves()->GetGroups().size(), 1u);
    EXPECT_TRUE(Waves()->IsWaveRunning());
    // The first group opens at once: its portal stands, its notice is posted.
    Waves()->UpdateWave(0.1f);
    EXPECT_TRUE(Waves()->GetGroups()[0].opened);
    // Exactly one portal for the single group.
    EXPECT_EQ(world.CollectItemEntities(Prop_hell_portal).size(), 1u);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].y, 9) << "the notice names the ground row";
    // The creatures come one to three seconds apart, and the attack begins.
    for (int i = 0; i < 120 && Waves()->GetSpawned() < 5; ++i)
        Waves()->UpdateWave(0.1f);
    EXPECT_EQ(Waves()->GetSpawned(), 5) << "the smallest wave";
    EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseAttack);
    // Every creature falls: five seconds later the wave counts as repelled.
    for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
        const_cast<Creature*>(creature)->SetLifeTime(1.0f);
    for (int i = 0; i < 60 && Waves()->GetPhase() == MonstersWaves::kPhaseAttack; ++i)
        Waves()->UpdateWave(0.1f);
    EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseCountdown);
    EXPECT_EQ(Waves()->GetGone(), 5);
    EXPECT_EQ(s_experience, 2500);
    // All 5 spawned creatures are gone and no dwarf was lost, the flawless result.
    EXPECT_EQ(Waves()->GetAdjustPercent(), 35);
    EXPECT_TRUE(Waves()->GetGroups().empty());
    // The portal may still be listed until the world clears it away, so a mark for removal is
    // accepted as well.
    EXPECT_TRUE(world.CollectItemEntities(Prop_hell_portal).empty() ||
                world.CollectItemEntities(Prop_hell_portal)[0]->IsRemoveMarked());
}

TEST_F(WavesTest, TheHalloweenPrizeOpensZombieGroupsEveryNight)
{
    Field();
    Level("<monstersWavePortalOffset value=\"5,5\"/>");
    MonstersWaves::GetServices().isHalloweenPrizeActive = [] { return true; };
    // The number of nights decides how many zombies come; 0 is the first night.
    MonstersWaves::GetServices().halloweenNights = [] { return 0; };
    world.SetDayPhase(World::kPhaseDay);
    Waves()->UpdateWave(0.1f);
    EXPECT_TRUE(Waves()->GetGroups().empty()) << "not by day";
    world.SetDayPhase(World::kPhaseNight);
    Waves()->UpdateWave(0.1f);
    ASSERT_EQ(Waves()->GetGroups().size(), 1u);
    EXPECT_TRUE(Waves()->IsScheduled());
    const WaveGroup& group = Waves()->GetGroups()[0];
    // The delay is drawn from 10 to 20 s and the update that made the group may already have taken
    // its 0.1 s off, hence 9.9 as the lower bound.
    EXPECT_GE(group.delay, 9.9f);
    EXPECT_LE(group.delay, 20.0f);
    int zombies = 0;
    float last = group.delay;
    for (const WaveSpawnEntry& entry : Waves()->GetSpawnEntries())
    {
        zombies += entry.kind == "zombie" ? 1 : 0;
        EXPECT_TRUE(entry.kind == "zombie" || entry.kind == "skeleton");
        EXPECT_EQ(entry.groupCell, group.cell);
        EXPECT_EQ(entry.count, 1);
        // The margin of 0.1 is one update step, by which the delays compared here may differ.
        EXPECT_GT(entry.delay, last - 0.1f) << "each comes after the one before";
        last = entry.delay;
    }
    EXPECT_EQ(zombies, 5) << "five on the first Halloween night";
    // The phase machine does not run in this mode.
    Waves()->UpdateWave(0.1f);
    EXPECT_EQ(Waves()->GetPhase(), MonstersWaves::kPhaseCountdown);
    EXPECT_EQ(Waves()->GetGroups().size(), 1u);
}

TEST_F(WavesTest, TheRegistrysFrameAndTheSecondTickerDriveTheWavesWhileTheyAreOn)
{
    Field();
    MonstersManager* monsters = MonstersManager::Instance();
    // Setting the state also sets the total to 100, against which the fill of the bar is measured
    // below.
    Waves()->SetState(true, MonstersWaves::kPhaseCountdown, 100.0f);
    monsters->Update(1.0f);
    EXPECT_FLOAT_EQ(Waves()->GetTimer(), 99.0f);
    s_bars.clear();
    // The ticker sends the bar afresh without moving the timer: 99 s left of 100 is a fill of
    // 0.01.
    SendGlobalEvent(HashString("OneSecondTicker"));
    ASSERT_EQ(s_bars.size(), 1u);
    EXPECT_FLOAT_EQ(s_bars[0].seconds, 99.0f);
    EXPECT_NEAR(s_bars[0].fill, 0.01f, 1e-5f);
    // Switched off (the highland waves do so): neither the frame nor the ticker reaches them.
    monsters->SetWavesEnabled(false);
    monsters->Update(1.0f);
    SendGlobalEvent(HashString("OneSecondTicker"));
    EXPECT_FLOAT_EQ(Waves()->GetTimer(), 99.0f);
    EXPECT_EQ(s_bars.size(), 1u);
    // The waves are switched on again so that the unchanged timer below is due to the kind of
    // update and not to the switch.
    monsters->SetWavesEnabled(true);
    // The creatures-only update leaves them alone too.
    monsters->UpdateCreaturesOnly(1.0f);
    EXPECT_FLOAT_EQ(Waves()->GetTimer(), 99.0f);
}

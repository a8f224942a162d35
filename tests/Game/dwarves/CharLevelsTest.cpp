// The colony's levels: the two tables, experience for events with first-time and counted-goal
// rules, level-ups one and several at a time with their steps, the experience bar, the client's
// share and message 85, and the saved record with its rule counts.
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/FileUtils.h"
#include "framework/engTimerManager.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

// The program's allocations go through the shared probe (the one replaced operator new of the
// dwarves' test program).
void* operator new(std::size_t size)
{
    // Reported before the memory is taken, so a failed request is counted as well.
    testsupport::allocprobe::Note();
    // malloc(0) may return null, which here would look like exhausted memory, so a request for 0
    // bytes asks for 1.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    testsupport::allocprobe::Note();
    // This form must not throw: null goes back to the caller as the sign of failure.
    return std::malloc(size ? size : 1);
}
// The replaced forms of new take their memory from malloc, so every matching delete has to give it
// back with free; the library's own delete need not fit.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace
{
using testsupport::MemoryByteStream;

// Stands in for the game behind the levels. Each call is appended to its own list, so a test can
// check both what was asked for and how often. A test sets dialogShown itself to play a screen
// that is already taken.
class RecordedHost : public ICharLevelsHost
{
public:
    void AddMessage(const std::string& text) override { messages.push_back(text); }
    void ShowTutorial(const char* entry) override { tutorials.emplace_back(entry); }
    void OnLevelsGained(int32_t level) override { gained.push_back(level); }
    bool IsDialogShown() const override { return dialogShown; }
    void OpenLevelUpWindow(int32_t level) override { windows.push_back(level); }

    std::vector<std::string> messages;
    std::vector<std::string> tutorials;
    std::vector<int32_t> gained;
    std::vector<int32_t> windows;
    bool dialogShown = false;
};

// A rule pays "first" on the first report of its command and "value" afterwards; a goal pays its
// "first" once. crash_block has both a rule and a goal, so one report can pay twice, while
// build_house has only a goal and earns nothing until that is reached.
constexpr const char* kRules = R"(<levels>
    <experience>
        <exp cmd="build_block" first="50" value="5"/>
        <exp cmd="kill_monster" first="10" value="10"/>
        <exp cmd="crash_block" first="3" value="1"/>
    </experience>
    <achievements>
        <achi cmd="crash_block" first="100" count="3"/>
        <achi cmd="build_house" first="40" count="6"/>
    </achievements>
</levels>)";

// Gives each test fresh levels over small tables written to the test's own directory, with a
// recording host and a store that is running. Tests that change the tables write the file again
// and call Load.
class CharLevelsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // At level n the threshold to pass is that of row n, counted from 0, and the multiplier is
        // that of row n - 1. Level 1 therefore ends at 250 and pays times 1, level 2 ends at 500
        // and pays times 2; the 100 of row 0 raises nobody, since a colony starts at level 1.
        dir.Write(CharLevels::kLevelsFile, "0 100 1\n1 250 2\n2 500 3\n");
        dir.Write(CharLevels::kRulesFile, kRules);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        ICharLevelsHost::Set(&host);
        // Dwarves that kill in other tests raise the colony's experience through the program-wide
        // levels: those tests leave it behind, and these start from their own tables.
        CharLevels::ReleaseInstance();
        // The new instance reads both tables as it is made, so the files have to be written before
        // this line.
        levels = CharLevels::Instance();
    }
    void TearDown() override
    {
        CharLevels::ReleaseInstance();
        // The host is a member of the fixture and dies with it, so the program-wide pointer must
        // not outlive the test.
        ICharLevelsHost::Set(nullptr);
        // The client flag and the list of sent messages belong to the whole program; left as they
        // are, the next test would run as a client or count messages that are not its own.
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::GetSentMessages().clear();
        // Taken back while the store still runs, so that an achievement earned in one test is not
        // found by the next.
        for (const char* name : {"ACH_HEAD_OF_CLAN", "ACH_HARDCORE_GAME"})
            Store::ClearAchievement(name);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        WorldDataTest::TearDown();
    }
    std::vector<uint8_t> Saved() const
    {
        MemoryByteStream stream;
        EXPECT_TRUE(levels->SaveState(stream));
        return stream.Bytes();
    }

    RecordedHost host;
    CharLevels* levels = nullptr;
};

// Builds a saved record by hand, so the layout is checked against something other than SaveState
// itself: level, experience, the number of flags and a byte for each, the number of goals with a
// done byte and a 4-byte counter for each, then the end marker. The flag count thus starts at byte
// 8, which the damaged records below rely on.
std::vector<uint8_t> Record(int32_t level, int32_t experience, const std::vector<uint8_t>& flags,
                            const std::vector<std::pair<uint8_t, int32_t>>& goals, bool end = true)
{
    MemoryByteStream s;
    FileUtils::WriteInt(s, level);
    FileUtils::WriteInt(s, experience);
    FileUtils::WriteInt(s, static_cast<int32_t>(flags.size()));
    for (uint8_t flag : flags)
        FileUtils::WriteRaw8(s, flag);
    FileUtils::WriteInt(s, static_cast<int32_t>(goals.size()));
    for (const auto& [done, counter] : goals)
    {
        FileUtils::WriteRaw8(s, done);
        FileUtils::WriteInt(s, counter);
    }
    if (end)
        FileUtils::WriteInt(s, FileUtils::kEndMarker);
    return s.Bytes();
}
// A host that keeps only the last message, in a text of its own.
class LastMessageHost : public RecordedHost
{
public:
    // The reserved 64 characters hold the 22 of "1 experience obtained.", so assigning the text in
    // AddMessage takes no memory and the probe sees only what the levels allocate.
    LastMessageHost() { last.reserve(64); }
    void AddMessage(const std::string& text) override
    {
        last.assign(text);
        ++count;
    }
    std::string last;
    int32_t count = 0;
};

TEST_F(CharLevelsTest, TheExperienceMessageOfADugBlockAllocatesNothing)
{
    // Every dug block reports its experience with a message: once the first ones have come, the
    // next ones are made in kept text.
    LastMessageHost quiet;
    ICharLevelsHost::Set(&quiet);
    // Four reports get the special cases out of the way: the first pays the first-time 3 and the
    // third reaches the goal of 3 with a message of its own. The two measured reports are then
    // plain ones worth 1 point.
    for (int32_t i = 0; i < 4; ++i)
        levels->AddExperience("crash_block", -1, 1.0f);
    testsupport::allocprobe::Arm();
    levels->AddExperience("crash_block", -1, 1.0f);
    levels->AddExperience("crash_block", -1, 1.0f);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_EQ(quiet.last, "1 experience obtained.");
    // The four reports and the goal give 5 messages and the measured pair 2 more, so both measured
    // calls did reach the host and the zero above is no sign of silence.
    EXPECT_GE(quiet.count, 6);
    // quiet is a local and ends here, before TearDown, so the fixture's host is put back.
    ICharLevelsHost::Set(&host);
}

} // namespace

TEST(CharLevelsFileTest, LevelRowsTakeTheLeadingDigitsAndCarryMissingNumbers)
{
    struct Case
    {
        const char* text;
        std::vector<std::array<int32_t, 3>> rows;
    };
    // A row stands for a line, even one without a digit, but the end of the last line opens no
    // further row. In "7x  900x 4" each number stops at its first other character and the double
    // space counts as one gap, giving 7, 900, 4. A fourth number is ignored.
    const Case cases[] = {
        {"0 100 1\n1 250 2\n2 500 3\n", {{0, 100, 1}, {1, 250, 2}, {2, 500, 3}}},
        // A first line with fewer numbers takes 0; later ones keep the previous line's numbers,
        // an empty line too.
        {"5\n1 250\n\n7x  900x 4", {{5, 0, 0}, {1, 250, 0}, {1, 250, 0}, {7, 900, 4}}},
        {"  3   40   2  9\r\n", {{3, 40, 2}}},
        {"", {}},
        {"a b c\n", {{0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::vector<CharLevels::LevelRow> rows = CharLevels::ParseLevelRows(c.text);
        // The loop below indexes both lists by the same i, so a difference in size has to stop the
        // test here.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ(rows[i].first, c.rows[i][0]) << i;
            EXPECT_EQ(rows[i].threshold, c.rows[i][1]) << i;
            EXPECT_EQ(rows[i].multiplier, c.rows[i][2]) << i;
        }
    }
}

// Load logs at most one line however many rows are at fault. With some usable level left it is
// information; when the table gives no level it is an error. Carried numbers, leading spaces and
// blank lines follow the rule and are not reported.
TEST_F(CharLevelsTest, TheLevelsFileTellsOnceTheLinesItCouldNotUse)
{
    const std::string file = "Data file 'data/char_levels.txt'";
    const std::string expected = "whole numbers separated by single spaces: first threshold multiplier";
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<std::array<int32_t, 3>> rows;
        int level; // -1: nothing is logged
        std::string says;
    };
    // Only spaces separate numbers. "0\t100\t1" is one word whose leading digits give 0, and the
    // two missing numbers become 0 on a first line. In "1,250,2" the first number is 1 and the
    // threshold is carried from the line before, again 0. In the error cases that have rows, no
    // threshold is above 0.
    const Case cases[] = {
        {"tabs between the numbers",
         "0\t100\t1\n1 250 2\n",
         {{0, 0, 0}, {1, 250, 2}},
         CoreServices::kInfo,
         file + ": 1 line not used as written: line 1 (expected " + expected + ")"},
        {"',' separators",
         "0,100,1\n1,250,2\n",
         {{0, 0, 0}, {1, 0, 0}},
         CoreServices::kError,
         file + " gives no level; 2 lines not used as written: lines 1, 2 (expected " + expected + ")"},
        {"a spreadsheet's quotes",
         "\"0\" \"100\" \"1\"\n",
         {{0, 0, 0}},
         CoreServices::kError,
         file + " gives no level; 1 line not used as written: line 1 (expected " + expected + ")"},
        {"shorter lines and spaces carry numbers as the rule says",
         "5\n  1 250\n\n",
         {{5, 0, 0}, {1, 250, 0}, {1, 250, 0}},
         -1,
         ""},
        {"an empty file", "", {}, CoreServices::kError, file + " gives no level"},
    };
    for (const Case& c : cases)
    {
        dir.Write(CharLevels::kLevelsFile, c.text);
        // Cleared after the file is written and right before Load, so the lines counted below come
        // from this one read.
        log.Clear();
        levels->Load();
        // The same levels object is loaded again for each case, so this also shows that Load
        // replaces the rows of the case before and does not add to them.
        ASSERT_EQ(levels->GetRows().size(), c.rows.size()) << c.what;
        for (size_t i = 0; i < c.rows.size(); ++i)
        {
            const CharLevels::LevelRow& row = levels->GetRows()[i];
            EXPECT_EQ((std::array<int32_t, 3>{row.first, row.threshold, row.multiplier}), c.rows[i])
                << c.what << " " << i;
        }
        ASSERT_EQ(log.lines.size(), c.level < 0 ? 0u : 1u) << c.what;
        if (c.level >= 0)
        {
            EXPECT_EQ(log.levels[0], c.level) << c.what;
            EXPECT_EQ(log.lines[0], c.says) << c.what;
        }
    }
    // Without the file the table is empty and nothing is said.
    std::filesystem::remove(dir / CharLevels::kLevelsFile);
    log.Clear();
    levels->Load();
    EXPECT_TRUE(levels->GetRows().empty());
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();

    // The shipped levels are read whole.
    EnterShippedContent();
    levels->Load();
    EXPECT_GE(levels->GetRows().size(), 5u);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty log.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(CharLevelsTest, TheFilesAreReadIntoTheTables)
{
    ASSERT_EQ(levels->GetRows().size(), 3u);
    ASSERT_EQ(levels->GetRules().size(), 3u);
    EXPECT_EQ(levels->GetRules()[0].command, "build_block");
    EXPECT_EQ(levels->GetRules()[0].first, 50);
    EXPECT_EQ(levels->GetRules()[0].value, 5);
    EXPECT_TRUE(levels->GetRules()[0].firstTime);
    // A goal's "first" attribute ends up as its bonus and its "count" as the count to reach.
    ASSERT_EQ(levels->GetAchievements().size(), 2u);
    EXPECT_EQ(levels->GetAchievements()[0].bonus, 100);
    EXPECT_EQ(levels->GetAchievements()[0].count, 3);
    EXPECT_EQ(levels->GetLevel(), 1);
    EXPECT_EQ(levels->GetExperience(), 0);
}

TEST_F(CharLevelsTest, MissingOrBrokenFilesLeaveTheTablesEmpty)
{
    std::filesystem::remove(CharLevels::kLevelsFile);
    // The text breaks off inside an element, so it cannot be parsed; the rules and goals must come
    // out empty and not keep what SetUp had loaded.
    dir.Write(CharLevels::kRulesFile, "<levels><experience><exp cmd=\"x\"");
    levels->Load();
    EXPECT_TRUE(levels->GetRows().empty());
    EXPECT_TRUE(levels->GetRules().empty());
    EXPECT_TRUE(levels->GetAchievements().empty());
    // With no rows the level stays where it is; with no rules an event gives nothing.
    levels->AddPoints(10000);
    EXPECT_EQ(levels->GetLevel(), 1);
    levels->AddExperience("build_block", -1, 1.0f);
    EXPECT_EQ(levels->GetExperience(), 10000);
}

TEST_F(CharLevelsTest, ThresholdsRaiseTheLevelWithTheBarAndTheSteps)
{
    // 120 is past the 100 of row 0, yet nothing happens: at level 1 only row 1 is looked at.
    levels->AddPoints(120);
    EXPECT_EQ(levels->GetLevel(), 1) << "row 1's threshold is 250";
    EXPECT_TRUE(host.gained.empty());
    // 120 + 130 is exactly 250, so reaching a threshold is enough; it need not be exceeded.
    levels->AddPoints(130);
    EXPECT_EQ(levels->GetLevel(), 2);
    EXPECT_EQ(host.tutorials, std::vector<std::string>{"level_up"});
    EXPECT_EQ(host.gained, std::vector<int32_t>{2});
    EXPECT_TRUE(levels->IsDirty());
    levels->AddPoints(10);
    const CharLevels::Bar bar = levels->GetBar();
    EXPECT_EQ(bar.experience, 260);
    EXPECT_EQ(bar.end, 500);
    // The span is the distance between the thresholds of rows 1 and 2, 500 - 250. With 260 points
    // the bar shows 1 - 240 / 250 = 0.04.
    EXPECT_EQ(bar.span, 250) << "the bar fills to 1 - (500 - 260) / 250";
    // At the top of the table the bar runs to the experience itself.
    levels->AddPoints(300);
    EXPECT_EQ(levels->GetLevel(), 3);
    EXPECT_EQ(levels->GetBar().end, 560);
    EXPECT_EQ(levels->GetBar().span, 560);
}

TEST_F(CharLevelsTest, PointsOverSeveralThresholdsTakeEveryLevelsSteps)
{
    std::string text;
    // Row i has the threshold 100 * (i + 1), so level n ends at 100 * (n + 1). With 1450 points
    // the climb passes row 13 with 1400 and stops at row 14 with 1500, which leaves level 14.
    for (int i = 0; i < 16; ++i)
        text += std::to_string(i) + " " + std::to_string(100 * (i + 1)) + " 1\n";
    dir.Write(CharLevels::kLevelsFile, text);
    levels->Load();
    levels->AddPoints(1450);
    EXPECT_EQ(levels->GetLevel(), 14);
    EXPECT_EQ(host.tutorials, std::vector<std::string>{"level_up"}) << "level 2 was passed on the way";
    EXPECT_EQ(host.gained, std::vector<int32_t>{14}) << "the game's steps once, for the new level";
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_HEAD_OF_CLAN"));
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_HARDCORE_GAME")) << "only in the permanent-death mode";
}

TEST_F(CharLevelsTest, TheLevelUpWindowWaitsForAFreeDialogSlot)
{
    // Exactly enough for level 2. The window is not opened at once: the level is remembered as
    // pending and a timer is started, whose handler the test then calls itself without waiting.
    levels->AddPoints(250);
    EXPECT_EQ(levels->GetPendingLevelUpWindow(), 2);
    EXPECT_NE(engTimerManager::Instance()->Find(HashString("levelUp_d").Hash()), nullptr);
    host.dialogShown = true;
    // A busy dialog leaves the pending level in place for a later try. Once the window has opened,
    // the pending level goes back to 0, so the third call opens nothing a second time.
    levels->OnLevelUpTimer();
    EXPECT_TRUE(host.windows.empty());
    host.dialogShown = false;
    levels->OnLevelUpTimer();
    EXPECT_EQ(host.windows, std::vector<int32_t>{2});
    EXPECT_EQ(levels->GetPendingLevelUpWindow(), 0);
    levels->OnLevelUpTimer();
    EXPECT_EQ(host.windows.size(), 1u);
}

TEST_F(CharLevelsTest, ABiomeLevelMarkedByItsElementEarnsNothingAndOpensNoWindow)
{
    // It is the presence of the element that marks a biome, whatever its text: the empty text
    // counts just like "1", and only a null mark leaves the element out.
    const struct
    {
        const char* what;
        const char* mark; // null: the level has no biome element
        bool biome;
    } cases[] = {
        {"a colony level", nullptr, false},
        {"the element alone, as the level files write it", "", true},
        {"the element with a number", "1", true},
    };
    for (const auto& c : cases)
    {
        LevelConfig::ReleaseInstance();
        if (c.mark)
            LevelConfig::Instance()->SetText("params/isBiome", String(c.mark));
        CharLevels::ReleaseInstance();
        levels = CharLevels::Instance();
        levels->AddPoints(250);
        EXPECT_EQ(levels->GetExperience(), c.biome ? 0 : 250) << c.what;
        EXPECT_EQ(levels->GetLevel(), c.biome ? 1 : 2) << c.what;
        // A level-up window a colony level left waiting stays shut once the biome level runs.
        LevelConfig::ReleaseInstance();
        CharLevels::ReleaseInstance();
        levels = CharLevels::Instance();
        levels->AddPoints(250);
        ASSERT_EQ(levels->GetPendingLevelUpWindow(), 2) << c.what;
        if (c.mark)
            LevelConfig::Instance()->SetText("params/isBiome", String(c.mark));
        // The host lives through all cases, so windows opened by an earlier one are dropped first.
        host.windows.clear();
        levels->OnLevelUpTimer();
        EXPECT_EQ(host.windows.empty(), c.biome) << c.what;
    }
    LevelConfig::ReleaseInstance();
}

TEST_F(CharLevelsTest, RulesPayFirstThenTheirValueTimesMultiplierAndFactor)
{
    levels->AddExperience("build_block", -1, 1.0f);
    EXPECT_EQ(levels->GetExperience(), 50);
    EXPECT_EQ(host.messages, std::vector<std::string>{"50 experience obtained."});
    levels->AddExperience("build_block", -1, 1.0f);
    EXPECT_EQ(levels->GetExperience(), 55);
    // The factor applies to the first payment too: 10 * 2.5 = 25, from 55 to 80.
    levels->AddExperience("kill_monster", -1, 2.5f);
    EXPECT_EQ(levels->GetExperience(), 80);
    // 10 * 0.25 is 2.5. The message shows the fraction, but only 2 whole points are added, 80 to
    // 82.
    levels->AddExperience("kill_monster", -1, 0.25f);
    EXPECT_EQ(host.messages.back(), "2.5 experience obtained.");
    EXPECT_EQ(levels->GetExperience(), 82) << "points are whole";
    // Level 2: row 1's multiplier 2.
    levels->AddPoints(250 - 82);
    ASSERT_EQ(levels->GetLevel(), 2);
    const int32_t before = levels->GetExperience();
    levels->AddExperience("build_block", -1, 1.0f);
    // 5 points times the multiplier 2 times the factor 1.
    EXPECT_EQ(levels->GetExperience() - before, 10);
    // Commands without a rule give nothing and say nothing.
    const size_t said = host.messages.size();
    // Commands are compared with their case, so this spelling finds no rule.
    levels->AddExperience("Build_Block", -1, 1.0f);
    EXPECT_EQ(levels->GetExperience() - before, 10);
    EXPECT_EQ(host.messages.size(), said);
}

TEST_F(CharLevelsTest, CountedGoalsPayOnceWhenTheCountIsReached)
{
    for (int i = 1; i <= 5; ++i)
    {
        const int32_t before = levels->GetExperience();
        levels->AddExperience("crash_block", -1, 1.0f);
        // The first report pays 3 and later ones 1; the third adds the goal's 100 to its own 1.
        // Over five reports that is 3 + 4 + 100 = 107, and reports 4 and 5 show that the goal does
        // not pay again.
        const int32_t expected = (i == 1 ? 3 : 1) + (i == 3 ? 100 : 0);
        EXPECT_EQ(levels->GetExperience() - before, expected) << "report " << i;
    }
    // The third report gives two messages, its own at index 2 and then the goal's at index 3.
    EXPECT_EQ(host.messages[3], "100 experience for achievements.");
    // A value counts only when it reaches the goal's count.
    for (int32_t value : {5, 2, 6, 100, 6, 6, 6, 6})
        levels->AddExperience("build_house", value, 1.0f);
    EXPECT_EQ(levels->GetAchievements()[1].counter, 6);
    EXPECT_EQ(levels->GetExperience(), 3 + 4 + 100 + 40);
}

TEST_F(CharLevelsTest, AClientOfTheSecondLayerGetsItsShareAndSendsItsLevel)
{
    NetworkHelper::SetHlkClientExists(true);
    const struct
    {
        // A client gets half the points rounded down but never less than 1: 7 gives 3, 1 gives 1,
        // and even -5 gives 1.
        int32_t points, gained;
    } cases[] = {{1, 1}, {7, 3}, {2, 1}, {-5, 1}};
    for (const auto& c : cases)
    {
        const int32_t before = levels->GetExperience();
        levels->AddPoints(c.points);
        EXPECT_EQ(levels->GetExperience() - before, c.gained) << c.points;
    }
    const int32_t before = levels->GetExperience();
    levels->AddExperience("kill_monster", -1, 1.0f);
    EXPECT_EQ(levels->GetExperience(), before) << "kills give a client nothing";

    levels->OnFiveSecondsTick();
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    // The id 85, then the level and the experience as 4-byte numbers, lowest byte first. The gains
    // above add up to 1 + 3 + 1 + 1 = 6, so one byte is enough for the experience.
    const std::vector<uint8_t> expected{85, 1, 0, 0, 0, static_cast<uint8_t>(before), 0, 0, 0};
    EXPECT_EQ(NetworkHelper::GetSentMessages()[0].bytes, expected);
    levels->OnFiveSecondsTick();
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 1u) << "nothing changed since";
}

TEST_F(CharLevelsTest, AReceivedLevelIsCheckedBeforeUse)
{
    const struct
    {
        std::vector<uint8_t> bytes;
        bool taken;
    } cases[] = {
        {{85, 3, 0, 0, 0, 0x2c, 1, 0, 0}, true},  {{85, 4, 0, 0, 0, 1, 0, 0, 0}, true},
        {{85, 5, 0, 0, 0, 1, 0, 0, 0}, false},    {{85, 0, 0, 0, 0, 1, 0, 0, 0}, false},
        {{85, 2, 0, 0, 0, 0, 0, 0, 0x80}, false}, {{85, 2, 0, 0, 0, 1, 0, 0}, false},
        {{84, 2, 0, 0, 0, 1, 0, 0, 0}, false},
    };
    for (const auto& c : cases)
    {
        // Set anew for each case, because an accepted message changes both numbers; no case
        // carries an experience of 7, so a refused one that left a trace would show.
        levels->SetLevel(1);
        levels->SetExperience(7);
        EXPECT_EQ(levels->ApplyNetMessage(c.bytes.data(), c.bytes.size()), c.taken);
        if (c.taken)
            EXPECT_EQ(levels->MakeNetMessage(), c.bytes);
        else
        {
            EXPECT_EQ(levels->GetLevel(), 1);
            EXPECT_EQ(levels->GetExperience(), 7);
        }
    }
}

TEST_F(CharLevelsTest, FirstTimeAndGoalStateSurviveSavingAndLoading)
{
    levels->AddExperience("build_block", -1, 1.0f);
    for (int i = 0; i < 3; ++i)
        levels->AddExperience("crash_block", -1, 1.0f);
    const std::vector<uint8_t> saved = Saved();
    // 50 for the block and 3 + 1 + 1 + 100 for the crashes make 155. A flag of 1 means the first
    // time is still to come, as for the unused kill_monster. The goal that has paid is written
    // with its done byte at 0 and its counter at 3, so the counter must come back too or the goal
    // could pay again.
    EXPECT_EQ(saved, Record(1, 155, {0, 1, 0}, {{0, 3}, {0, 0}}));

    // Brings the first-time flags back, so whatever is found after LoadState can only come from
    // the record.
    levels->Reset();
    EXPECT_TRUE(levels->GetRules()[0].firstTime);
    MemoryByteStream in(saved);
    ASSERT_TRUE(levels->LoadState(in));
    EXPECT_EQ(levels->GetExperience(), 155);
    levels->AddExperience("build_block", -1, 1.0f);
    EXPECT_EQ(levels->GetExperience(), 160) << "the first time is over";
    levels->AddExperience("crash_block", -1, 1.0f);
    EXPECT_EQ(levels->GetExperience(), 161) << "the goal paid before the save";
}

TEST_F(CharLevelsTest, ASaveWithOtherRuleCountsStaysInStep)
{
    // More entries than loaded rules: the surplus is skipped and the end marker still found.
    MemoryByteStream more(Record(2, 300, {0, 0, 1, 0, 0}, {{1, 9}, {0, 4}, {1, 1}}));
    ASSERT_TRUE(levels->LoadState(more));
    EXPECT_EQ(levels->GetLevel(), 2);
    EXPECT_FALSE(levels->GetRules()[0].firstTime);
    EXPECT_TRUE(levels->GetRules()[2].firstTime);
    EXPECT_TRUE(levels->GetAchievements()[0].done);
    EXPECT_EQ(levels->GetAchievements()[1].counter, 4);
    // Fewer: the rest of the rules keep their state.
    MemoryByteStream fewer(Record(3, 600, {1}, {}));
    ASSERT_TRUE(levels->LoadState(fewer));
    EXPECT_TRUE(levels->GetRules()[0].firstTime);
    EXPECT_FALSE(levels->GetRules()[1].firstTime);
    EXPECT_EQ(levels->GetAchievements()[1].counter, 4);
    EXPECT_EQ(Saved(), Record(3, 600, {1, 0, 1}, {{1, 9}, {0, 4}})) << "written with the loaded counts";
}

TEST_F(CharLevelsTest, ABadRecordIsRefusedAndChangesNothing)
{
    levels->SetLevel(2);
    levels->SetExperience(260);
    const std::vector<uint8_t> good = Record(3, 700, {0}, {{1, 2}});
    std::vector<uint8_t> hugeCount = good;
    // Byte 8 is the lowest and byte 11 the highest of the flag count, which becomes 0x7f0000ff,
    // over two thousand million entries in a record of 26 bytes. It has to be refused by what the
    // stream can hold, not by trying to read them.
    hugeCount[8] = 0xff;
    hugeCount[11] = 0x7f;
    std::vector<uint8_t> negative = Record(3, 700, {}, {});
    negative[8] = 0xff;
    negative[9] = negative[10] = negative[11] = 0xff;
    // In order: nothing at all, a cut inside the experience, the huge count, a count of -1, a
    // missing end marker, and a cut inside the goal's counter.
    const std::vector<std::vector<uint8_t>> bad = {{},
                                                   std::vector<uint8_t>(good.begin(), good.begin() + 6),
                                                   hugeCount,
                                                   negative,
                                                   std::vector<uint8_t>(good.begin(), good.end() - 4),
                                                   std::vector<uint8_t>(good.begin(), good.end() - 6)};
    for (const std::vector<uint8_t>& bytes : bad)
    {
        MemoryByteStream in(bytes);
        EXPECT_FALSE(levels->LoadState(in)) << bytes.size();
        EXPECT_EQ(levels->GetLevel(), 2);
        EXPECT_EQ(levels->GetExperience(), 260);
        // The good record carries 0 for this rule, so a flag still true shows that LoadState
        // applies nothing until the whole record, end marker included, has been read.
        EXPECT_TRUE(levels->GetRules()[0].firstTime);
    }
}

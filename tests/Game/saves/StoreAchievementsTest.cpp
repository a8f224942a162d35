// The achievements and statistics over the offline store: the statistics arriving at the pump,
// the request rules, the creative-game rule, the stored-value bounds, the store's callbacks and
// the world-file block at each version.
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The hooks are plain functions without a context argument, so what they answer and record lives
// in these statics; SetUp resets the flag and the granted list.
bool s_creative = false;
bool IsCreative() { return s_creative; }
std::vector<std::string> s_granted;
std::string s_folder;
// Takes one UTF-16 unit per byte, which is right for ASCII paths. s_folder must be filled before
// anything asks for the user folder.
std::u16string TestUserFolder() { return std::u16string(s_folder.begin(), s_folder.end()) + u"/"; }
void Granted(const std::string& key) { s_granted.push_back(key); }

// Every test starts with the store up and the statistics asked for but not yet received. Answers
// wait in the store's queue until Store::RunCallbacks, so a test decides by its pump calls which
// side of the arrival it looks at. Backend() reaches the store directly, past StoreAchievements,
// to prepare values or to see what was really sent.
class StoreAchievementsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_creative = false;
        s_granted.clear();
        // The store comes first, because Init of the achievements already sends it a request.
        Store::Init();
        StoreAchievements::Init(nullptr);
        StoreAchievements::SetCreativeGameHook(&IsCreative);
        StoreAchievements::SetGrantedHook(&Granted);
    }
    void TearDown() override
    {
        StoreAchievements::SetCreativeGameHook(nullptr);
        StoreAchievements::SetGrantedHook(nullptr);
        // The user of the store goes down before the store. ClearRecord then empties the marks and
        // counters, which would otherwise reach the next test.
        StoreAchievements::Shutdown();
        StoreAchievements::ClearRecord();
        Store::Shutdown();
    }
    static Store::IStoreBackend& Backend() { return *Store::Backend(); }
    static Store::UserId User() { return Store::GetCurrentUser(); }
    static bool StoreHas(const char* key) { return Store::IsAchievementSet(key); }
    static int32_t StoreInt(const char* key)
    {
        // Stays 0 if the store does not fill it in, so a statistic that was never written reads as
        // zero.
        int32_t value = 0;
        Backend().GetStat(User(), key, value);
        return value;
    }
};

// Little-endian bytes of a block.
struct Block
{
    std::vector<uint8_t> v;
    // Returns the block itself, so that a whole file layout can be written as one chain.
    Block& U8(uint8_t b)
    {
        v.push_back(b);
        return *this;
    }
    // Low byte first: 1000 becomes E8 03 00 00. The cast to unsigned keeps the shifts free of
    // sign, so -1 gives four FF bytes.
    Block& I32(int32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
        return *this;
    }
};
} // namespace

TEST_F(StoreAchievementsTest, TheStatisticsArriveAtThePumpAndAreLogged)
{
    EXPECT_TRUE(StoreAchievements::IsStarted());
    EXPECT_FALSE(StoreAchievements::IsInitialised()) << "the answer waits for the pump";
    testsupport::CoreLogCapture log;
    // Set after the request went out but before the pump, and still found in the log: the values
    // are read when the answer is handled.
    Backend().SetStat(User(), "stat_ach_world_keeper", 2.5f);
    Store::RunCallbacks();
    EXPECT_TRUE(StoreAchievements::IsInitialised());
    EXPECT_EQ(log.Containing("Received stats and achievements").size(), 1u);
    EXPECT_EQ(log.Containing("stat_ach_world_keeper : 2.5").size(), 1u);
    EXPECT_EQ(log.Containing("stat_ach_fortress_keeper : 0").size(), 1u);
}

TEST_F(StoreAchievementsTest, TheTableHasItsRowsAndUnlockedMarksComeFromTheStore)
{
    EXPECT_EQ(StoreAchievements::FindRow("ACH_KILL_GOBLINS"), 0);
    EXPECT_EQ(StoreAchievements::FindRow("ACH_CAN_DIG_CAN_FLY"), 80);
    EXPECT_EQ(StoreAchievements::FindRow(StoreAchievements::kExplosionsAchievement), 35);
    EXPECT_EQ(StoreAchievements::FindRow("ach_kill_goblins"), -1) << "exact keys";
    // Unlocked in the store alone; no request was made here, so the mark can only come from the
    // arriving statistics.
    Backend().SetAchievement(User(), "ACH_CASTLE");
    Store::RunCallbacks();
    EXPECT_TRUE(StoreAchievements::IsAchievedByName("ACH_CASTLE"));
    EXPECT_FALSE(StoreAchievements::IsAchievedByName("ACH_castle"));
    EXPECT_FALSE(StoreAchievements::IsAchievedByName("ACH_NOT_A_ROW"));
}

TEST_F(StoreAchievementsTest, ARequestBeforeTheStatisticsIsKeptAndResent)
{
    const int32_t row = StoreAchievements::FindRow("ACH_RAILWAYMAN");
    // False means that nothing was sent, yet the row is marked as requested, and that mark is what
    // the resend works from.
    EXPECT_FALSE(StoreAchievements::SetAchievement(row, "ACH_RAILWAYMAN", false));
    EXPECT_TRUE(StoreAchievements::IsRequested(row));
    EXPECT_FALSE(StoreHas("ACH_RAILWAYMAN"));
    StoreAchievements::AddStat(0, "stat_ach_liberator", 3);
    Store::RunCallbacks();
    EXPECT_EQ(StoreInt("stat_ach_liberator"), 0) << "a statistic before the arrival is dropped";
    // Sends the rows that are requested but not yet marked as stored. The stored mark is not set
    // by sending; it follows when the pump delivers the store's confirmation, hence the second
    // RunCallbacks.
    StoreAchievements::ResendPendingAchievements();
    EXPECT_TRUE(StoreHas("ACH_RAILWAYMAN"));
    EXPECT_FALSE(StoreAchievements::IsStoredMark(row));
    Store::RunCallbacks();
    EXPECT_TRUE(StoreAchievements::IsStoredMark(row));
    EXPECT_TRUE(StoreAchievements::GetEntry(row)->achieved);
    // The hook ran once, for the confirmation, and not for the early request or the resend.
    EXPECT_EQ(s_granted, (std::vector<std::string>{"ACH_RAILWAYMAN"}));
    // Confirmed: nothing is sent again.
    Backend().ClearAchievement(User(), "ACH_RAILWAYMAN");
    // With the unlock removed behind the object's back, a second send would show as the key being
    // set again.
    StoreAchievements::ResendPendingAchievements();
    EXPECT_FALSE(StoreHas("ACH_RAILWAYMAN"));
}

TEST_F(StoreAchievementsTest, ASecondRequestSendsNothingUnlessForced)
{
    Store::RunCallbacks();
    EXPECT_TRUE(StoreAchievements::SetAchievement("ACH_CASTLE"));
    // Clearing the key in the store makes it visible whether the next call sends anything. The
    // requested mark stays, and it alone stops the unforced call.
    Backend().ClearAchievement(User(), "ACH_CASTLE");
    EXPECT_FALSE(StoreAchievements::SetAchievement("ACH_CASTLE"));
    EXPECT_FALSE(StoreHas("ACH_CASTLE"));
    EXPECT_TRUE(StoreAchievements::SetAchievement(StoreAchievements::FindRow("ACH_CASTLE"), "ACH_CASTLE", true));
    EXPECT_TRUE(StoreHas("ACH_CASTLE"));
    // The key sent is the caller's.
    EXPECT_TRUE(StoreAchievements::SetAchievement(12, "OTHER_KEY", true));
    EXPECT_TRUE(StoreHas("OTHER_KEY"));
}

TEST_F(StoreAchievementsTest, TheCreativeGameRuleAllowsOnlyItsAchievementsAndStatistics)
{
    Store::RunCallbacks();
    s_creative = true;
    struct Case
    {
        int32_t row;
        bool allowed;
    };
    // The allowed rows are 56 to 58 and 61 to 62; the cases take these and the rows on both sides
    // of each range.
    for (const Case& c : {Case{55, false}, Case{56, true}, Case{57, true}, Case{58, true}, Case{59, false},
                          Case{60, false}, Case{61, true}, Case{62, true}, Case{63, false}, Case{0, false}})
    {
        const char* key = StoreAchievements::kAchievementKeys[c.row];
        StoreAchievements::SetAchievement(c.row, key, false);
        // A refused request must leave no mark either, or a later resend would send it after all.
        EXPECT_EQ(StoreAchievements::IsRequested(c.row), c.allowed) << c.row;
        EXPECT_EQ(StoreHas(key), c.allowed) << c.row;
    }
    for (int32_t stat = 0; stat < StoreAchievements::kStatCount; ++stat)
    {
        const char* key = StoreAchievements::kStatKeys[stat];
        if (StoreAchievements::IsFloatStat(stat))
        {
            StoreAchievements::AddStatFloat(stat, key, 1.0f);
            float value = 0.0f;
            Backend().GetStat(User(), key, value);
            // Of all statistics only the float ones at 6 and 8 still count in a creative game; the
            // whole-number ones are all refused.
            EXPECT_EQ(value > 0.0f, stat == 6 || stat == 8) << stat;
        }
        else
        {
            StoreAchievements::AddStat(stat, key, 1);
            EXPECT_EQ(StoreInt(key), 0) << stat;
        }
    }
    s_creative = false;
    // Row 59 was refused in the loop above. It passes now without a new Init, so the hook is asked
    // at each request.
    StoreAchievements::SetAchievement(59, "ACH_GIFTED_RESEARCHER", false);
    EXPECT_TRUE(StoreHas("ACH_GIFTED_RESEARCHER")) << "outside a creative game";
}

TEST_F(StoreAchievementsTest, AStoredValueOutsideTheBoundsCountsAsZero)
{
    Store::RunCallbacks();
    struct Case
    {
        int32_t stored;
        int32_t expected;
    };
    // The new value is the stored one plus 5 if the stored one is from 0 to 9999, and otherwise 5
    // alone. So 9999 gives 10004, while 10000 and 12000 start again from zero. The bound is on the
    // value read, not on the sum: a further add on 10004 would start from zero too.
    for (const Case& c : {Case{12000, 5}, Case{9999, 10004}, Case{0, 5}, Case{-1, 5}, Case{10000, 5}})
    {
        Backend().SetStat(User(), "stat_ach_liberator", c.stored);
        StoreAchievements::AddStat(0, "stat_ach_liberator", 5);
        EXPECT_EQ(StoreInt("stat_ach_liberator"), c.expected) << c.stored;
        EXPECT_EQ(StoreAchievements::GetStat(0), c.expected);
    }
    struct FloatCase
    {
        float stored;
        float expected;
    };
    // The float bound is also 9999: 9999.0 still counts and 9999.5 does not. NaN compares false
    // with everything, so a check that only asks "below zero or above the bound" would let it
    // through and spoil the sum.
    for (const FloatCase& c : {FloatCase{9999.0f, 10000.0f}, FloatCase{9999.5f, 1.0f}, FloatCase{-0.5f, 1.0f},
                               FloatCase{std::nanf(""), 1.0f}})
    {
        Backend().SetStat(User(), "stat_ach_builder", c.stored);
        StoreAchievements::AddStatFloat(8, "stat_ach_builder", 1.0f);
        float value = 0.0f;
        Backend().GetStat(User(), "stat_ach_builder", value);
        // Exact comparison is fine here, as these sums are whole numbers that a float holds
        // exactly.
        EXPECT_EQ(value, c.expected) << c.stored;
    }
}

TEST_F(StoreAchievementsTest, ProgressIsShownWithoutAnUnlockAndOtherAppsAreIgnored)
{
    Store::RunCallbacks();
    const int32_t row = StoreAchievements::FindRow("ACH_MINER_MASTER");
    Store::UserAchievementStored progress;
    progress.gameId = Store::GetAppId();
    progress.name = "ACH_MINER_MASTER";
    // 3 of 10 is a progress message, which arrives as the same callback type as an unlock; the
    // numbers tell them apart.
    progress.currentProgress = 3;
    progress.maxProgress = 10;
    Store::PostCallback(progress);
    Store::UserAchievementStored foreign;
    // Same achievement name but another app's id, so the id alone must keep it from marking the
    // row.
    foreign.gameId = Store::GetAppId() + 1;
    foreign.name = "ACH_MINER_MASTER";
    Store::PostCallback(foreign);
    Store::UserStatsReceived failed;
    failed.gameId = Store::GetAppId() + 1;
    failed.result = Store::kResultFail;
    testsupport::CoreLogCapture log;
    Store::PostCallback(failed);
    Store::RunCallbacks();
    EXPECT_FALSE(StoreAchievements::IsStoredMark(row));
    EXPECT_FALSE(StoreAchievements::GetEntry(row)->achieved);
    EXPECT_TRUE(s_granted.empty());
    EXPECT_TRUE(log.Containing("RequestStats - failed").empty()) << "another app's answer";
    EXPECT_EQ(Store::Offline()->GetShownProgress(User(), "ACH_MINER_MASTER"), (std::pair<uint32_t, uint32_t>(3, 10)));
    EXPECT_EQ(Store::PendingCallbacks(), 0u) << "showing progress answers nothing";
    // A failed answer of this app is logged and the object stays as it was.
    failed.gameId = Store::GetAppId();
    Store::PostCallback(failed);
    Store::RunCallbacks();
    EXPECT_EQ(log.Containing("RequestStats - failed, 2").size(), 1u);
}

TEST_F(StoreAchievementsTest, TheBlockSavesAndReadsBack)
{
    StoreAchievements::SetAchievement(3, "ACH_MONSTERS_WAVE", false);
    StoreAchievements::AddProgress(7, 4);
    StoreAchievements::SetBlockingFlag(1, true);
    testsupport::MemoryByteStream saved;
    // Rows 3 and 7 and flag 1 are set to different things, so values read from a wrong place would
    // show.
    ASSERT_TRUE(StoreAchievements::SaveState(saved));
    // Four bytes of count, 81 rows of six bytes (requested, four of counter, stored) and two
    // flags: 4 + 486 + 2 = 492. A change to the layout or to the number of rows changes this size
    // and needs a new save version.
    EXPECT_EQ(saved.Bytes().size(), 492u);
    // Emptied first, so that what is checked below comes from the bytes and not from memory.
    StoreAchievements::ClearRecord();
    saved.Rewind();
    // LoadState has no version argument; it takes the layout from this scope, which must be alive
    // during the call.
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    ASSERT_TRUE(StoreAchievements::LoadState(saved));
    EXPECT_TRUE(StoreAchievements::IsRequested(3));
    EXPECT_FALSE(StoreAchievements::IsStoredMark(3));
    EXPECT_EQ(StoreAchievements::GetProgress(7), 4);
    EXPECT_FALSE(StoreAchievements::GetBlockingFlag(0));
    EXPECT_TRUE(StoreAchievements::GetBlockingFlag(1));
    StoreAchievements::ResetCounters();
    EXPECT_EQ(StoreAchievements::GetProgress(7), 0);
    EXPECT_TRUE(StoreAchievements::IsRequested(3)) << "the marks stay";
}

TEST_F(StoreAchievementsTest, TheBlockIsReadAsEachVersionWroteIt)
{
    struct Case
    {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
        bool ok;
        bool requested0;
        bool stored0;
        int32_t counter0;
        int32_t counter27;
        bool flag1;
    };
    // Each version is the last one before a change of the layout, so an off-by-one in the version
    // checks is caught.
    const int before = SaveVersion::kWorldAchievements - 1;
    const int noStored = SaveVersion::kAchievementThirdByte - 1;
    const int noFlags = SaveVersion::kAchievementFlags - 1;
    const int flags = SaveVersion::kAchievementFlags;
    // Rows of five bytes: the requested mark and the counter. Row 0 is requested with counter 9,
    // row 1 is not, with counter 3.
    Block fiveBytes = Block().I32(2).U8(1).I32(9).U8(0).I32(3);
    // One row with the stored byte added, here 0 against a requested mark of 1, so that a copy of
    // the one into the other would show.
    Block sixBytes = Block().I32(1).U8(1).I32(9).U8(0);
    // One row of six bytes and then the two flags, of which the second is set.
    Block withFlags = Block().I32(1).U8(0).I32(2).U8(1).U8(0).U8(1);
    // Two rows more than the table holds. They must be read and dropped, or the flags would be
    // taken from the middle of row 81.
    Block surplus = Block().I32(83);
    for (int row = 0; row < 83; ++row)
        surplus.U8(row == 0 ? 1 : 0).I32(row).U8(1);
    // Each row's counter was its own number, so counter 27 must read 27; these last two bytes are
    // the flags.
    surplus.U8(0).U8(1);
    // The columns after the bytes are the result, the two marks of row 0, counters 0 and 27, and
    // flag 1. Failed loads expect counter 0 to be 5, the value set before loading: a bad block
    // must change nothing, even when its first row was whole. The version before the record
    // ignores its three bytes and sets counter 27 to 1.
    const std::vector<Case> cases = {
        {"before the record: a fresh one", before, {1, 2, 3}, true, false, false, 0, 1, false},
        {"no stored byte: requested copied", noStored, fiveBytes.v, true, true, true, 9, 0, false},
        {"stored byte, no flags", noFlags, sixBytes.v, true, true, false, 9, 0, false},
        {"flags", flags, withFlags.v, true, false, true, 2, 0, true},
        {"more than 81 rows", flags, surplus.v, true, true, true, 0, 27, true},
        {"cut row", flags, Block().I32(1).U8(1).I32(9).v, false, false, false, 5, 0, false},
        {"cut flags", flags, Block().I32(1).U8(1).I32(9).U8(1).U8(1).v, false, false, false, 5, 0, false},
        {"count beyond the bytes", flags, Block().I32(1000).U8(1).v, false, false, false, 5, 0, false},
        {"negative count", flags, Block().I32(-1).v, false, false, false, 5, 0, false},
        {"no count", flags, {1, 2}, false, false, false, 5, 0, false},
    };
    for (const Case& c : cases)
    {
        StoreAchievements::ClearRecord();
        // Gives the record a known content, so that a failed load can be told from one that
        // cleared it.
        StoreAchievements::AddProgress(0, 5);
        // Ends with each round, before the next one sets its own version.
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(c.bytes);
        EXPECT_EQ(StoreAchievements::LoadState(in), c.ok) << c.what;
        EXPECT_EQ(StoreAchievements::IsRequested(0), c.requested0) << c.what;
        EXPECT_EQ(StoreAchievements::IsStoredMark(0), c.stored0) << c.what;
        EXPECT_EQ(StoreAchievements::GetProgress(0), c.counter0) << c.what;
        EXPECT_EQ(StoreAchievements::GetProgress(27), c.counter27) << c.what;
        EXPECT_EQ(StoreAchievements::GetBlockingFlag(1), c.flag1) << c.what;
    }
    // Before the record only the immortality counter is set.
    StoreAchievements::ClearRecord();
    FileUtils::LoadVersionScope scope(before);
    testsupport::MemoryByteStream empty;
    // An empty stream is enough, since at this version nothing is read from it.
    ASSERT_TRUE(StoreAchievements::LoadState(empty));
    for (int32_t row = 0; row < StoreAchievements::kAchievementCount; ++row)
        EXPECT_EQ(StoreAchievements::GetProgress(row), row == StoreAchievements::kImmortalRow ? 1 : 0) << row;
}

TEST_F(StoreAchievementsTest, AnAchievementEarnedInPlayIsStillSetAfterARestart)
{
    testsupport::TempDir folder;
    // Filled before the hook is installed, because TestUserFolder builds its answer from it.
    s_folder = folder.Path();
    CoreServices::SetUserFolder(&TestUserFolder);
    // The store from SetUp started without this folder, so both parts are brought up again to work
    // in it.
    StoreAchievements::Shutdown();
    Store::Shutdown();
    Store::Init();
    StoreAchievements::Init(nullptr);
    // The statistics must have arrived before play, or the AddStat below would be dropped.
    Store::RunCallbacks();
    StoreAchievements::SetAchievement("ACH_CASTLE");
    StoreAchievements::AddStat(0, "stat_ach_liberator", 2);
    Store::RunCallbacks();
    // The program ends and starts again.
    StoreAchievements::Shutdown();
    Store::Shutdown();
    Store::Init();
    StoreAchievements::Init(nullptr);
    EXPECT_FALSE(StoreAchievements::IsAchievedByName("ACH_CASTLE")) << "not before the statistics arrive";
    Store::RunCallbacks();
    // The hook leads to a folder that belongs to this test, so it is removed before the test ends.
    CoreServices::SetUserFolder(nullptr);
    EXPECT_TRUE(StoreAchievements::IsAchievedByName("ACH_CASTLE"));
    EXPECT_EQ(StoreInt("stat_ach_liberator"), 2);
    // The mark loaded from the store stops a request just as an earlier request does.
    EXPECT_FALSE(StoreAchievements::SetAchievement("ACH_CASTLE")) << "unlocked already";
}

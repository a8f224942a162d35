// The achievements and statistics through the store client.
#include "Source/Game/saves/StoreAchievements.h"

#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string_view>

// Keys that named other works have keys of our own (rows 25, 35 and 44).
const char* const StoreAchievements::kAchievementKeys[kAchievementCount] = {"ACH_KILL_GOBLINS",
                                                                            "ACH_COLLECT_999_RESOURCES",
                                                                            "ACH_COLLECT_100_BONES",
                                                                            "ACH_MONSTERS_WAVE",
                                                                            "ACH_FIRST_VODUV",
                                                                            "ACH_COLLECT_100_BRAINS",
                                                                            "ACH_CAST_IMPS",
                                                                            "ACH_CHIKEN_CHASER",
                                                                            "ACH_FINISH_FIRST_LEVEL",
                                                                            "ACH_OPEN_ALL_BEASTIARY",
                                                                            "ACH_OCTOBERFEST",
                                                                            "ACH_CASTLE",
                                                                            "ACH_DWARF_KILLS",
                                                                            "ACH_ALL_SKILLS",
                                                                            "ACH_MEGA_CRAFTER",
                                                                            "ACH_ARCHERS_KILLS",
                                                                            "ACH_PEDESTRIAN",
                                                                            "ACH_DWARF_GOLD",
                                                                            "ACH_MORE_SLUGS",
                                                                            "ACH_SKELETON_BOSS_KILL",
                                                                            "ACH_I_FARAON",
                                                                            "ACH_FINISH_SECOND_LEVEL",
                                                                            "ACH_MEGAKILL_GOBLINS",
                                                                            "ACH_HARDCORE_GAME",
                                                                            "ACH_RAILWAYMAN",
                                                                            "ACH_TREASURY_BREAKER",
                                                                            "ACH_HEAD_OF_CLAN",
                                                                            "ACH_IMMORTAL",
                                                                            "ACH_MULTIKILLER",
                                                                            "ACH_TOTAL_VODUV",
                                                                            "ACH_LONG_PLAYING",
                                                                            "ACH_DWARF_KILLED_BY_MITE",
                                                                            "ACH_PERSISTENCE",
                                                                            "ACH_FINISH_THIRD_LEVEL",
                                                                            "ACH_GIANT_WORM_KILER",
                                                                            "ACH_TEN_BLASTS",
                                                                            "ACH_GOURMET",
                                                                            "ACH_MANUFACTURER",
                                                                            "ACH_BIBLIOPHILE",
                                                                            "ACH_GODS_PENALTY",
                                                                            "ACH_DISINSECTOR",
                                                                            "ACH_MINER_MASTER",
                                                                            "ACH_ARMAGEDDON",
                                                                            "ACH_SHOPING",
                                                                            "ACH_DEEP_WARDEN",
                                                                            "ACH_SLIDERS",
                                                                            "ACH_REVIVER",
                                                                            "ACH_LIBERATOR",
                                                                            "ACH_MULTIDWARF",
                                                                            "ACH_GREAT_CONQUEROR",
                                                                            "ACH_ALPHA_DWARF",
                                                                            "ACH_OVERBOOST",
                                                                            "ACH_GREAT_EXPLORER",
                                                                            "ACH_THIEF",
                                                                            "ACH_MERCENATIES_EXPLOITER",
                                                                            "ACH_BURST_OF_GREED",
                                                                            "ACH_WORLD_CREATOR",
                                                                            "ACH_WORLD_KEEPER",
                                                                            "ACH_GREAT_WORLD_KEEPER",
                                                                            "ACH_GIFTED_RESEARCHER",
                                                                            "ACH_GNOME_KHIRD",
                                                                            "ACH_BUILDERS",
                                                                            "ACH_OVERPOPULATION",
                                                                            "ACH_DONATOR",
                                                                            "ACH_GREAT_DONATOR",
                                                                            "ACH_YOU_WERE_DIGESTED",
                                                                            "AHC_KILL_BANSHEE",
                                                                            "ACH_COMPLETE_ROUT",
                                                                            "ACH_ENGINEER",
                                                                            "ACH_GREAT_ENGINEER",
                                                                            "ACH_CHIEF_COLLECTOR",
                                                                            "ACH_CHIEF_DEFENDER",
                                                                            "ACH_FORTRESS_KEEPER",
                                                                            "ACH_GREAT_FORTRESS_KEEPER",
                                                                            "ACH_PERFECTION",
                                                                            "ACH_SOMETHING_FROM_DEPTHS",
                                                                            "ACH_RIDDLE_SPHINX",
                                                                            "ACH_TWO_HEADS",
                                                                            "ACH_DEFEAT_BEAST_INSIDE",
                                                                            "ACH_GOBLIN_WYVERN",
                                                                            "ACH_CAN_DIG_CAN_FLY"};

// The position of a key is its index in the calls, so a reorder breaks the rules tied to numbers:
// IsFloatStat names 6, 8 and 11, IsCreativeStatRefused lets 6 and 8 through, and the header fixes
// 7 as kStatGnomeKhird and 9 as kStatGreatDonator. A new key needs kStatCount raised with it.
const char* const StoreAchievements::kStatKeys[kStatCount] = {
    "stat_ach_liberator",      "stat_ach_multidwarf",     "stat_ach_great_conqueror", "stat_ach_alpha_dwarf",
    "stat_ach_great_explorer", "stat_ach_burst_of_greed", "stat_ach_world_keeper",    "stat_ach_gnome_khird",
    "stat_ach_builder",        "stat_ach_great_donator",  "stat_ach_kill_banshee",    "stat_ach_fortress_keeper"};

// What the store says of the user, kept apart from the world's marks: SaveState does not write it
// and ClearRecord leaves it alone. Init empties it, OnUserStatsReceived fills it, and
// OnAchievementStored sets single unlocked marks.
StoreAchievements::Entry StoreAchievements::s_entries[kAchievementCount];

namespace
{
// Highest stored value that AddStat and AddStatFloat still build on. It is tested on the value
// read from the store, before the amount is added.
constexpr int32_t kStatLimit = 9999;

// A view, so that a fixed line (a store's answer in a frame of play) makes no text of its own.
void LogInfo(std::string_view text) { CoreServices::Log(CoreServices::kInfo, text); }

// A float as text, without a fraction when it is whole.
std::string FloatText(float value)
{
    // A default stream drops trailing zeros and keeps six significant digits: 12.0 gives "12" and
    // 12.5 gives "12.5".
    std::ostringstream out;
    out << value;
    return out.str();
}
} // namespace

// Walks the table from row 0 and compares whole strings, so the cost is up to 81 comparisons a
// call. An empty or unknown key gives -1, which callers must test before they index an array with
// it.
int32_t StoreAchievements::FindRow(const std::string& key)
{
    for (int32_t row = 0; row < kAchievementCount; ++row)
        if (key == kAchievementKeys[row])
            return row;
    return -1;
}

// The callbacks are registered and the app id is read before the statistics are asked for, because
// the answer arrives through those callbacks and is dropped when its game id differs from s_appId.
// The creative-game and granted hooks are not touched here, so they may be installed before or
// after.
void StoreAchievements::Init(float (*clock)())
{
    // A second Init without a Shutdown would overwrite the handles in s_callbacks, and the first
    // registrations could then no longer be removed.
    if (s_started)
        Shutdown();
    s_clock = clock;
    s_started = true;
    s_initialised = false;
    for (Entry& entry : s_entries)
        entry = Entry();
    // These maps hold values of the current run only, so GetStat and GetStatFloat answer 0 again
    // until the next addition.
    s_stats.clear();
    s_floatStats.clear();
    s_callbacks[0] = Store::RegisterCallback<Store::UserStatsReceived>(
        [](const Store::UserStatsReceived& answer) { OnUserStatsReceived(answer.gameId, answer.result); });
    s_callbacks[1] = Store::RegisterCallback<Store::UserStatsStored>(
        [](const Store::UserStatsStored& answer) { OnStatsStored(answer.gameId, answer.result); });
    s_callbacks[2] = Store::RegisterCallback<Store::UserAchievementStored>([](const Store::UserAchievementStored& a) {
        OnAchievementStored(a.gameId, a.name, a.currentProgress, a.maxProgress);
    });
    s_appId = Store::GetAppId();
    // RequestStats: only a logged-on user's statistics can be asked for.
    if (Store::IStoreBackend* backend = Store::Backend())
    {
        // With no user logged on nothing is requested here, so IsInitialised stays false until a
        // successful UserStatsReceived comes in some other way.
        const Store::UserId user = Store::GetCurrentUser();
        if (backend->IsLoggedOn(user))
            backend->RequestCurrentStats(user);
    }
    ClearRecord();
}

// Only the callbacks, the clock and the two state marks go. The world's record, the table entries
// and the cached statistics stay readable until the next Init resets them.
void StoreAchievements::Shutdown()
{
    for (uint64_t& handle : s_callbacks)
    {
        // A zero handle means nothing is registered. Zeroing each handle after its release makes a
        // second Shutdown harmless.
        if (handle)
            Store::UnregisterCallback(handle);
        handle = 0;
    }
    s_started = false;
    s_initialised = false;
    s_clock = nullptr;
}

// Without a hook, or when it answers false, nothing is refused. In a creative game the refusal is
// the default and the listed rows are the exceptions, so a row added to the table is refused until
// it is named here. The index -1 is refused too, which SetAchievement uses for keys of no row.
bool StoreAchievements::IsCreativeRefused(int32_t achievementIndex)
{
    if (!s_isCreative || !s_isCreative())
        return false;
    // By the key table, 56 is ACH_WORLD_CREATOR, 57 ACH_WORLD_KEEPER, 58 ACH_GREAT_WORLD_KEEPER,
    // 61 ACH_BUILDERS and 62 ACH_OVERPOPULATION. These numbers must follow if rows are moved.
    return !(achievementIndex == 56 || achievementIndex == 57 || achievementIndex == 58 || achievementIndex == 61 ||
             achievementIndex == 62);
}

bool StoreAchievements::IsCreativeStatRefused(int32_t statIndex)
{
    if (!s_isCreative || !s_isCreative())
        return false;
    // The two statistics that still count in a creative game are stat_ach_world_keeper (6) and
    // stat_ach_builder (8).
    return statIndex != 6 && statIndex != 8;
}

// Sets the achievement and then asks the backend to store. No mark of the world changes here: the
// stored mark follows only when the store answers through OnAchievementStored.
void StoreAchievements::SendAchievement(const std::string& key)
{
    Store::IStoreBackend* backend = Store::Backend();
    if (!backend)
        return;
    const Store::UserId user = Store::GetCurrentUser();
    backend->SetAchievement(user, key);
    backend->StoreStats(user);
}

// The tests run in a fixed order: the table range first, since the index goes straight into three
// arrays, then the creative rule, then the marks. The force argument passes over the marks only,
// so a forced call is still refused for a bad index or by the creative rule.
bool StoreAchievements::SetAchievement(int32_t index, const std::string& key, bool force)
{
    if (!InTable(index) || IsCreativeRefused(index))
        return false;
    if ((s_requested[index] || s_stored[index] || s_entries[index].achieved) && !force)
        return false;
    // Marked before the test for statistics, so that an early request is not lost. Asked for
    // before the store answered, row 8 gets its mark and the call returns false;
    // ResendPendingAchievements sends it once the statistics are there.
    s_requested[index] = true;
    if (!IsInitialised())
        return false;
    SendAchievement(key);
    return true;
}

// A key with a row takes the marks path of the other overload. For a key without one there is no
// mark to consult, so the store itself is asked whether it is already unlocked, and a request made
// before the statistics arrive is not remembered.
bool StoreAchievements::SetAchievement(const std::string& key)
{
    const int32_t row = FindRow(key);
    if (row >= 0)
        return SetAchievement(row, key, false);
    // A key of no row: sent once, when the store can take it.
    if (key.empty() || !IsInitialised() || IsCreativeRefused(-1) || Store::IsAchievementSet(key))
        return false;
    SendAchievement(key);
    return true;
}

// Reads the store's value, adds the amount and writes the sum back. The key selects the statistic
// in the store, while the index serves only the creative rule and the cache, so a caller must pass
// a matching pair from kStatKeys.
void StoreAchievements::AddStat(int32_t index, const std::string& key, int32_t amount)
{
    if (IsCreativeStatRefused(index) || !IsInitialised())
        return;
    Store::IStoreBackend* backend = Store::Backend();
    if (!backend)
        return;
    const Store::UserId user = Store::GetCurrentUser();
    int32_t current = 0;
    backend->GetStat(user, key, current);
    // A value out of range restarts the count: with -1 or 10000 read and an amount of 5, the store
    // receives 5.
    if (current < 0 || current > kStatLimit)
        current = 0;
    // Added in 64 bits because a large amount on top of a value up to 9999 could overflow a signed
    // 32-bit sum, which is undefined in C++.
    const int32_t value = static_cast<int32_t>(static_cast<int64_t>(current) + amount);
    backend->SetStat(user, key, value);
    backend->StoreStats(user);
    s_stats[index] = value;
}

// The float twin of AddStat, with a cache of its own: what is added here is seen by GetStatFloat,
// not by GetStat.
void StoreAchievements::AddStatFloat(int32_t index, const std::string& key, float amount)
{
    if (IsCreativeStatRefused(index) || !IsInitialised())
        return;
    Store::IStoreBackend* backend = Store::Backend();
    if (!backend)
        return;
    const Store::UserId user = Store::GetCurrentUser();
    float current = 0.0f;
    backend->GetStat(user, key, current);
    // Also a value that is no number counts as 0.
    if (!(current >= 0.0f && current <= static_cast<float>(kStatLimit)))
        current = 0.0f;
    // The test above is written as a negated range because every comparison with NaN is false;
    // asking for "below 0 or above the limit" would let NaN pass and spoil the sum for good.
    const float value = current + amount;
    backend->SetStat(user, key, value);
    backend->StoreStats(user);
    s_floatStats[index] = value;
}

// Answers from the cache that AddStat fills, not from the store. After a start it is 0 until the
// first addition, even when the store holds a larger value. The lookup uses find so that asking
// does not create an entry.
int32_t StoreAchievements::GetStat(int32_t index)
{
    const auto found = s_stats.find(index);
    return found == s_stats.end() ? 0 : found->second;
}

float StoreAchievements::GetStatFloat(int32_t index)
{
    const auto found = s_floatStats.find(index);
    return found == s_floatStats.end() ? 0.0f : found->second;
}

// Sends directly instead of through SetAchievement, which would turn these rows away because their
// requested mark is already set. Call it after the statistics have arrived and the world's record
// is loaded; earlier it sends nothing, but the marks stay for a later call.
void StoreAchievements::ResendPendingAchievements()
{
    for (int32_t row = 0; row < kAchievementCount; ++row)
    {
        // A row is pending when the world asked for it and neither the world's stored mark nor the
        // store's unlocked mark is set. The creative rule is tested again, since the mark may have
        // been made under other conditions, such as in a loaded file.
        if (!s_requested[row] || s_stored[row] || s_entries[row].achieved || IsCreativeRefused(row))
            continue;
        s_requested[row] = true;
        if (IsInitialised())
            SendAchievement(kAchievementKeys[row]);
    }
}

void StoreAchievements::ResetCounters()
{
    for (int32_t& counter : s_progress)
        counter = 0;
}

// Starts the world's record afresh but keeps s_entries. A row the store reported unlocked
// therefore stays unlocked in a new world, and an unforced SetAchievement for it still returns
// false.
void StoreAchievements::ClearRecord()
{
    for (int32_t row = 0; row < kAchievementCount; ++row)
    {
        s_requested[row] = false;
        s_stored[row] = false;
        s_progress[row] = 0;
    }
    s_blockingFlags[0] = 0;
    s_blockingFlags[1] = 0;
}

bool StoreAchievements::IsAchievedByName(const std::string& name)
{
    const int32_t row = FindRow(name);
    return row >= 0 && s_entries[row].achieved;
}

// The table is looked at first, and the store is asked only when it has no unlocked mark. That
// second question also covers keys without a row. Outside Init and Shutdown the answer is false,
// even though the old entries are still in memory.
bool StoreAchievements::IsAchieved(const std::string& name)
{
    return s_started && (IsAchievedByName(name) || Store::IsAchievementSet(name));
}

// The pointer leads into the static table, so it stays valid for the whole run, but the row behind
// it changes with Init and with the store's answers.
const StoreAchievements::Entry* StoreAchievements::GetEntry(int32_t index)
{
    return InTable(index) ? &s_entries[index] : nullptr;
}

// Opens the gate that IsInitialised reports, then copies the unlocked marks and display texts into
// the table. It sends no pending achievements itself; that takes a call of
// ResendPendingAchievements.
void StoreAchievements::OnUserStatsReceived(uint64_t gameId, int32_t result)
{
    if (gameId != s_appId)
        return;
    // A failure leaves s_initialised as it was: still false if no answer has succeeded yet, still
    // true after an earlier good one.
    if (result != Store::kResultOk)
    {
        char line[64];
        std::snprintf(line, sizeof line, "RequestStats - failed, %d\n", result);
        LogInfo(line);
        return;
    }
    LogInfo("Received stats and achievements from the store");
    // From here on SetAchievement and the two statistic methods reach the store instead of
    // stopping at IsInitialised.
    s_initialised = true;
    Store::IStoreBackend* backend = Store::Backend();
    const Store::UserId user = Store::GetCurrentUser();
    for (int32_t row = 0; row < kAchievementCount; ++row)
    {
        Entry& entry = s_entries[row];
        const char* key = kAchievementKeys[row];
        bool achieved = false;
        // The mark is overwritten only when the query succeeds, so a failed one keeps what the row
        // already held.
        if (backend && backend->GetAchievement(user, key, achieved))
            entry.achieved = achieved;
        const std::string name = backend ? backend->GetAchievementDisplayAttribute(key, "name") : std::string();
        const std::string desc = backend ? backend->GetAchievementDisplayAttribute(key, "desc") : std::string();
        // The text goes in as an argument of "%s", so a percent sign in it is not taken for a
        // format. Longer texts are cut to 127 and 255 bytes, with the terminating zero kept in
        // both cases.
        std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
        std::snprintf(entry.description, sizeof entry.description, "%s", desc.c_str());
    }
    // These two are float statistics (indices 6 and 11), read for the log only. They are not
    // placed in s_floatStats, so GetStatFloat does not see them.
    for (const char* key : {"stat_ach_world_keeper", "stat_ach_fortress_keeper"})
    {
        float value = 0.0f;
        if (backend)
            backend->GetStat(user, key, value);
        LogInfo(std::string(key) + " : " + FloatText(value));
    }
}

// Only logs the outcome. A failed store is not repeated, and the caches keep the value that was
// sent.
void StoreAchievements::OnStatsStored(uint64_t gameId, int32_t result)
{
    if (gameId != s_appId)
        return;
    if (result == Store::kResultOk)
    {
        LogInfo("Stored stats in the store");
        return;
    }
    char line[64];
    std::snprintf(line, sizeof line, "StatsStored - failed, %d\n", result);
    LogInfo(line);
}

// The same callback reports both progress and unlocks, told apart by the two numbers: 40 of 100 is
// progress, 0 and 0 is an unlock. Only an unlock sets marks and reaches the hook. A key without a
// row is logged and then ignored.
void StoreAchievements::OnAchievementStored(uint64_t gameId, const std::string& key, uint32_t current, uint32_t maximum)
{
    if (gameId != s_appId)
        return;
    LogInfo("Stored achievement in the store");
    const int32_t row = FindRow(key);
    if (row < 0)
        return;
    if (current != 0 || maximum != 0)
    {
        // Progress towards the achievement: shown, not an unlock.
        if (Store::IStoreBackend* backend = Store::Backend())
            backend->IndicateAchievementProgress(Store::GetCurrentUser(), key, current, maximum);
        return;
    }
    s_stored[row] = true;
    s_entries[row].achieved = true;
    // Called last, so that inside the hook IsStoredMark and IsAchieved already answer true.
    // Earlier marks are not tested, so a repeated confirmation, for example after a forced
    // request, calls the hook again.
    if (s_granted)
        s_granted(key);
}

int32_t StoreAchievements::GetProgress(int32_t row) { return InTable(row) ? s_progress[row] : 0; }

// Returns the new total, so a caller can compare it with its goal without a second lookup. Outside
// the table nothing changes and the result is 0.
int32_t StoreAchievements::AddProgress(int32_t row, int32_t amount)
{
    if (!InTable(row))
        return 0;
    s_progress[row] += amount;
    return s_progress[row];
}

// The order and widths of the fields must match LoadState. With 81 rows the block takes 4 + 81 * 6
// + 2 = 492 bytes. The unlocked marks in s_entries are not part of it, because they belong to the
// user and not to the world.
bool StoreAchievements::SaveState(IByteStream& stream)
{
    bool ok = FileUtils::WriteInt(stream, kAchievementCount);
    for (int32_t row = 0; row < kAchievementCount; ++row)
    {
        // The write stands left of "&& ok", so it is still carried out after an earlier failure,
        // and one failure anywhere makes the result false.
        ok = FileUtils::WriteRaw8(stream, s_requested[row] ? 1 : 0) && ok;
        ok = FileUtils::WriteInt(stream, s_progress[row]) && ok;
        ok = FileUtils::WriteRaw8(stream, s_stored[row] ? 1 : 0) && ok;
    }
    ok = FileUtils::WriteRaw8(stream, s_blockingFlags[0]) && ok;
    return FileUtils::WriteRaw8(stream, s_blockingFlags[1]) && ok;
}

// Changes only the world's record and sends nothing to the store. The version comes from
// FileUtils::GetLoadVersion, so it must be set for the file being read before this call.
bool StoreAchievements::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Such a file holds no block, so nothing may be read here, or the records after it would be
    // read from the wrong place.
    if (version < SaveVersion::kWorldAchievements)
    {
        ClearRecord();
        s_progress[kImmortalRow] = 1;
        return true;
    }
    const bool storedByte = version >= SaveVersion::kAchievementThirdByte;
    // One byte requested, four bytes counter and, in newer files, one byte stored. CountFits uses
    // this size to refuse a count the stream cannot hold before the loop starts: 81 rows need 486
    // bytes, or 405 without the stored byte.
    const int rowBytes = storedByte ? 6 : 5;
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, rowBytes))
        return false;
    // Read whole before anything changes, so that a cut block keeps the record as it was.
    bool requested[kAchievementCount] = {};
    bool stored[kAchievementCount] = {};
    int32_t progress[kAchievementCount] = {};
    // Runs over the rows of the file, not of the table. With 90 rows in the file, 81 to 89 must
    // still be consumed so that the flags are read from their place; with 70, rows 70 to 80 keep
    // the zeros of the local arrays.
    for (int32_t row = 0; row < count; ++row)
    {
        uint8_t asked = 0, confirmed = 0;
        int32_t counter = 0;
        if (!FileUtils::ReadRaw8(stream, asked) || !FileUtils::ReadInt(stream, counter) ||
            (storedByte && !FileUtils::ReadRaw8(stream, confirmed)))
            return false;
        // Rows beyond the table are read past.
        if (row >= kAchievementCount)
            continue;
        requested[row] = asked != 0;
        // Without a stored byte, a requested row counts as confirmed, so ResendPendingAchievements
        // does not send the requests of such an older world again.
        stored[row] = storedByte ? confirmed != 0 : asked != 0;
        progress[row] = counter;
    }
    // Filled with the current flags first, so a version without flag bytes writes the same values
    // back below.
    uint8_t flags[2] = {s_blockingFlags[0], s_blockingFlags[1]};
    if (version >= SaveVersion::kAchievementFlags &&
        (!FileUtils::ReadRaw8(stream, flags[0]) || !FileUtils::ReadRaw8(stream, flags[1])))
        return false;
    // Rows the block does not hold start fresh.
    std::memcpy(s_requested, requested, sizeof requested);
    std::memcpy(s_stored, stored, sizeof stored);
    std::memcpy(s_progress, progress, sizeof progress);
    // Any nonzero byte becomes 1, so the flags in memory are 0 or 1, as SetBlockingFlag leaves
    // them.
    s_blockingFlags[0] = flags[0] != 0 ? 1 : 0;
    s_blockingFlags[1] = flags[1] != 0 ? 1 : 0;
    return true;
}

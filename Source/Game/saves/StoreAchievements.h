// The local player's achievements and statistics, reported to the store, and the world's
// achievement progress record that travels in the world file.
// The object exists from Init to Shutdown; it becomes initialised when the store delivers the
// user's statistics (at a callback pump after Init). Until then an achievement asked for is kept
// as a requested mark of the world (sent by ResendPendingAchievements) and a statistic is dropped.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class IByteStream;

class StoreAchievements
{
public:
    // The number of achievement rows.
    static constexpr int32_t kAchievementCount = 81;
    // The statistics the game adds to (their index is what the creative-game rule tests).
    static constexpr int32_t kStatCount = 12;
    // The rows' store keys, by index.
    static const char* const kAchievementKeys[kAchievementCount];
    // The statistics' store keys by index, and whether each is a float statistic.
    static const char* const kStatKeys[kStatCount];
    static bool IsFloatStat(int32_t index) { return index == 6 || index == 8 || index == 11; }
    // The row of a key (exact, case-sensitive); -1 when no row has it.
    static int32_t FindRow(const std::string& key);

    // One row of the achievement table with the display texts and the unlocked mark the store gave.
    struct Entry
    {
        char name[128] = {};
        char description[256] = {};
        bool achieved = false;
    };

    // At application start, after the store client started, with its reader of the achievement
    // clock: registers the store callbacks, reads the app id, asks for the user's statistics and
    // clears the progress record.
    static void Init(float (*clock)());
    // Unregisters the callbacks; the object is gone until the next Init.
    static void Shutdown();
    static bool IsStarted() { return s_started; }
    static bool IsInitialised() { return s_started && s_initialised; }

    // Asks the store to unlock the achievement of row index with the key (the key sent is the one
    // given). Refused by the creative-game rule; nothing when this world asked already, the store
    // confirmed it or the row is unlocked, unless force. Before the statistics arrived only the
    // requested mark is kept. True when the request went to the store.
    static bool SetAchievement(int32_t index, const std::string& key, bool force);
    // SetAchievement with the row of the key, not forced. A key of no row goes to the store as it
    // is, once, without a mark in the world.
    static bool SetAchievement(const std::string& key);
    // Adds to a statistic of the store and stores it; a stored value below 0 or above 9999 counts
    // as 0. Nothing before the statistics arrived or when the creative-game rule refuses the index.
    static void AddStat(int32_t index, const std::string& key, int32_t amount);
    static void AddStatFloat(int32_t index, const std::string& key, float amount);
    // The value this process last gave the statistic of the index (0 when none).
    static int32_t GetStat(int32_t index);
    static float GetStatFloat(int32_t index);
    // Asks again for every achievement this world requested that the store has not confirmed.
    static void ResendPendingAchievements();
    // Sets the 81 progress counters to 0 (a new world); the marks stay.
    static void ResetCounters();
    static void ResetProgress() { ResetCounters(); }
    // The unlocked mark of the row whose key equals the name; false when none has it.
    static bool IsAchievedByName(const std::string& name);
    // True when the achievement is reached: the store reports it unlocked for the user.
    static bool IsAchieved(const std::string& name);
    // The row of the index (null outside the table).
    static const Entry* GetEntry(int32_t index);

    // The world's progress record: requested and stored marks, the counters and the two blocking
    // flags.
    static bool IsRequested(int32_t row) { return InTable(row) && s_requested[row]; }
    static bool IsStoredMark(int32_t row) { return InTable(row) && s_stored[row]; }
    // The progress counter of a row (0 outside the rows), and an amount more on it.
    static int32_t GetProgress(int32_t row);
    static int32_t AddProgress(int32_t row, int32_t amount);
    // The two blocking flags (index 0 or 1): a game hosted at an easier setting sets them.
    static void SetBlockingFlag(int32_t index, bool on)
    {
        if (index == 0 || index == 1)
            s_blockingFlags[static_cast<size_t>(index)] = on ? 1 : 0;
    }
    static bool GetBlockingFlag(int32_t index)
    {
        return (index == 0 || index == 1) && s_blockingFlags[static_cast<size_t>(index)] != 0;
    }
    // Clears the whole record: marks, counters and both flags.
    static void ClearRecord();

    // The world-file block: int32 row count 81, per row uint8 requested, int32 counter, uint8
    // stored, then the two flags. False when a write failed.
    static bool SaveState(IByteStream& stream);
    // Reads the block as the file's version wrote it (before kWorldAchievements none: a fresh
    // record with the immortality counter at 1; the stored byte from kAchievementThirdByte, else a
    // copy of requested; the flags from kAchievementFlags, else kept). Rows beyond 81 are skipped;
    // the count is checked against what remains. False on a short read, and the record is kept.
    static bool LoadState(IByteStream& stream);

    // The question whether the current game is a creative one of the second network layer, which
    // that layer installs; without one no game is creative.
    static void SetCreativeGameHook(bool (*isCreative)()) { s_isCreative = isCreative; }
    static bool IsCreativeRefused(int32_t achievementIndex);
    static bool IsCreativeStatRefused(int32_t statIndex);
    // Told of each achievement the store confirms unlocked, with its key (the running game grants
    // the achievement's item).
    static void SetGrantedHook(void (*granted)(const std::string& key)) { s_granted = granted; }

    // The achievement of the tenth explosion spell cast in one program run (the table's row 35
    // under a key of our own).
    static constexpr const char* kExplosionsAchievement = "ACH_TEN_BLASTS";
    // The statistic of dwarves that mastered a battle skill as their only mastered skill.
    static constexpr int32_t kStatGnomeKhird = 7;
    // Unlocked by the first units given to the shared warehouse (its index among the achievements
    // is 63), and the statistic that counts the units given (index 9).
    static constexpr const char* kDonatorAchievement = "ACH_DONATOR";
    static constexpr int32_t kDonatorAchievementIndex = 63;
    static constexpr int32_t kStatGreatDonator = 9;
    static constexpr const char* kStatGreatDonatorName = "stat_ach_great_donator";
    // The immortality row, whose counter a world older than the record starts at 1.
    static constexpr int32_t kImmortalRow = 27;

private:
    static bool InTable(int32_t row) { return row >= 0 && row < kAchievementCount; }
    static void SendAchievement(const std::string& key);
    static void OnUserStatsReceived(uint64_t gameId, int32_t result);
    static void OnStatsStored(uint64_t gameId, int32_t result);
    static void OnAchievementStored(uint64_t gameId, const std::string& key, uint32_t current, uint32_t maximum);

    static inline bool s_started = false;
    static inline bool s_initialised = false;
    static inline uint64_t s_appId = 0;
    static inline uint64_t s_callbacks[3] = {0, 0, 0};
    static Entry s_entries[kAchievementCount];
    static inline bool s_requested[kAchievementCount] = {};
    static inline bool s_stored[kAchievementCount] = {};
    static inline int32_t s_progress[kAchievementCount] = {};
    static inline uint8_t s_blockingFlags[2] = {0, 0};
    static inline std::map<int32_t, int32_t> s_stats;
    static inline std::map<int32_t, float> s_floatStats;
    static inline float (*s_clock)() = nullptr;
    static inline bool (*s_isCreative)() = nullptr;
    static inline void (*s_granted)(const std::string& key) = nullptr;
};

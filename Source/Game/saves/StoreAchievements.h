// The achievements and the per-world statistics reported to the store.
// Stand-in: start and end over the offline store client, which keeps unlocked achievements for
// the process; the statistics, the achievement rules and the saved record come with the store
// services.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class IByteStream;

class StoreAchievements
{
public:
    // At application start, with its reader of the achievement clock.
    static void Init(float (*clock)());
    static void Shutdown();
    // Unlocks the achievement once; false when it was unlocked already or cannot be.
    static bool SetAchievement(const std::string& name);
    // True when the achievement has been reached; false before Init.
    static bool IsAchieved(const std::string& name);
    static bool IsStarted() { return s_started; }
    // The achievement of the tenth explosion spell cast in one program run.
    static constexpr const char* kExplosionsAchievement = "ACH_TEN_BLASTS";
    // The statistic of dwarves that mastered a battle skill as their only mastered skill.
    static constexpr int32_t kStatBattleMaster = 7;
    // Unlocked by the first units given to the shared warehouse (its index among the achievements
    // is 63), and the statistic that counts the units given (index 9).
    static constexpr const char* kDonatorAchievement = "ACH_DONATOR";
    static constexpr int32_t kDonatorAchievementIndex = 63;
    static constexpr int32_t kStatGreatDonator = 9;
    static constexpr const char* kStatGreatDonatorName = "stat_ach_great_donator";
    // The statistic of dwarves lost; the immortality achievement asks it to stay 0.
    static constexpr int32_t kStatDwarvesLost = 8;
    // Adds to the statistic of the index (the name is its store key); nothing before Init.
    // Stand-in: counted for the process until the statistics come with the store services.
    static void AddStat(int32_t index, const std::string& name, int32_t amount);
    static int32_t GetStat(int32_t index);
    // The number of achievement rows of the world's progress record.
    static constexpr int32_t kAchievementCount = 81;
    // The world's progress record: the row count 81, per row the requested byte, the counter
    // (int32) and the stored byte, then the two blocking flags. Of the rows only the counters are
    // kept yet (the requested and stored bytes are written 0). False when a write failed.
    static bool SaveState(IByteStream& stream);
    // Reads the record as the file's version wrote it (nothing before it had one; the stored byte
    // from kAchievementThirdByte, the blocking flags from kAchievementFlags): the counters of the
    // first 81 rows are kept, further rows and the blocking flags skipped. False when a read failed or the row count does
    // not fit in what remains.
    static bool LoadState(IByteStream& stream);
    // The progress counter of an achievement row (0 outside the rows), and one more on it.
    static int32_t GetProgress(int32_t row);
    static int32_t AddProgress(int32_t row, int32_t amount);
    // A new colony starts every counter at 0.
    static void ResetProgress();
    // The two blocking flags of the record (index 0 or 1): a game joined at an easier difficulty
    // sets them. Stand-in: kept for the process until the per-world progress is loaded and reset
    // with the world.
    static void SetBlockingFlag(int32_t index, bool on)
    {
        if (index == 0 || index == 1)
            s_blockingFlags[static_cast<size_t>(index)] = on ? 1 : 0;
    }
    static bool GetBlockingFlag(int32_t index)
    {
        return (index == 0 || index == 1) && s_blockingFlags[static_cast<size_t>(index)] != 0;
    }

private:
    static inline uint8_t s_blockingFlags[2] = {0, 0};
    static inline int32_t s_progress[kAchievementCount] = {};
    static inline std::map<int32_t, int32_t> s_stats;
    static inline bool s_started = false;
    static inline float (*s_clock)() = nullptr;
};

// The achievements and the per-world statistics reported to the store.
// Stand-in: start and end over the offline store client, which keeps unlocked achievements for
// the process; the statistics, the achievement rules and the saved record come with the store
// services.
#pragma once

#include <string>

class StoreAchievements
{
public:
    // At application start, with its reader of the achievement clock.
    static void Init(float (*clock)());
    static void Shutdown();
    // Unlocks the achievement once; false when it was unlocked already or cannot be.
    static bool SetAchievement(const std::string& name);
    static bool IsStarted() { return s_started; }

private:
    static inline bool s_started = false;
    static inline float (*s_clock)() = nullptr;
};

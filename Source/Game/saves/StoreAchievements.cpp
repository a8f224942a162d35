// The achievements through the store client.
#include "Source/Game/saves/StoreAchievements.h"

#include "Tarnex/libs/store/StoreClient.h"

void StoreAchievements::Init(float (*clock)())
{
    s_clock = clock;
    s_started = true;
}

void StoreAchievements::Shutdown()
{
    s_started = false;
    s_clock = nullptr;
}

bool StoreAchievements::SetAchievement(const std::string& name)
{
    if (!s_started || Store::IsAchievementSet(name))
        return false;
    return Store::SetAchievement(name);
}

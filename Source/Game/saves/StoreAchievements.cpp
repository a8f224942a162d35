// The achievements through the store client.
#include "Source/Game/saves/StoreAchievements.h"

#include "Tarnex/libs/store/StoreClient.h"
#include "core/FileUtils.h"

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

void StoreAchievements::AddStat(int32_t index, const std::string& name, int32_t amount)
{
    (void)name;
    if (s_started)
        s_stats[index] += amount;
}

int32_t StoreAchievements::GetStat(int32_t index)
{
    const auto found = s_stats.find(index);
    return found == s_stats.end() ? 0 : found->second;
}

bool StoreAchievements::IsAchieved(const std::string& name) { return s_started && Store::IsAchievementSet(name); }

bool StoreAchievements::SaveState(IByteStream& stream)
{
    bool ok = FileUtils::WriteInt(stream, kAchievementCount);
    for (int32_t row = 0; row < kAchievementCount; ++row)
    {
        ok = FileUtils::WriteRaw8(stream, 0) && ok;
        ok = FileUtils::WriteInt(stream, 0) && ok;
        ok = FileUtils::WriteRaw8(stream, 0) && ok;
    }
    ok = FileUtils::WriteRaw8(stream, s_blockingFlags[0]) && ok;
    return FileUtils::WriteRaw8(stream, s_blockingFlags[1]) && ok;
}

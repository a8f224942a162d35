// The achievements through the store client.
#include "Source/Game/saves/StoreAchievements.h"

#include "Tarnex/libs/store/StoreClient.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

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
        ok = FileUtils::WriteInt(stream, s_progress[row]) && ok;
        ok = FileUtils::WriteRaw8(stream, 0) && ok;
    }
    ok = FileUtils::WriteRaw8(stream, s_blockingFlags[0]) && ok;
    return FileUtils::WriteRaw8(stream, s_blockingFlags[1]) && ok;
}

bool StoreAchievements::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (version < SaveVersion::kWorldAchievements)
        return true;
    const bool thirdByte = version >= SaveVersion::kAchievementThirdByte;
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, thirdByte ? 6 : 5))
        return false;
    for (int32_t row = 0; row < count; ++row)
    {
        uint8_t requested = 0, stored = 0;
        int32_t counter = 0;
        if (!FileUtils::ReadRaw8(stream, requested) || !FileUtils::ReadInt(stream, counter) ||
            (thirdByte && !FileUtils::ReadRaw8(stream, stored)))
            return false;
        if (row < kAchievementCount)
            s_progress[row] = counter;
    }
    if (version < SaveVersion::kAchievementFlags)
        return true;
    // The blocking flags stay the process's until they are reset with the world.
    uint8_t flags[2] = {0, 0};
    return FileUtils::ReadRaw8(stream, flags[0]) && FileUtils::ReadRaw8(stream, flags[1]);
}

int32_t StoreAchievements::GetProgress(int32_t row)
{
    return row >= 0 && row < kAchievementCount ? s_progress[row] : 0;
}

int32_t StoreAchievements::AddProgress(int32_t row, int32_t amount)
{
    if (row < 0 || row >= kAchievementCount)
        return 0;
    s_progress[row] += amount;
    return s_progress[row];
}

void StoreAchievements::ResetProgress()
{
    for (int32_t& counter : s_progress)
        counter = 0;
}

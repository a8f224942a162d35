// The prize set.
#include "Source/Game/quests/PrizeManager.h"

#include "core/FileUtils.h"
#include "core/UpdateTrace.h"

void PrizeManager::Update(float dt) { UpdateTrace::Record("PrizeManager", dt); }

bool PrizeManager::SaveState(IByteStream& stream) const
{
    bool ok = true;
    for (const int32_t value : {m_pumpkins, m_zombieKills, m_rewardedNights, m_killThreshold, m_stage})
        ok = FileUtils::WriteInt(stream, value) && ok;
    ok = FileUtils::WriteRaw8(stream, m_meterFull ? 1 : 0) && ok;
    return FileUtils::WriteRaw8(stream, m_zombieNight ? 1 : 0) && ok;
}

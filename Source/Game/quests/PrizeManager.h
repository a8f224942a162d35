// The prize set: holiday parcels and the zombie-night meter.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; prizes come with its subsystem.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class IByteStream;

class PrizeManager : public IInstance<PrizeManager>
{
public:
    void Update(float dt);
    // The saved record: pumpkins placed, zombie kills, rewarded nights, kill threshold, stage
    // (int32 each), then the meter-full and zombie-night bytes. The prize passes come with the
    // quests and events, so until then these are the values of a new prize set. False when a write failed.
    bool SaveState(IByteStream& stream) const;
    // The pumpkins placed so far, and one more placed (the natural resources place them in the
    // Halloween season).
    int32_t GetPumpkinCount() const { return m_pumpkins; }
    void CountPumpkin() { ++m_pumpkins; }

    // The zombie prize of the Halloween nights as the HUD's meter reads it. The season, the prize
    // flag and the counting of kills and stars come with the quests and events; until then the
    // prize is never active and keeps the values of a new prize set.
    bool IsHalloweenPrizeActive() const { return false; }
    int32_t GetZombieKills() const { return m_zombieKills; }
    int32_t GetKillTarget() const { return m_killThreshold; }
    // Stars earned this night (0 to 3), and the flag the prize sets when one is earned and the
    // HUD clears once it has played it.
    int32_t GetStars() const { return m_stars; }
    bool IsStarsChanged() const { return m_starsChanged; }
    void SetStarsChanged(bool on) { m_starsChanged = on; }

private:
    int32_t m_pumpkins = 0;
    int32_t m_zombieKills = 0;
    int32_t m_rewardedNights = 0;
    int32_t m_killThreshold = 20;
    int32_t m_stage = 0;
    bool m_meterFull = false;
    bool m_zombieNight = false;
    int32_t m_stars = 0;
    bool m_starsChanged = false;
};

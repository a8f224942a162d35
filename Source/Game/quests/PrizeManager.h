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

private:
    int32_t m_pumpkins = 0;
    int32_t m_zombieKills = 0;
    int32_t m_rewardedNights = 0;
    int32_t m_killThreshold = 20;
    int32_t m_stage = 0;
    bool m_meterFull = false;
    bool m_zombieNight = false;
};

// The monster waves of the second multiplayer layer: portals that open on the clients and the
// waypoints their creatures march along.
// Stand-in: no portal opens and no waypoint or warehouse is known; the portals and the march's
// waypoints come with multiplayer. The timers the server sends are kept; a wave the server
// schedules is only counted (no countdown starts yet).
#pragma once

#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>

class HLK_MonstersWaves : public IInstance<HLK_MonstersWaves>
{
public:
    // The per-frame update of the waves on a client. Counts its calls only.
    void OpenPortals(float dt)
    {
        (void)dt;
        ++m_frames;
    }
    int32_t GetOpenPortalsCalls() const { return m_frames; }
    // The next waypoint after the cell of a marching creature; false when there is none.
    bool NextWaypoint(const vec2i& from, vec2i& next) const
    {
        (void)from;
        (void)next;
        return false;
    }
    // The cell of the colony's main warehouse; false when it has none.
    bool FindWarehouseCell(vec2i& cell) const
    {
        (void)cell;
        return false;
    }

    // The timers the server sends (message 89): the next wave's time (-1 none) and the second
    // timer.
    void SetTimers(float nextWave, float second)
    {
        m_nextWave = nextWave;
        m_second = second;
    }
    float GetNextWaveTime() const { return m_nextWave; }
    float GetSecondTimer() const { return m_second; }

    // The server schedules the next wave (a player reached the wave level and none is armed).
    // Counts its calls only.
    void ScheduleWave() { ++m_scheduled; }
    int32_t GetScheduledWaves() const { return m_scheduled; }

private:
    int32_t m_frames = 0;
    int32_t m_scheduled = 0;
    float m_nextWave = -1.0f;
    float m_second = 0.0f;
};

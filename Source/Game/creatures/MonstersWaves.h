// The monster waves that attack the colony.
// Stand-in: only the list of running waves, filled from outside; planning, spawning, the siege
// meter and the saved state come with the creature framework.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <vector>

class MonstersWaves : public IInstance<MonstersWaves>
{
public:
    struct Wave
    {
        int32_t number = 0;
    };

    // Empty while no wave runs.
    const std::vector<Wave>& GetRunningWaves() const { return m_running; }
    void AddRunningWave(const Wave& wave) { m_running.push_back(wave); }
    void ClearRunningWaves() { m_running.clear(); }

private:
    std::vector<Wave> m_running;
};

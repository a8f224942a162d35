// The dwarves of the colony and their job list.
// Stand-in: the list of dwarves (not owned: the object manager owns them) and a per-frame update
// that runs no jobs yet (it records that it ran for the frame's order); jobs, orders, the
// assignment pass and the saved record come with the job system.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <vector>

class IByteStream;
class Worker;

class AIManager : public IInstance<AIManager>
{
public:
    void AddWorker(Worker* worker);
    void RemoveWorker(Worker* worker);
    const std::vector<Worker*>& GetWorkers() const { return m_workers; }
    int32_t CountLivingWorkers() const;
    void Update(float dt);
    // The job list's record: saved int, jobs, dwarf counter, dwarves, the last dug cell, the
    // second saved int, revive count, crafting queue, respawn countdown, dwarf number and death
    // counters, the creature block (MonstersManager) and the time of saving. Jobs, the crafting
    // queue and the dwarves' own saved state are not built yet: their counts are 0 and the
    // counters hold their starting values. False when a write failed.
    bool SaveState(IByteStream& stream) const;

private:
    std::vector<Worker*> m_workers;
};

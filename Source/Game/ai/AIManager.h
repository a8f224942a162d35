// The dwarves of the colony and their job list.
// Stand-in: the list of dwarves (not owned: the object manager owns them) and a per-frame update
// that runs no jobs yet (it records that it ran for the frame's order); jobs, orders, the
// assignment pass and the saved record come with the job system.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <vector>

class Worker;

class AIManager : public IInstance<AIManager>
{
public:
    void AddWorker(Worker* worker);
    void RemoveWorker(Worker* worker);
    const std::vector<Worker*>& GetWorkers() const { return m_workers; }
    int32_t CountLivingWorkers() const;
    void Update(float dt);

private:
    std::vector<Worker*> m_workers;
};

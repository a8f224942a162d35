// The colony's dwarves.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/dwarves/Worker.h"
#include "core/UpdateTrace.h"

#include <algorithm>

void AIManager::AddWorker(Worker* worker)
{
    if (worker && std::find(m_workers.begin(), m_workers.end(), worker) == m_workers.end())
        m_workers.push_back(worker);
}

void AIManager::RemoveWorker(Worker* worker) { std::erase(m_workers, worker); }

int32_t AIManager::CountLivingWorkers() const
{
    return static_cast<int32_t>(std::count_if(m_workers.begin(), m_workers.end(), [](const Worker* w) { return w->IsAlive(); }));
}

void AIManager::Update(float dt) { UpdateTrace::Record("AIManager", dt); }

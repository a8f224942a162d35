// The job manager's step over the copies of other players' dwarves. It lives beside the dwarves
// because it runs the dwarf's own copy update (Worker::UpdateRemote).
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/dwarves/Worker.h"

#include <algorithm>
#include <vector>

void AIManager::UpdateRemoteWorkers(float dt)
{
    // By index: a copy that goes leaves its slot to the last one, which is looked at next.
    for (size_t i = 0; i < m_remoteWorkers.size();)
    {
        Worker* copy = m_remoteWorkers[i];
        const bool gone = !copy || copy->IsDead() || copy->IsRemoved() || copy->IsDestroyed();
        if (gone)
        {
            if (copy)
                std::erase_if(m_remoteInfo, [copy](const RemoteWorkerInfo& info) { return info.worker == copy; });
            m_remoteWorkers[i] = m_remoteWorkers.back();
            m_remoteWorkers.pop_back();
            continue;
        }
        // A copy the object manager has not woken and started yet waits for the next frame.
        if (copy->IsAwoken() && copy->IsStarted() && copy->IsActiveInHierarchy())
            copy->UpdateRemote(dt);
        ++i;
    }
}

// The notification queue.
#include "Source/Game/quests/NotifyManager.h"

#include "core/UpdateTrace.h"

#include <utility>

void NotifyManager::Add(const Ref<INotify>& notification, bool replace)
{
    if (!notification)
        return;
    for (Ref<INotify>& queued : m_queue)
    {
        if (!queued->Equals(*notification))
            continue;
        if (replace)
            queued = notification;
        else
            queued->Merge(*notification);
        return;
    }
    m_queue.push_back(notification);
}

void NotifyManager::Update(float dt)
{
    UpdateTrace::Record("NotifyManager", dt);
    // The size is read on every step: a fired call may append to the queue.
    for (size_t i = 0; i < m_queue.size();)
    {
        if (!m_queue[i]->CountDown(dt))
        {
            ++i;
            continue;
        }
        // Held while it fires: its place in the queue goes to the last one.
        const Ref<INotify> due = m_queue[i];
        m_queue[i] = std::move(m_queue.back());
        m_queue.pop_back();
        due->Fire();
    }
}

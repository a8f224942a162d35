// The notification queue.
#include "Source/Game/quests/NotifyManager.h"

#include "core/UpdateTrace.h"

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
    // Firing may queue new notifications: take the due ones out first, then fire them. The list
    // of due ones keeps its storage from one update to the next, so that firing allocates nothing.
    std::vector<Ref<INotify>> due;
    due.swap(m_due);
    for (size_t i = 0; i < m_queue.size();)
    {
        if (m_queue[i]->CountDown(dt))
        {
            due.push_back(m_queue[i]);
            m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
    for (const Ref<INotify>& notification : due)
        notification->Fire();
    due.clear();
    m_due.swap(due);
}

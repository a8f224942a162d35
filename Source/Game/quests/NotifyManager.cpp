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
        // A call that queued itself again while it fired (a window that waits while another is
        // up) starts counting in the next update: counted down now, it would fire without end
        // whenever its delay is no longer than the frame.
        if (!m_fired.empty() && FiredInThisUpdate(*m_queue[i]))
        {
            ++i;
            continue;
        }
        if (!m_queue[i]->CountDown(dt))
        {
            ++i;
            continue;
        }
        // Held while it fires: its place in the queue goes to the last one.
        Ref<INotify> due = m_queue[i];
        m_queue[i] = std::move(m_queue.back());
        m_queue.pop_back();
        due->Fire();
        m_fired.push_back(std::move(due));
    }
    m_fired.clear();
}

bool NotifyManager::FiredInThisUpdate(const INotify& notification) const
{
    for (const Ref<INotify>& fired : m_fired)
        if (fired->Equals(notification))
            return true;
    return false;
}

// The monster task queue's protocol.
#include "Source/Game/ai/AI_TaskManagerV2.h"

#include <algorithm>

AI_TaskManagerV2::~AI_TaskManagerV2()
{
    for (AI_TaskInterface* task : m_queue)
        delete task;
    for (AI_TaskInterface* task : m_frontPending)
        delete task;
}

void AI_TaskManagerV2::RemoveFirst(std::vector<AI_TaskInterface*>& list, AI_TaskInterface* task)
{
    const auto it = std::find(list.begin(), list.end(), task);
    if (it != list.end())
        list.erase(it);
}

void AI_TaskManagerV2::Add(AI_TaskInterface* task)
{
    if (!task)
        return;
    if (m_frontInsert)
        m_frontPending.insert(m_frontPending.begin(), task);
    else
        m_queue.push_back(task);
}

void AI_TaskManagerV2::AddDuringUpdate(AI_TaskInterface* task)
{
    if (!task)
        return;
    if (!m_queue.empty() && m_updating)
        m_frontPending.push_back(task);
    else
        m_queue.insert(m_queue.begin(), task);
}

void AI_TaskManagerV2::CommitFrontInsert()
{
    for (AI_TaskInterface* task : m_frontPending)
        m_queue.insert(m_queue.begin(), task);
    m_frontPending.clear();
}

void AI_TaskManagerV2::Clear()
{
    if (m_updating)
    {
        m_toDelete.assign(m_queue.begin(), m_queue.end());
        return;
    }
    if (m_clearing)
    {
        // A Clear from an OnDone of a Clear: the kept list is in use.
        std::vector<AI_TaskInterface*> tasks;
        EndQueuedTasks(tasks);
        return;
    }
    m_clearing = 1;
    EndQueuedTasks(m_clearList);
    m_clearing = 0;
}

void AI_TaskManagerV2::EndQueuedTasks(std::vector<AI_TaskInterface*>& tasks)
{
    // Taken out first: an OnDone may add tasks to the queue again.
    tasks.swap(m_queue);
    for (AI_TaskInterface* task : tasks)
    {
        task->OnDone();
        delete task;
    }
    tasks.clear();
}

void AI_TaskManagerV2::Update(float dt)
{
    m_lastDt = dt;
    if (m_thinkTimer <= 0.0f)
    {
        m_thinkTimer = kThinkInterval;
        Think();
    }
    else
        m_thinkTimer -= dt;
    if (m_queue.empty())
        return;
    m_updating = 1;
    AI_TaskInterface* task = m_queue.front();
    bool remove = false;
    if (task->started)
    {
        task->elapsed += dt;
        const int32_t code = task->Update(dt);
        if (code != AI_TaskInterface::kRunning)
        {
            if (code == AI_TaskInterface::kEndFailed)
                task->OnFailed();
            else if (code == AI_TaskInterface::kEndDone)
                task->OnDone();
            remove = true;
        }
    }
    else
    {
        const int32_t code = task->Start();
        task->started = code != AI_TaskInterface::kNotReady ? 1 : 0;
        if (code == AI_TaskInterface::kDoneAtOnce)
        {
            task->OnDone();
            remove = true;
        }
    }
    if (remove)
    {
        const auto marked = std::find(m_toDelete.begin(), m_toDelete.end(), task);
        if (marked != m_toDelete.end())
            m_toDelete.erase(marked);
        // Whatever was added meanwhile went to the back or to the pending front batch.
        m_queue.erase(m_queue.begin());
        delete task;
    }
    FinishPass();
}

void AI_TaskManagerV2::FinishPass()
{
    // A callback run here may Clear again; the pass is still running until the end.
    // The kept list, unless a callback of an outer pass's end is still walking it.
    std::vector<AI_TaskInterface*> nested;
    std::vector<AI_TaskInterface*>& marked = m_marked.empty() ? m_marked : nested;
    marked.swap(m_toDelete);
    for (AI_TaskInterface* task : marked)
    {
        RemoveFirst(m_queue, task);
        RemoveFirst(m_frontPending, task);
        task->OnDone();
        delete task;
    }
    marked.clear();
    // A Clear from one of those callbacks marked only tasks handled above or left queued.
    m_toDelete.clear();
    for (AI_TaskInterface* task : m_frontPending)
        m_queue.insert(m_queue.begin(), task);
    m_frontPending.clear();
    m_updating = 0;
}

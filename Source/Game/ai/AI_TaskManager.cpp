// The older monster task queue.
#include "Source/Game/ai/AI_TaskManager.h"

namespace
{
AI_TaskInstance MakeInstance(int32_t id, const std::vector<SimpleVariant>& args)
{
    AI_TaskInstance instance;
    instance.id = id;
    instance.args = args;
    return instance;
}
} // namespace

AI_TaskI* AI_TaskManager::FindKind(int32_t id) const
{
    for (const auto& kind : m_kinds)
        if (kind->id == id)
            return kind.get();
    return nullptr;
}

void AI_TaskManager::AddTask(int32_t id, const std::vector<SimpleVariant>& args)
{
    m_instances.push_back(MakeInstance(id, args));
}

void AI_TaskManager::Interrupt(int32_t id, const std::vector<SimpleVariant>& args)
{
    if (m_instances.empty())
        m_instances.push_front(MakeInstance(id, args));
    else
        m_pending.push_back(MakeInstance(id, args));
}

void AI_TaskManager::Clear()
{
    for (AI_TaskInstance& instance : m_instances)
    {
        instance.state = AI_TaskInstance::kCancelling;
        if (AI_TaskI* kind = FindKind(instance.id))
            kind->Run(instance);
    }
    // The record being run (when a task function clears its own queue) is kept aside until its
    // run returns; a cancelling function that queued again has its instances dropped with the rest.
    if (m_running)
        for (auto it = m_instances.begin(); it != m_instances.end(); ++it)
            if (&*it == m_running)
            {
                m_cleared.splice(m_cleared.end(), m_instances, it);
                break;
            }
    m_instances.clear();
}

void AI_TaskManager::Update(float dt)
{
    m_lastDt = dt;
    if (m_thinkTimer <= 0.0f)
    {
        m_thinkTimer = kThinkInterval;
        Think();
    }
    else
        m_thinkTimer -= dt;
    if (m_instances.empty())
        return;
    AI_TaskInstance& front = m_instances.front();
    front.elapsed += dt;
    AI_TaskI* kind = FindKind(front.id);
    m_running = &front;
    const bool finished = !kind || kind->Run(front);
    m_running = nullptr;
    const bool cleared = !m_cleared.empty();
    if (finished)
    {
        if (cleared)
            m_cleared.clear();
        else
            m_instances.pop_front();
        return;
    }
    if (!cleared && front.restart == 0 && front.state == AI_TaskInstance::kNew)
        front.state = AI_TaskInstance::kRunning;
    m_cleared.clear();
    for (AI_TaskInstance& pending : m_pending)
        m_instances.push_front(std::move(pending));
    m_pending.clear();
}

// The timer manager.
#include "framework/engTimerManager.h"

engTimerManager* engTimerManager::Instance()
{
    static engTimerManager* s_instance = new engTimerManager();
    return s_instance;
}

engTimer* engTimerManager::Add(engTimer* timer)
{
    if (!timer)
        return nullptr;
    if (timer->GetTimerName().empty())
        timer->SetTimerName("noname" + std::to_string(m_unnamedCount++));
    auto it = m_timers.find(timer->GetKey());
    if (it == m_timers.end())
    {
        m_timers.emplace(timer->GetKey(), std::unique_ptr<engTimer>(timer));
        return timer;
    }
    // Adding a registered timer again keeps it; it must never end up in both places.
    if (it->second.get() == timer)
        return timer;
    m_replaced.push_back(std::move(it->second));
    it->second.reset(timer);
    return timer;
}

engTimer* engTimerManager::StartTimer(engTimer* timer, float period, int32_t repetitions, bool removeWhenStopped)
{
    if (Add(timer))
        timer->Start(period, repetitions, removeWhenStopped);
    return timer;
}

void engTimerManager::Remove(uint32_t key)
{
    auto it = m_timers.find(key);
    if (it != m_timers.end())
        it->second->Stop(true);
}

engTimer* engTimerManager::Find(uint32_t key) const
{
    auto it = m_timers.find(key);
    return it == m_timers.end() ? nullptr : it->second.get();
}

void engTimerManager::Update(float dt)
{
    // A callback may add timers (map iterators stay valid) or remove them (which only marks them).
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
    {
        engTimer* timer = it->second.get();
        if (!timer->IsDone() && timer->IsRunning())
            timer->Update(dt);
    }
    for (auto it = m_timers.begin(); it != m_timers.end();)
    {
        if (it->second->IsDone())
            it = m_timers.erase(it);
        else
            ++it;
    }
    m_replaced.clear();
}

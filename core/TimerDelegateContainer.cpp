// The running timers of an owner.
#include "core/TimerDelegateContainer.h"

#include <algorithm>
#include <utility>

uint32_t TimerDelegateContainer::AddTimer(float duration, CompletionCallback onComplete, TickCallback onTick,
                                          int32_t tag)
{
    auto timer = std::make_unique<TimerDelegate>();
    timer->id = m_nextId++;
    if (m_nextId == 0)
        m_nextId = 1;
    timer->tag = tag;
    timer->duration = duration;
    timer->onTick = std::move(onTick);
    timer->onComplete = std::move(onComplete);
    const uint32_t id = timer->id;
    m_timers.push_back(std::move(timer));
    return id;
}

bool TimerDelegateContainer::RemoveTimer(uint32_t id)
{
    for (size_t i = 0; i < m_timers.size(); ++i)
    {
        TimerDelegate& timer = *m_timers[i];
        if (timer.id != id || timer.removed)
            continue;
        if (m_stepping)
        {
            // A callback of this list may be running from this very entry: it goes after the step.
            timer.removed = true;
            m_hasRemoved = true;
        }
        else
            m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void TimerDelegateContainer::RemoveAllTimers()
{
    if (!m_stepping)
    {
        m_timers.clear();
        return;
    }
    for (const std::unique_ptr<TimerDelegate>& timer : m_timers)
        timer->removed = true;
    m_hasRemoved = !m_timers.empty();
}

void TimerDelegateContainer::UpdateTimers(float dt)
{
    if (m_stepping)
        return;
    m_stepping = true;
    // Timers added by the callbacks below wait for the next step.
    const size_t count = m_timers.size();
    for (size_t i = 0; i < count; ++i)
    {
        // The list may grow during a callback: the entry is looked up again each time, and the
        // entry itself never moves.
        TimerDelegate* timer = m_timers[i].get();
        if (timer->removed)
            continue;
        timer->elapsed += dt;
        if (timer->onTick)
            timer->onTick(timer->elapsed, timer->duration);
        if (timer->removed || timer->elapsed < timer->duration)
            continue;
        // Out of the list before its completion runs, so that the completion sees it gone.
        timer->removed = true;
        m_hasRemoved = true;
        if (timer->onComplete)
            timer->onComplete();
    }
    m_stepping = false;
    Compact();
}

void TimerDelegateContainer::Compact()
{
    if (!m_hasRemoved)
        return;
    m_hasRemoved = false;
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [](const std::unique_ptr<TimerDelegate>& timer) { return timer->removed; }),
                   m_timers.end());
}

size_t TimerDelegateContainer::GetTimerCount() const
{
    return static_cast<size_t>(std::count_if(
        m_timers.begin(), m_timers.end(), [](const std::unique_ptr<TimerDelegate>& timer) { return !timer->removed; }));
}

const TimerDelegateContainer::TimerDelegate* TimerDelegateContainer::Find(uint32_t id) const
{
    for (const std::unique_ptr<TimerDelegate>& timer : m_timers)
        if (timer->id == id && !timer->removed)
            return timer.get();
    return nullptr;
}

float TimerDelegateContainer::GetRemainingTime(uint32_t id) const
{
    const TimerDelegate* timer = Find(id);
    return timer ? std::max(timer->duration - timer->elapsed, 0.0f) : -1.0f;
}

uint32_t TimerDelegateContainer::FindLatestTimer(int32_t tag) const
{
    uint32_t latest = 0;
    float longest = -1.0f;
    for (const std::unique_ptr<TimerDelegate>& timer : m_timers)
        if (!timer->removed && timer->tag == tag && timer->duration - timer->elapsed > longest)
        {
            longest = timer->duration - timer->elapsed;
            latest = timer->id;
        }
    return latest;
}

// Timer counting and firing.
#include "framework/engTimer.h"

// Counts a remaining time down in Update and calls OnTimer once it drops below zero; exactly zero
// does not fire yet.
engTimer::engTimer(const HashString& name) : m_key(name.Hash()), m_name(name.Text()) {}

void engTimer::SetTimerName(const String& name)
{
    m_name = name;
    m_key = HashName(name);
}

void engTimer::Start(float period, int32_t repetitions, bool removeWhenStopped)
{
    SetPaused(false);
    m_repetitions = repetitions;
    m_period = period;
    m_removeWhenStopped = removeWhenStopped;
    m_remaining = period;
    m_running = true;
}

void engTimer::Stop(bool removeWhenStopped)
{
    m_running = false;
    m_removeWhenStopped = removeWhenStopped;
}

void engTimer::Update(float dt)
{
    if (m_paused || !m_running)
        return;
    m_remaining -= dt;
    if (m_remaining >= 0.0f)
        return;
    OnTimer();
    if (m_repetitions > 0)
    {
        // The last repetition stops the timer; 0 or less skips this block and runs on.
        if (m_repetitions == 1)
            m_running = false;
        --m_repetitions;
    }
    // With period 1, 0.1 left and a step of 0.3, the rest is -0.2 and the next wait 0.8.
    m_remaining += m_period;
}

// A timer job of an EventBehaviour: calls its function when its time runs out.
#pragma once

#include "Source/Game/objects/EventBehaviour.h"

#include <functional>
#include <utility>

class TimeEvent : public EventBehaviour::IEvent
{
public:
    TimeEvent(float period, std::function<void()> function, bool repeats)
        : m_period(period), m_remaining(period), m_function(std::move(function)), m_repeats(repeats)
    {
    }

    // Calls the function and answers true once the time has run out.
    bool IsFinished() override
    {
        if (m_remaining > 0.0f)
            return false;
        if (m_function)
            m_function();
        return true;
    }
    // A full period again; the overrun of the last one is dropped.
    void Reset() override { m_remaining = m_period; }
    void Advance(float seconds) override { m_remaining -= seconds; }
    bool Repeats() override { return m_repeats; }

    float GetRemaining() const { return m_remaining; }

private:
    float m_period;
    float m_remaining;
    std::function<void()> m_function;
    bool m_repeats;
};

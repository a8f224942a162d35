// A value animated over time as an event of the event behaviour: from a start value to an end
// value between a start time and an end time, counted from when the event was reset, handing
// each new value to a callback.
#pragma once

#include "Source/Game/objects/EventBehaviour.h"

#include <functional>
#include <utility>

template <class T>
class Tween : public EventBehaviour::IEvent
{
public:
    using ValueFn = std::function<void(T)>;
    // Called when the tween is over; its answer says whether the tween runs again.
    using CompleteFn = std::function<bool()>;
    // (t in [0, 1], from, to) -> the value.
    using EasingFn = std::function<T(float, T, T)>;

    // The end time is start time + duration; the callbacks (each may be empty) are moved in.
    Tween(T from, T to, float startTime, float duration, ValueFn onValue, CompleteFn onComplete, EasingFn easing)
        : m_from(from),
          m_to(to),
          m_current(from),
          m_endTime(startTime + duration),
          m_startTime(startTime),
          m_onValue(std::move(onValue)),
          m_onComplete(std::move(onComplete)),
          m_easing(std::move(easing))
    {
    }

    // elapsed += seconds; t = (elapsed - start) / (end - start) held to [0, 1] (1 for a tween
    // without duration); the value is the easing's, else linear; the value callback gets it.
    void Advance(float seconds) override
    {
        m_elapsed += seconds;
        const float span = m_endTime - m_startTime;
        float t = span > 0.0f ? (m_elapsed - m_startTime) / span : 1.0f;
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        m_current = m_easing ? m_easing(t, m_from, m_to) : m_from + (m_to - m_from) * t;
        if (m_onValue)
            m_onValue(m_current);
    }
    // Over once the elapsed time reaches the end time; the completion callback is asked then and
    // its answer kept (false without one).
    bool IsFinished() override
    {
        if (m_elapsed < m_endTime)
            return false;
        m_completed = m_onComplete ? m_onComplete() : false;
        return true;
    }
    void Reset() override
    {
        m_elapsed = 0.0f;
        m_current = m_from;
    }
    // The completion callback's last answer.
    bool Repeats() override { return m_completed; }

    T GetCurrent() const { return m_current; }
    float GetElapsed() const { return m_elapsed; }
    float GetStartTime() const { return m_startTime; }
    float GetEndTime() const { return m_endTime; }

private:
    T m_from;
    T m_to;
    T m_current;
    float m_endTime;
    float m_startTime;
    float m_elapsed = 0.0f;
    ValueFn m_onValue;
    CompleteFn m_onComplete;
    EasingFn m_easing;
    bool m_completed = false;
};

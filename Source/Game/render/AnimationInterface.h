// The value part shared by the tweens: a start and an end value of one type (a float or a 2D
// vector), a duration, and the eased value between them.
#pragma once

#include "Source/Game/render/AnimationBase.h"

template <class T>
class AnimationInterface : public AnimationBase
{
public:
    AnimationInterface() = default;
    AnimationInterface(const T& from, const T& to, float duration) : m_from(from), m_to(to), m_duration(duration) {}

    bool IsFinished() const override { return m_elapsed >= m_duration; }
    float GetDuration() const override { return m_duration; }

    const T& GetFrom() const { return m_from; }
    const T& GetTo() const { return m_to; }
    const T& GetCurrent() const { return m_current; }
    float GetProgress() const { return m_progress; }
    float GetElapsed() const { return m_elapsed; }

protected:
    // The step every tween takes before it applies its value: elapsed grows by dt unless the
    // tween has finished and stops at the duration; progress = elapsed / duration; current is the
    // value eased at that progress. A tween without a duration is at its end at once (its
    // progress would otherwise be 0 / 0).
    void Advance(float dt)
    {
        if (!IsFinished())
        {
            m_elapsed += dt;
            if (m_elapsed > m_duration)
                m_elapsed = m_duration;
        }
        m_progress = m_duration > 0.0f ? m_elapsed / m_duration : 1.0f;
        m_current = m_from + (m_to - m_from) * Ease(m_progress);
    }

    T m_from{};
    T m_to{};
    float m_duration = 0.0f;
    T m_current{};
    float m_progress = 0.0f;
    float m_elapsed = 0.0f;
};

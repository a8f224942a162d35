// The base of the tweens that run inside an AnimationContainer, and the tween over one value.
// Stand-in: only what the camera's glide needs (waiting, starting, advancing with an ease and
// finishing); the fade, rotate, spiral and shake tweens come with the animations.
#pragma once

#include "core/ReferenceCount.h"

class AnimationContainer;

class AnimationBase : public ReferenceCount
{
public:
    virtual void Update(float dt) = 0;
    virtual void Start() = 0;
    virtual bool IsFinished() const = 0;
    virtual float GetDuration() const = 0;
    // The blend factor of a progress in [0, 1]; linear unless a tween eases.
    virtual float Ease(float t) const { return t; }

    bool IsHeld() const { return m_held; }
    float GetDelay() const { return m_delay; }
    // -1 marks a started tween.
    static constexpr float kStarted = -1.0f;

protected:
    friend class AnimationContainer;
    bool m_held = false;
    float m_delay = 0.0f;
    // The container it was added to; not owned.
    AnimationContainer* m_target = nullptr;
};

// A tween of a value of type T from one value to another over a duration.
template <class T>
class AnimationInterface : public AnimationBase
{
public:
    AnimationInterface(const T& from, const T& to, float duration) : m_from(from), m_to(to), m_duration(duration) {}

    bool IsFinished() const override { return m_elapsed >= m_duration; }
    float GetDuration() const override { return m_duration; }
    const T& GetCurrent() const { return m_current; }
    float GetProgress() const { return m_progress; }

protected:
    // elapsed += dt unless finished, limited to the duration; current follows the eased progress.
    void Advance(float dt)
    {
        if (!IsFinished())
            m_elapsed += dt;
        if (m_elapsed > m_duration)
            m_elapsed = m_duration;
        m_progress = m_duration > 0.0f ? m_elapsed / m_duration : 1.0f;
        m_current = m_from + (m_to - m_from) * Ease(m_progress);
    }

    T m_from;
    T m_to;
    float m_duration;
    T m_current{};
    float m_progress = 0.0f;
    float m_elapsed = 0.0f;
};

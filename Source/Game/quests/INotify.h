// One queued notification of the running game: fired after its delay by the notification queue.
#pragma once

#include "core/ReferenceCount.h"

class INotify : public ReferenceCount
{
public:
    explicit INotify(float delay) : m_delay(delay) {}

    // Calls what the notification stands for.
    virtual void Fire() = 0;
    // Equal notifications are queued once.
    virtual bool Equals(const INotify& other) const = 0;
    // Takes over the values of an equal notification that is dropped in its favour; whether it
    // took anything (nothing by default).
    virtual bool Merge(INotify& other)
    {
        (void)other;
        return false;
    }

    float GetDelay() const { return m_delay; }
    // Counts the delay down; true once it has run out.
    bool CountDown(float dt)
    {
        m_delay -= dt;
        return m_delay <= 0.0f;
    }

private:
    float m_delay;
};

// A named timer that fires after a period, a given number of times or until it is stopped.
#pragma once

#include "core/HashString.h"
#include "framework/engObject.h"

#include <cstdint>

class engTimer : public engObject
{
public:
    explicit engTimer(const HashString& name);

    // Unpauses and runs the timer: it first fires after period seconds; repetitions 0 or less
    // means without end. removeWhenStopped: its manager deletes it once it stops.
    virtual void Start(float period, int32_t repetitions, bool removeWhenStopped);
    virtual void Stop(bool removeWhenStopped);
    virtual void SetPaused(bool paused) { m_paused = paused; }
    virtual bool IsPaused() const { return m_paused; }
    // Fires at most once per call; an overshoot carries over to the next firing.
    virtual void Update(float dt);
    virtual void OnTimer() = 0;
    // Stopped and to be removed.
    virtual bool IsDone() const { return !m_running && m_removeWhenStopped; }

    bool IsRunning() const { return m_running; }
    float GetRemaining() const { return m_remaining; }
    int32_t GetRepetitions() const { return m_repetitions; }
    uint32_t GetKey() const { return m_key; }
    const String& GetTimerName() const { return m_name; }
    // Names the timer (the manager names unnamed ones).
    void SetTimerName(const String& name);

private:
    bool m_running = false;
    bool m_paused = false;
    bool m_removeWhenStopped = false;
    float m_remaining = 0.0f;
    float m_period = 0.0f;
    int32_t m_repetitions = 0;
    uint32_t m_key = 0;
    String m_name;
};

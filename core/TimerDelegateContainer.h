// A list of running timers that its owner steps once a frame. Each timer has its elapsed time, its
// duration, a tick callback (told the elapsed time and the duration on every step) and a
// completion callback (called once when the elapsed time reaches the duration, after which the
// timer leaves the list).
//
// Callbacks may add and remove timers, their own included, while the list is being stepped: a
// removed timer is only marked during the step and leaves the list once the step is over (the
// timer whose callback is running stays alive until then), and a timer added during a step starts
// counting on the next step. Stepping allocates nothing; adding a timer allocates its entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TimerDelegateContainer
{
public:
    using TickCallback = std::function<void(float elapsed, float duration)>;
    using CompletionCallback = std::function<void()>;

    // A timer of the duration in seconds (one that is not above 0 completes on the next step)
    // with its callbacks (either may be empty) and a tag of the owner's choosing. Returns its id,
    // never 0.
    uint32_t AddTimer(float duration, CompletionCallback onComplete, TickCallback onTick = {}, int32_t tag = 0);
    // Takes the timer out without calling its completion; false when it is not in the list.
    bool RemoveTimer(uint32_t id);
    // Takes every timer out without calling completions.
    void RemoveAllTimers();

    // One step of every timer that was in the list when the step began, in list order: its
    // elapsed time grows by dt and its tick callback is called with (elapsed, duration); when the
    // elapsed time has reached the duration its completion callback is called and the timer
    // leaves the list. A step started from inside a callback of this list does nothing.
    void UpdateTimers(float dt);

    // The timers still running (those removed during the current step not counted).
    size_t GetTimerCount() const;
    bool HasTimer(uint32_t id) const { return Find(id) != nullptr; }
    // Seconds the timer still runs; -1 when it is not in the list.
    float GetRemainingTime(uint32_t id) const;
    // The running timer with the tag that ends last; 0 when none carries it.
    uint32_t FindLatestTimer(int32_t tag) const;

private:
    struct TimerDelegate
    {
        uint32_t id = 0;
        int32_t tag = 0;
        float elapsed = 0.0f;
        float duration = 0.0f;
        TickCallback onTick;
        CompletionCallback onComplete;
        bool removed = false;
    };

    const TimerDelegate* Find(uint32_t id) const;
    // Drops the entries marked as removed, keeping the order of the others.
    void Compact();

    // Each entry on its own, so that a callback running from an entry survives the list growing.
    std::vector<std::unique_ptr<TimerDelegate>> m_timers;
    uint32_t m_nextId = 1;
    bool m_stepping = false;
    bool m_hasRemoved = false;
};

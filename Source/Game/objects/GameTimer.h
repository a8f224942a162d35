// A stopwatch on the world clock, which stands still while the game is paused: what it measures
// stops with the game and survives a save together with the clock.
#pragma once

class GameTimer
{
public:
    GameTimer() = default;
    GameTimer(float start, bool stopped) : m_start(start), m_stopped(stopped) {}

    // The world-clock time since the last start; 0 while stopped.
    float Elapsed() const;
    // Nothing happens when the state does not change; starting again counts from the world
    // clock's present time (stopping loses what was measured).
    void SetStopped(bool stopped);

    float GetStart() const { return m_start; }
    bool IsStopped() const { return m_stopped; }

private:
    float m_start = 0.0f;
    bool m_stopped = false;
};

// The stopwatch's reading and restarts on the world clock.
#include "Source/Game/objects/GameTimer.h"

#include "Source/Game/objects/WorldClock.h"

float GameTimer::Elapsed() const { return m_stopped ? 0.0f : WorldClock - m_start; }

void GameTimer::SetStopped(bool stopped)
{
    if (stopped == m_stopped)
        return;
    m_stopped = stopped;
    if (!stopped)
        m_start = WorldClock;
}

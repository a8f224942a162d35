// Advancing a behaviour's task scheduler.
#include "Source/Game/objects/TaskBehaviour.h"

#include <chrono>
#include <cmath>

// Drives the scheduler in whole milliseconds: 0.0167 s advances it by 16, and the lost fraction is
// not carried over.
void TaskBehaviour::Update(float dt)
{
    m_scheduler.Advance(std::chrono::milliseconds(static_cast<int64_t>(dt * 1000.0f)));
    m_scheduler.Update([] {});
}

tsc::Duration TaskBehaviour::DelayOfSeconds(double seconds)
{
    constexpr double kLongestMs = 1.0e12;
    const double ms = std::trunc(seconds * 1000.0);
    // Negated so that NaN also ends here.
    if (!(ms > 0.0))
        return tsc::Duration::zero();
    return std::chrono::duration_cast<tsc::Duration>(
        std::chrono::milliseconds(static_cast<int64_t>(std::fmin(ms, kLongestMs))));
}

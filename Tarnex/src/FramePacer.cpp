// Waiting out the rest of a frame.
#include "Tarnex/src/FramePacer.h"

#include <chrono>
#include <thread>

namespace Tarnex
{
FramePacer::FramePacer()
    : FramePacer(
          [] {
              return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
          },
          [](int64_t nanoseconds) { std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds)); })
{
}

FramePacer::FramePacer(Clock clock, Sleep sleep) : m_clock(std::move(clock)), m_sleep(std::move(sleep)) { Restart(); }

void FramePacer::Restart() { m_frameStart = m_clock(); }

int64_t FramePacer::EndFrame(bool shown, bool vsync, int refreshRate)
{
    int64_t waited = 0;
    if (!shown || vsync)
    {
        const int rate = refreshRate > 0 ? refreshRate : kDefaultRefreshRate;
        const int64_t period = 1000000000 / rate;
        const int64_t elapsed = m_clock() - m_frameStart;
        // A shown frame that took most of a period was held by the display's vertical sync
        // already; waiting on top of that would only miss the next refresh.
        const bool heldBySync = shown && elapsed >= period / 4 * 3;
        if (elapsed >= 0 && elapsed < period && !heldBySync)
        {
            waited = period - elapsed;
            m_sleep(waited);
        }
    }
    m_frameStart = m_clock();
    return waited;
}
} // namespace Tarnex

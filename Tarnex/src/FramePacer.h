// Keeps the frame loop from running a core flat out: after a frame that was not shown (no
// window, minimised, refused) or one shown sooner than the display refreshes while vertical
// sync is asked for, it waits out the rest of the frame. With vertical sync switched off, shown
// frames follow each other as fast as they come, as the player asked.
#pragma once

#include <cstdint>
#include <functional>

namespace Tarnex
{
class FramePacer
{
public:
    // Nanoseconds of a monotonic clock, and a wait of the given nanoseconds.
    using Clock = std::function<int64_t()>;
    using Sleep = std::function<void(int64_t)>;

    // The refresh assumed when the display does not say.
    static constexpr int kDefaultRefreshRate = 60;

    // Over the system's steady clock and sleep.
    FramePacer();
    FramePacer(Clock clock, Sleep sleep);

    // The frame starting now (the loop calls it once before its first frame).
    void Restart();
    // At the end of each frame: shown is whether the frame reached the screen, refreshRate the
    // display's rate in hertz (0 when unknown). Waits when it must and starts the next frame;
    // answers the nanoseconds waited.
    int64_t EndFrame(bool shown, bool vsync, int refreshRate);

private:
    Clock m_clock;
    Sleep m_sleep;
    int64_t m_frameStart = 0;
};
} // namespace Tarnex

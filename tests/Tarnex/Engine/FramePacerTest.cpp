// The frame loop's pacing: when a frame waits and for how long, and that the loop waits.
#include "tests/Tarnex/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tarnex;
using namespace Tarnex::Test;

// Two tests drive the pacing on a clock moved by hand, so a wait is an exact number of nanoseconds
// and no real time passes. The first calls a bare FramePacer with its own clock and sleep
// functions; the second runs a whole TestEngine, whose waits collect in engine.waits. The loop
// test's update callback reaches its engine through the file-wide s_loop, which must be filled
// before Run.
TEST(FramePacer, WaitsOutTheRestOfAFrameThatWasNotShownOrShownTooSoon)
{
    constexpr int64_t kMs = 1000000;
    struct Case
    {
        const char* what;
        bool shown, vsync;
        int refreshRate;
        int64_t frameTook;
        int64_t expectedWait;
    };
    // A full frame is one second divided by the refresh rate, cut to whole nanoseconds: 1000000000
    // / 144 gives 6944444, and 1 ms of drawing leaves 5944444 to wait. A rate of 0 counts as 60.
    const Case cases[] = {
        {"not shown, refresh unknown: 1/60 s", false, true, 0, 2 * kMs, 16666666 - 2 * kMs},
        {"not shown, without vertical sync", false, false, 0, 2 * kMs, 16666666 - 2 * kMs},
        {"shown too soon with vertical sync", true, true, 60, 2 * kMs, 16666666 - 2 * kMs},
        {"shown too soon on a 144 Hz display", true, true, 144, 1 * kMs, 6944444 - 1 * kMs},
        {"shown without vertical sync: uncapped", true, false, 60, 2 * kMs, 0},
        {"shown after the display held it", true, true, 60, 16 * kMs, 0},
        {"not shown, but slower than a frame", false, true, 60, 20 * kMs, 0},
    };
    for (const Case& c : cases)
    {
        int64_t now = 0;
        std::vector<int64_t> waits;
        FramePacer pacer([&] { return now; },
                         [&](int64_t nanoseconds) {
                             waits.push_back(nanoseconds);
                             now += nanoseconds;
                         });
        now += c.frameTook;
        EXPECT_EQ(pacer.EndFrame(c.shown, c.vsync, c.refreshRate), c.expectedWait) << c.what;
        EXPECT_EQ(waits.size(), c.expectedWait > 0 ? 1u : 0u) << c.what;
        // The next frame is timed from the end of the wait, not from the start of this one.
        now += 1 * kMs;
        // An overlong frame leaves no debt: after the 20 ms case this one still waits 15666666 ns.
        EXPECT_EQ(pacer.EndFrame(false, false, 0), 16666666 - 1 * kMs) << c.what;
    }
}

namespace
{
struct LoopRecord
{
    TestEngine* engine = nullptr;
    int updates = 0;
    int stopAfter = 3;
};
LoopRecord s_loop;

void StopAfterSomeUpdates()
{
    // The frame that asks for shutdown is still finished, so three updates give up to three waits.
    if (++s_loop.updates == s_loop.stopAfter)
        s_loop.engine->RequestShutdown();
}
} // namespace

TEST(FramePacer, TheLoopWaitsAfterFramesThatWereNotShownEvenWithoutVerticalSync)
{
    constexpr int64_t kMs = 1000000;
    struct Case
    {
        const char* what;
        bool minimised, vsync;
        bool offScreen;
        int64_t frameTakes;
        size_t expectedWaits;
    };
    const Case cases[] = {
        {"shown with vertical sync", false, true, false, 0, 3},
        {"shown without vertical sync: uncapped", false, false, false, 0, 0},
        {"minimised with vertical sync", true, true, false, 0, 3},
        {"minimised without vertical sync", true, false, false, 0, 3},
        {"shown with vertical sync, held by the display", false, true, false, 14 * kMs, 0},
        // No display refresh holds a frame drawn off screen, however long it took.
        {"drawn off screen with vertical sync", false, true, true, 14 * kMs, 3},
        {"drawn off screen without vertical sync: uncapped", false, false, true, 14 * kMs, 0},
    };
    for (const Case& c : cases)
    {
        TestEngine engine;
        // The callback is a plain function without a context argument; the count must start at 0
        // again for this engine.
        s_loop = {&engine, 0, 3};
        auto platform = engine.UseFakePlatform();
        engine.SetState(ENG_CALLBACK_UPDATE, &StopAfterSomeUpdates);
        engine.SetState(ENG_VSYNC, c.vsync);
        engine.Init();
        ASSERT_TRUE(platform->window);
        // The window exists only after Init, so its state is set between Init and Run.
        if (c.minimised)
            platform->window->flags |= kWindowMinimized;
        platform->window->reachesDisplay = !c.offScreen;
        engine.frameTakesNs = c.frameTakes;
        engine.Run();
        EXPECT_EQ(s_loop.updates, 3) << c.what;
        EXPECT_EQ(engine.waits.size(), c.expectedWaits) << c.what;
        // The fake window reports refresh rate 0, so a frame is 16666666 ns: drawn off screen in
        // 14 ms, it waits 2666666. A minimised window's frame is refused before drawing and takes
        // no time.
        for (int64_t wait : engine.waits)
            EXPECT_EQ(wait, 16666666 - (c.minimised ? 0 : c.frameTakes)) << c.what << ": the rest of the frame";
        EXPECT_EQ(engine.GetFpsCounter().renderedFrames, c.minimised ? 0u : 3u) << c.what;
    }
}

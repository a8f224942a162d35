// The running timers of an owner: stepping in list order with ticks and completions, and callbacks
// that add and remove timers while the list is being stepped.
#include "core/TimerDelegateContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Log
{
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
};

std::string Tick(const char* name, float elapsed, float duration)
{
    return std::string(name) + " tick " + std::to_string(static_cast<int>(elapsed * 100.0f + 0.5f)) + "/" +
           std::to_string(static_cast<int>(duration * 100.0f + 0.5f));
}
} // namespace

TEST(TimerDelegateContainerTest, TimersTickInListOrderAndLeaveWhenTheirTimeIsReached)
{
    TimerDelegateContainer timers;
    Log log;
    auto add = [&](const char* name, float duration) {
        return timers.AddTimer(
            duration, [&log, name] { log.Add(std::string(name) + " done"); },
            [&log, name](float elapsed, float total) { log.Add(Tick(name, elapsed, total)); });
    };
    add("a", 0.5f);
    const uint32_t b = add("b", 0.25f);
    add("c", 1.0f);
    EXPECT_EQ(timers.GetTimerCount(), 3u);
    EXPECT_FLOAT_EQ(timers.GetRemainingTime(b), 0.25f);

    timers.UpdateTimers(0.25f);
    // b completes in its place; c, which moved up into it, is still stepped in the same step.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a tick 25/50", "b tick 25/25", "b done", "c tick 25/100"}));
    EXPECT_EQ(timers.GetTimerCount(), 2u);
    EXPECT_FALSE(timers.HasTimer(b));
    EXPECT_FLOAT_EQ(timers.GetRemainingTime(b), -1.0f);

    log.lines.clear();
    timers.UpdateTimers(0.25f);
    timers.UpdateTimers(0.5f);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"a tick 50/50", "a done", "c tick 50/100", "c tick 100/100", "c done"}));
    EXPECT_EQ(timers.GetTimerCount(), 0u);

    // A timer without time and without callbacks ends on the next step.
    timers.AddTimer(0.0f, {});
    timers.UpdateTimers(0.0f);
    EXPECT_EQ(timers.GetTimerCount(), 0u);
}

TEST(TimerDelegateContainerTest, CallbacksMayAddAndRemoveTimersWhileTheListIsStepped)
{
    TimerDelegateContainer timers;
    Log log;
    uint32_t last = 0;
    uint32_t self = 0;
    // The first completes at once and adds a timer: the new one starts counting on the next step.
    timers.AddTimer(0.1f, [&] {
        log.Add("first done");
        for (int i = 0; i < 20; ++i) // enough for the list to grow its storage
            timers.AddTimer(5.0f, {}, {}, 7);
        timers.AddTimer(
            0.1f, [&] { log.Add("added done"); }, [&](float elapsed, float) { log.Add(Tick("added", elapsed, 0.1f)); });
    });
    // The second removes itself from its own tick: its completion never runs.
    self = timers.AddTimer(
        0.1f, [&] { log.Add("self done"); },
        [&](float, float) {
            log.Add("self tick");
            EXPECT_TRUE(timers.RemoveTimer(self));
            EXPECT_FALSE(timers.RemoveTimer(self)) << "removed once";
        });
    // The third's completion removes the fourth, which is then not stepped.
    timers.AddTimer(0.1f, [&] {
        log.Add("third done");
        timers.RemoveTimer(last);
        timers.UpdateTimers(10.0f); // a step from inside a callback does nothing
    });
    last = timers.AddTimer(
        0.1f, [&] { log.Add("last done"); }, [&](float, float) { log.Add("last tick"); });

    timers.UpdateTimers(0.1f);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"first done", "self tick", "third done"}));
    EXPECT_EQ(timers.GetTimerCount(), 21u) << "only the added timers are left";
    EXPECT_NE(timers.FindLatestTimer(7), 0u);
    EXPECT_EQ(timers.FindLatestTimer(8), 0u);

    log.lines.clear();
    timers.UpdateTimers(0.1f);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"added tick 10/10", "added done"}));

    // Emptying the list from a callback: the rest of the step does nothing, the list ends empty.
    timers.AddTimer(1.0f, {}, [&](float, float) { timers.RemoveAllTimers(); });
    timers.AddTimer(0.0f, [&] { log.Add("never"); });
    timers.UpdateTimers(0.1f);
    EXPECT_EQ(timers.GetTimerCount(), 0u);
    EXPECT_EQ(log.lines.back(), "added done");
}

TEST(TimerDelegateContainerTest, RemovingOutsideAStepAndTheLatestTimerOfATag)
{
    TimerDelegateContainer timers;
    int completions = 0;
    const uint32_t shorter = timers.AddTimer(
        2.0f, [&] { ++completions; }, {}, 1);
    const uint32_t longer = timers.AddTimer(
        6.0f, [&] { ++completions; }, {}, 1);
    EXPECT_NE(shorter, 0u);
    EXPECT_NE(shorter, longer);
    EXPECT_EQ(timers.FindLatestTimer(1), longer);
    timers.UpdateTimers(1.5f);
    EXPECT_FLOAT_EQ(timers.GetRemainingTime(longer), 4.5f);
    EXPECT_TRUE(timers.RemoveTimer(longer));
    EXPECT_FALSE(timers.RemoveTimer(longer));
    EXPECT_EQ(timers.FindLatestTimer(1), shorter);
    timers.UpdateTimers(1.0f);
    EXPECT_EQ(completions, 1) << "a removed timer never completes";
    EXPECT_EQ(timers.FindLatestTimer(1), 0u);
}

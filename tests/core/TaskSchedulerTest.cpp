// Task scheduler: due order, catch-up, repeats, validators and cancellation.
#include "core/TaskScheduler.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using tsc::Duration;
using tsc::TaskContext;
using tsc::TaskScheduler;

namespace
{
// Schedule takes a function that yields the delay, so this wraps a fixed one. The duration is
// captured by value because the returned function outlives the parameter.
TaskScheduler::DurationGenerator Every(Duration d)
{
    return [d] { return d; };
}
void Nothing() {}
} // namespace

TEST(TaskScheduler, SameDueTimeRunsInSchedulingOrder)
{
    TaskScheduler s;
    std::vector<int> order;
    for (int i = 0; i < 4; ++i)
        s.Schedule(Every(1s), [&order, i](TaskContext) { order.push_back(i); });
    s.Advance(1s);
    s.Update(Nothing);
    EXPECT_EQ(order, std::vector<int>({0, 1, 2, 3}));
}

TEST(TaskScheduler, TaskRunsOnceItsTimeHasPassed)
{
    TaskScheduler s;
    int runs = 0;
    s.Schedule(Every(3s), [&runs](TaskContext) { ++runs; });
    // Two steps of 1499 ms make 2998 ms, just short of 3 s. The later 2 ms land exactly on the due
    // time, which already counts as due.
    s.Advance(1500ms - 1ms);
    s.Update(Nothing);
    s.Advance(1500ms - 1ms);
    s.Update(Nothing);
    EXPECT_EQ(runs, 0);
    s.Advance(2ms);
    s.Update(Nothing);
    EXPECT_EQ(runs, 1);
    s.Advance(10s);
    s.Update(Nothing);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(s.PendingCount(), 0u);
}

TEST(TaskScheduler, RepeatingTaskCatchesUpWithinOneUpdate)
{
    TaskScheduler s;
    std::vector<int32_t> repeats;
    s.Schedule(Every(1s), [&repeats](TaskContext ctx) {
        // The counter is 0 on the first run and goes up by one with each Repeat.
        repeats.push_back(ctx.GetTask()->repeated);
        ctx.Repeat();
    });
    // With a period of 1 s the task is due at 1, 2 and 3 s, so a single Update runs it three
    // times.
    s.Advance(3s);
    s.Update(Nothing);
    EXPECT_EQ(repeats, std::vector<int32_t>({0, 1, 2}));
    // The next due time counts from the old one: 4 s after the start.
    EXPECT_EQ(s.PendingCount(), 1u);
}

TEST(TaskScheduler, NonPositivePeriodRunsAtMostOncePerUpdate)
{
    // A task with such a period is due again as soon as it repeats. Running it again in the same
    // update would never end, so it waits for the next one.
    for (Duration period : {Duration::zero(), Duration(-5ms)})
    {
        TaskScheduler s;
        int runs = 0;
        int others = 0;
        s.Schedule(Every(period), [&runs](TaskContext ctx) {
            ++runs;
            ctx.Repeat();
        });
        s.Schedule(Every(1ms), [&others](TaskContext) { ++others; });
        s.Advance(1ms);
        s.Update(Nothing);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(others, 1);
        // The clock has not moved, yet the task that was held back runs again.
        s.Update(Nothing);
        EXPECT_EQ(runs, 2);
    }
}

TEST(TaskScheduler, ContextCanBeUsedOnlyOnce)
{
    TaskScheduler s;
    std::string error;
    s.Schedule(Every(1ms), [&error](TaskContext ctx) {
        // Both copies share the mark that the context was used, so Repeat on one uses up the other
        // as well.
        TaskContext copy = ctx;
        ctx.Repeat();
        try
        {
            copy.Repeat();
        }
        catch (const std::logic_error& e)
        {
            error = e.what();
        }
    });
    s.Advance(1ms);
    s.Update(Nothing);
    EXPECT_EQ(error, "Bad task logic, task context was consumed already!");
    // The refused second call added nothing: the one entry comes from the first Repeat.
    EXPECT_EQ(s.PendingCount(), 1u);
}

TEST(TaskScheduler, ValidatorStopsTheUpdate)
{
    TaskScheduler s;
    int runs = 0;
    bool callback = false;
    bool valid = false;
    s.SetValidator([&valid] { return valid; });
    s.Schedule(Every(1ms), [&runs](TaskContext) { ++runs; });
    s.Async([&runs] { runs += 100; });
    s.Advance(1ms);
    s.Update([&callback] { callback = true; });
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(callback);
    // Only the scheduled task is counted; the function given to Async is waiting too but is not in
    // this number.
    EXPECT_EQ(s.PendingCount(), 1u);

    // A task that turns the validator off leaves the rest for later.
    valid = true;
    s.Schedule(Every(Duration::zero()), [&valid](TaskContext) { valid = false; });
    s.Schedule(Every(Duration::zero()), [&runs](TaskContext) { runs += 10; });
    s.Update([&callback] { callback = true; });
    // The waiting function adds 100 and the first task 1. Then the validator goes off, so the task
    // that adds 10 stays queued until the next update, which brings the sum to 111.
    EXPECT_EQ(runs, 101);
    EXPECT_FALSE(callback);
    valid = true;
    s.Update([&callback] { callback = true; });
    EXPECT_EQ(runs, 111);
    EXPECT_TRUE(callback);
}

TEST(TaskScheduler, CancelAllInsideABodyKeepsOnlyTheRunningTaskIfItRepeats)
{
    TaskScheduler s;
    int others = 0;
    int runs = 0;
    s.Schedule(Every(1ms), [&s, &runs](TaskContext ctx) {
        ++runs;
        // Removes the task due at the same moment as well as the later one. The running task is
        // out of the queue by now, so the Repeat that follows can put it back.
        s.CancelAll();
        ctx.Repeat();
    });
    s.Schedule(Every(1ms), [&others](TaskContext) { ++others; });
    s.Schedule(Every(5ms), [&others](TaskContext) { ++others; });
    s.Advance(1ms);
    s.Update(Nothing);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(s.PendingCount(), 1u);
}

TEST(TaskScheduler, ContextOutlivingItsSchedulerDoesNothing)
{
    std::optional<TaskContext> kept;
    {
        TaskScheduler s;
        s.Schedule(Every(1ms), [&kept](TaskContext ctx) { kept = ctx; });
        s.Advance(1ms);
        s.Update(Nothing);
    }
    ASSERT_TRUE(kept.has_value());
    EXPECT_NO_THROW(kept->Repeat());
    // The context keeps its task alive after the scheduler is gone. Repeat still raises the
    // counter, though no queue is left to take the task.
    EXPECT_EQ(kept->GetTask()->repeated, 1);
}

TEST(TaskScheduler, TheFirstUpdateThatRunsTheTasksAllocatesNothing)
{
    // Repeating tasks, one with a period of zero (held until the update ends) and one that runs
    // once: the update that first takes them out to run finds room for them kept already.
    TaskScheduler s;
    int runs = 0;
    for (int i = 0; i < 5; ++i)
        s.Schedule(Every(1s), [&runs](TaskContext ctx) {
            ++runs;
            ctx.Repeat();
        });
    s.Schedule(Every(Duration::zero()), [&runs](TaskContext ctx) {
        ++runs;
        ctx.Repeat();
    });
    s.Schedule(Every(1s), [&runs](TaskContext) { ++runs; });
    // Converted before the probe is armed, so that building the std::function is not part of what
    // is measured.
    const std::function<void()> nothing = Nothing;
    testsupport::allocprobe::Arm();
    s.Advance(1s);
    s.Update(nothing);
    s.Advance(1s);
    s.Update(nothing);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    // The first update runs five repeating tasks, the zero-period one and the single-run one, 7 in
    // all; the second runs the 6 that repeat.
    EXPECT_EQ(runs, 7 + 6);
    EXPECT_EQ(s.PendingCount(), 6u);
}

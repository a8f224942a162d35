// Per-frame and periodic hooks of the process-wide update list.
#include "core/AutoUpdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_log;

// A probe joins the update list through its base class when constructed and leaves it when
// destroyed, so its scope decides which passes it sees.
struct Probe : AutoUpdate
{
    explicit Probe(std::string name = "p") : m_name(std::move(name)) {}
    void OnFrame(float) override
    {
        ++frames;
        // The name is logged before onFrame runs, because that hook may destroy this very probe.
        s_log.push_back(m_name);
        if (onFrame)
            onFrame();
    }
    void OnInterval(float elapsed) override { intervals.push_back(elapsed); }
    void SetInterval(float seconds) { m_interval = seconds; }

    std::string m_name;
    int frames = 0;
    std::vector<float> intervals;
    std::function<void()> onFrame;
};
} // namespace

TEST(AutoUpdate, IntervalFiresOnFirstPassThenAfterAccumulatedTime)
{
    Probe p;
    std::vector<int> passes;
    for (int pass = 1; pass <= 9; ++pass)
    {
        size_t before = p.intervals.size();
        AutoUpdate::UpdateAll(0.3f);
        if (p.intervals.size() > before)
            passes.push_back(pass);
    }
    // The count starts one full interval of 1 second ahead, so pass 1 fires with 1.0 + 0.3 = 1.3.
    // It then restarts from zero: 0.3, 0.6, 0.9, 1.2 fires at pass 5, and likewise at pass 9.
    // Carrying the extra 0.3 over would fire at pass 4.
    EXPECT_EQ(passes, std::vector<int>({1, 5, 9}));
    ASSERT_EQ(p.intervals.size(), 3u);
    EXPECT_FLOAT_EQ(p.intervals[0], 1.3f);
    EXPECT_NEAR(p.intervals[1], 1.2f, 1e-5f);
    EXPECT_EQ(p.frames, 9);
}

TEST(AutoUpdate, ZeroAndNotANumberFrameTimes)
{
    Probe zero;
    for (int i = 0; i < 3; ++i)
        AutoUpdate::UpdateAll(0.0f);
    EXPECT_EQ(zero.frames, 3);
    // Reaching the interval exactly is enough for the first pass; after that the count stays at 0.
    EXPECT_EQ(zero.intervals.size(), 1u);

    Probe nan;
    AutoUpdate::UpdateAll(std::nanf(""));
    EXPECT_EQ(nan.frames, 1);
    // Adding a NaN makes the elapsed time NaN, which fails the comparison with the interval, while
    // the frame hook still runs.
    EXPECT_TRUE(nan.intervals.empty());
}

TEST(AutoUpdate, DestroyedObjectLeavesOthersInConstructionOrder)
{
    s_log.clear();
    Probe a("a");
    auto b = std::make_unique<Probe>("b");
    Probe c("c");
    b.reset();
    AutoUpdate::UpdateAll(0.1f);
    EXPECT_EQ(s_log, std::vector<std::string>({"a", "c"}));
}

TEST(AutoUpdate, HooksMayCreateAndDestroyObjectsDuringAPass)
{
    s_log.clear();
    auto victim = std::make_unique<Probe>("victim");
    std::unique_ptr<Probe> created;
    Probe killer("killer");
    // The victim precedes the killer in the list, so it is logged before it goes. The probe
    // created here must wait for the next pass.
    killer.onFrame = [&] {
        victim.reset();
        if (!created)
            created = std::make_unique<Probe>("created");
    };
    // killer registered after victim: destroy something already visited, then self-destruct.
    Probe first("first");
    std::unique_ptr<Probe> self = std::make_unique<Probe>("self");
    self->onFrame = [&] { self.reset(); };

    AutoUpdate::UpdateAll(0.1f);
    EXPECT_EQ(s_log, std::vector<std::string>({"victim", "killer", "first", "self"}));
    s_log.clear();
    AutoUpdate::UpdateAll(0.1f);
    // The new probe comes last, and in this pass the killer's reset of the empty pointer does
    // nothing.
    EXPECT_EQ(s_log, std::vector<std::string>({"killer", "first", "created"}));
}

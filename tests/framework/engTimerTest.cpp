// Timers: firing, repetitions, removal, replacement by name, unnamed timers and pausing.
#include "framework/engCallMethodTimer.h"
#include "framework/engTimerManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Drives a timer manager by hand with chosen time steps and counts what fires. Update takes the
// step off a running timer's remaining time, fires it once when that falls below 0, and then adds
// the period back. The manager owns the timers given to it: replaced or removed ones stop firing
// at once but are deleted during the next Update, which the tests watch through a timer that
// counts its own destruction. StartTimer takes the period, the number of repetitions with 0 for
// endless, and whether the timer is removed when it is done.
struct Counter
{
    int fired = 0;
    void Fire() { ++fired; }
};

// Counts its own destruction, so tests see when the manager deletes it.
struct TrackedTimer : engCallMethodTimer<Counter>
{
    TrackedTimer(const HashString& name, Counter* c, int* deaths)
        : engCallMethodTimer<Counter>(name, c, &Counter::Fire), deaths(deaths)
    {
    }
    ~TrackedTimer() override { ++*deaths; }
    int* deaths;
};

// Runs frames updates of dt; returns the firings in each frame.
std::vector<int> Frames(engTimerManager& m, Counter& c, float dt, int frames)
{
    std::vector<int> perFrame;
    for (int i = 0; i < frames; ++i)
    {
        // The counter runs on across calls, so each frame's firings are the difference around one
        // Update.
        int before = c.fired;
        m.Update(dt);
        perFrame.push_back(c.fired - before);
    }
    return perFrame;
}
} // namespace

TEST(Timer, EndlessTimerFiresEveryPeriodUntilStopped)
{
    engTimerManager m;
    Counter c;
    auto* t = m.StartTimer(new engCallMethodTimer<Counter>("tick", &c, &Counter::Fire), 2.5f, 0, false);
    // After five steps of 0.5 exactly 0 is left, which does not fire yet; the sixth reaches -0.5,
    // fires and leaves -0.5 + 2.5 = 2.0. From there 0 is reached in the tenth frame and the second
    // firing comes in the eleventh.
    EXPECT_EQ(Frames(m, c, 0.5f, 15), (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
    t->Stop(false);
    Frames(m, c, 3.0f, 3);
    EXPECT_EQ(c.fired, 2);
    EXPECT_EQ(m.Find(HashName("tick")), t) << "stopped without the flag it stays registered";
    // The stopped timer can be started again with a new period, without being added to the manager
    // a second time.
    t->Start(1.0f, 0, false);
    Frames(m, c, 1.5f, 1);
    EXPECT_EQ(c.fired, 3);
}

TEST(Timer, SingleShotWithRemovalIsDeletedInTheSameUpdate)
{
    engTimerManager m;
    Counter c;
    int deaths = 0;
    m.StartTimer(new TrackedTimer("once", &c, &deaths), 1.0f, 1, true);
    m.Update(0.5f);
    EXPECT_EQ(deaths, 0);
    // 0.5 + 0.6 passes the period of 1.0, so the timer fires, uses up its single repetition and is
    // deleted before Update returns.
    m.Update(0.6f);
    EXPECT_EQ(c.fired, 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(m.Count(), 0u);
}

TEST(Timer, OneFiringPerUpdateThenCatchingUp)
{
    engTimerManager m;
    Counter c;
    auto* t = m.StartTimer(new engCallMethodTimer<Counter>("fast", &c, &Counter::Fire), 0.1f, 0, false);
    EXPECT_EQ(Frames(m, c, 0.35f, 1), std::vector<int>{1});
    // 0.1 - 0.35 + 0.1 = -0.15 left: it fires in each of the next frames until back at 0 or above.
    EXPECT_EQ(Frames(m, c, 0.0f, 3), (std::vector<int>{1, 1, 0}));
    // The steps of 0 add no time, so the debt alone drives the firings: -0.15 becomes -0.05, then
    // 0.05, and the third frame stays quiet.
    EXPECT_GE(t->GetRemaining(), 0.0f);
}

TEST(Timer, RepetitionsCountDownThenStop)
{
    engTimerManager m;
    Counter c;
    auto* t = m.StartTimer(new engCallMethodTimer<Counter>("thrice", &c, &Counter::Fire), 1.0f, 3, false);
    // Each step is longer than the period, so the three repetitions are used up in the first three
    // frames and the other three must add nothing.
    Frames(m, c, 1.5f, 6);
    EXPECT_EQ(c.fired, 3);
    EXPECT_FALSE(t->IsRunning());
    EXPECT_EQ(m.Count(), 1u);
}

TEST(Timer, SameNameReplacesTheOlderTimer)
{
    engTimerManager m;
    Counter first, second;
    int deaths = 0;
    m.StartTimer(new TrackedTimer("Weather", &first, &deaths), 1.0f, 0, false);
    // The older timer leaves the count at once, but its destructor has not run yet when StartTimer
    // returns.
    m.StartTimer(new TrackedTimer("weather", &second, &deaths), 1.0f, 0, false);
    EXPECT_EQ(m.Count(), 1u) << "names differing in case are the same name";
    EXPECT_EQ(deaths, 0);
    m.Update(1.5f);
    EXPECT_EQ(first.fired, 0);
    EXPECT_EQ(second.fired, 1);
    EXPECT_EQ(deaths, 1) << "deleted at the end of the next update";
}

TEST(Timer, AddingTheRegisteredTimerAgainKeepsIt)
{
    engTimerManager m;
    Counter c;
    int deaths = 0;
    auto* t = new TrackedTimer("twice", &c, &deaths);
    m.StartTimer(t, 1.0f, 0, false);
    // The manager has to notice that the older timer of this name is the same object; treated as a
    // replacement, it would be deleted while still registered.
    m.Add(t);
    m.Update(1.5f);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(c.fired, 1);
}

TEST(Timer, UnnamedTimersAreNumbered)
{
    engTimerManager m;
    Counter c;
    auto* a = m.Add(new engCallMethodTimer<Counter>("", &c, &Counter::Fire));
    auto* b = m.Add(new engCallMethodTimer<Counter>(HashString(), &c, &Counter::Fire));
    // The numbers give the two timers different keys. Under one shared key the second would have
    // replaced the first and the count would be 1.
    EXPECT_EQ(a->GetTimerName(), "noname0");
    EXPECT_EQ(b->GetTimerName(), "noname1");
    EXPECT_EQ(a->GetKey(), HashName("noname0"));
    EXPECT_EQ(m.Count(), 2u);
}

TEST(Timer, PausedTimerKeepsItsRemainingTime)
{
    engTimerManager m;
    Counter c;
    auto* t = m.StartTimer(new engCallMethodTimer<Counter>("paused", &c, &Counter::Fire), 1.0f, 0, false);
    m.Update(0.75f);
    t->SetPaused(true);
    Frames(m, c, 1.0f, 5);
    EXPECT_EQ(c.fired, 0);
    EXPECT_FLOAT_EQ(t->GetRemaining(), 0.25f);
    t->SetPaused(false);
    // The 0.25 left from before the pause goes to 0.05 in the first frame and to -0.15 in the
    // second, where it fires.
    EXPECT_EQ(Frames(m, c, 0.2f, 2), (std::vector<int>{0, 1}));
}

TEST(Timer, RemoveByNameAndUnknownNames)
{
    engTimerManager m;
    Counter c;
    int deaths = 0;
    m.StartTimer(new TrackedTimer("gone", &c, &deaths), 1.0f, 0, false);
    // Removing a name that is not registered does nothing.
    m.Remove(HashString("unknown"));
    m.Remove(HashString("GONE"));
    EXPECT_EQ(deaths, 0);
    // The step is far beyond the period of 1.0, so the timer would fire here if removal merely
    // queued it for deletion.
    m.Update(5.0f);
    EXPECT_EQ(c.fired, 0) << "a removed timer never fires again";
    EXPECT_EQ(deaths, 1);
}

namespace
{
// A callback that starts another timer and removes itself while the manager walks its timers.
struct Chain
{
    engTimerManager* m;
    Counter* c;
    void Fire()
    {
        // Both calls change the manager's timers from inside its Update, and the second removes
        // the very timer whose callback is running, so its deletion has to wait until this method
        // has returned.
        m->StartTimer(new engCallMethodTimer<Counter>("chained", c, &Counter::Fire), 5.0f, 1, true);
        m->Remove(HashString("starter"));
    }
};
} // namespace

TEST(Timer, CallbacksMayAddAndRemoveTimers)
{
    engTimerManager m;
    Counter c;
    Chain chain{&m, &c};
    m.StartTimer(new engCallMethodTimer<Chain>("starter", &chain, &Chain::Fire), 1.0f, 0, false);
    // A little more than the period, because a step of exactly 1.0 would leave 0 and not fire.
    m.Update(1.0001f);
    EXPECT_EQ(m.Count(), 1u);
    // The chained timer lasts 5 seconds and needs to fall below 0, so the sixth frame is the
    // latest in which it can fire. It then removes itself, which empties the manager.
    Frames(m, c, 1.0f, 6);
    EXPECT_EQ(c.fired, 1);
    EXPECT_EQ(m.Count(), 0u);
}

// Timed jobs of objects: timers that fire and repeat, real-time pacing, and the removal of
// finished jobs in the frame they finish.
#include "Source/Game/objects/EventBehaviour.h"
#include "Source/Game/objects/EventRealtimeBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/TimeEvent.h"
#include "framework/engBaseObject.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/framework/FakeAppEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A job that records its calls and finishes after a set number of advances.
class CountingEvent : public EventBehaviour::IEvent
{
public:
    CountingEvent(std::vector<std::string>& log, std::string name, int advances, bool repeats)
        : m_log(log), m_name(std::move(name)), m_advances(advances), m_repeats(repeats)
    {
    }
    ~CountingEvent() override { m_log.push_back(m_name + ".~"); }
    bool IsFinished() override { return m_done >= m_advances; }
    void Reset() override
    {
        m_done = 0;
        m_log.push_back(m_name + ".Reset");
    }
    void Advance(float) override
    {
        ++m_done;
        m_log.push_back(m_name + ".Advance");
    }
    bool Repeats() override { return m_repeats; }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    int m_advances;
    bool m_repeats;
    int m_done = 0;
};

// A real-time subclass as the item panel uses it: it advances its events from its own update.
class RealtimeUser : public EventRealtimeBehaviour
{
public:
    void Update(float) override { UpdateEvents(); }
};

// The frame times (in frames of 0.25 s) at which the timer's function ran.
std::vector<int> FiringFrames(EventBehaviour& behaviour, int frames)
{
    std::vector<int> fired;
    int frame = 0;
    behaviour.AddEvent(new TimeEvent(
        2.0f, [&] { fired.push_back(frame); }, false));
    for (frame = 1; frame <= frames; ++frame)
        behaviour.Update(0.25f);
    return fired;
}
} // namespace

TEST(EventBehaviourTest, ATimerFiresOnceItsTimeHasPassedAndRepeatsFromThatFrame)
{
    EventBehaviour once;
    EXPECT_EQ(FiringFrames(once, 20), std::vector<int>{8});
    EXPECT_EQ(once.GetEventCount(), 0u);

    EventBehaviour repeating;
    std::vector<float> times;
    float now = 0.0f;
    repeating.AddEvent(new TimeEvent(
        2.0f, [&] { times.push_back(now); }, true));
    // Frames of 0.3 s: the first call at 2.1 s; the overrun of 0.1 s is dropped, so the next
    // call comes 2.1 s later again.
    for (int i = 0; i < 15; ++i)
    {
        now += 0.3f;
        repeating.Update(0.3f);
    }
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 2.1f, 1e-4f);
    EXPECT_NEAR(times[1], 4.2f, 1e-4f);
    EXPECT_EQ(repeating.GetEventCount(), 1u);
}

TEST(EventBehaviourTest, FinishedEventsGoInTheSameFrameAndTheNextStillAdvances)
{
    std::vector<std::string> log;
    {
        EventBehaviour behaviour;
        behaviour.AddEvent(new CountingEvent(log, "a", 1, false));
        behaviour.AddEvent(new CountingEvent(log, "b", 1, true));
        behaviour.AddEvent(new CountingEvent(log, "c", 2, false));
        behaviour.AddEvent(nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"a.Reset", "b.Reset", "c.Reset"}));
        log.clear();
        behaviour.Update(0.1f);
        EXPECT_EQ(log, (std::vector<std::string>{"a.Advance", "a.~", "b.Advance", "b.Reset", "c.Advance"}));
        EXPECT_EQ(behaviour.GetEventCount(), 2u);
        log.clear();
        behaviour.Update(0.1f);
        EXPECT_EQ(log, (std::vector<std::string>{"b.Advance", "b.Reset", "c.Advance", "c.~"}));
        log.clear();
    }
    // The behaviour deletes what is left with it.
    EXPECT_EQ(log, std::vector<std::string>{"b.~"});
}

TEST(EventBehaviourTest, RealTimeEventsFollowTheEnginesFrameNotTheGames)
{
    FakeAppEngine engine;
    engSetEngine(&engine);
    engine.frameTime = 1.0f;
    int gameCalls = 0;
    int realCalls = 0;
    EventBehaviour game;
    game.AddEvent(new TimeEvent(
        2.0f, [&] { ++gameCalls; }, false));
    RealtimeUser real;
    real.AddEvent(new TimeEvent(
        2.0f, [&] { ++realCalls; }, false));
    // The game runs at a tenth of real time.
    for (int i = 0; i < 2; ++i)
    {
        game.Update(0.1f);
        real.Update(0.1f);
    }
    EXPECT_EQ(gameCalls, 0);
    EXPECT_EQ(realCalls, 1);
    engSetEngine(nullptr);
}

TEST(EventBehaviourTest, TheBehaviourIsCreatedByItsName)
{
    std::unique_ptr<GameBehaviour> made(GameBehaviourFactory::Instance()->Create("EventBehaviour"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(EventBehaviour));
    EXPECT_FALSE(made->IsSaveable());
}

// Time on the world clock: the stopwatch and the time stamp that survives saves.
#include "Source/Game/objects/GameTimer.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "Source/Game/objects/TimeStampBehaviour.h"
#include "Source/Game/objects/WorldClock.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

using namespace objtest;
using testsupport::MemoryByteStream;

namespace
{
// Both tests drive time by assigning the global WorldClock directly, so each expected value
// follows from the numbers written in the test and no real time passes.
class WorldClockTest : public ObjectTest
{
protected:
    void TearDown() override
    {
        // The clock outlives the fixture: without this reset the next test would begin at whatever
        // time this one left behind.
        WorldClock = 0.0f;
        ObjectTest::TearDown();
    }
};
} // namespace

TEST_F(WorldClockTest, TheTimerCountsFromItsLastStart)
{
    GameTimer timer(0.0f, true);
    EXPECT_EQ(timer.Elapsed(), 0.0f);
    WorldClock = 10.0f;
    timer.SetStopped(true);
    WorldClock = 12.0f;
    // Stopping a timer that is already stopped must do no harm. The start that follows, with the
    // clock at 12, becomes the new origin, so at 15.5 the elapsed time is 3.5.
    timer.SetStopped(true);
    timer.SetStopped(false);
    EXPECT_EQ(timer.GetStart(), 12.0f);
    WorldClock = 15.5f;
    EXPECT_EQ(timer.Elapsed(), 3.5f);

    // Starting a running timer changes nothing; stopping it loses what it measured.
    timer.SetStopped(false);
    EXPECT_EQ(timer.GetStart(), 12.0f);
    timer.SetStopped(true);
    // The clock still reads 15.5, so a running timer would give 3.5 here; a stopped one reports
    // zero.
    EXPECT_EQ(timer.Elapsed(), 0.0f);
}

TEST_F(WorldClockTest, AStampIsTakenOnAwakingAndKeptThroughSaves)
{
    WorldClock = 120.5f;
    auto* object = new SaveableGameObject();
    auto* stamp = new TimeStampBehaviour();
    EXPECT_TRUE(stamp->IsSaveable());
    object->AddComponent(stamp);
    m_manager->Update(0.0f);
    EXPECT_EQ(stamp->GetStamp(), 120.5f);
    stamp->SetEnabled(false);

    MemoryByteStream stream;
    m_manager->SaveState(stream);
    delete m_manager;
    m_manager = new GameObjectManager();
    // The clock moves on before the load, so a stamp taken again while loading would read 300 and
    // not the saved 120.5.
    WorldClock = 300.0f;
    stream.Rewind();
    ASSERT_TRUE(m_manager->LoadState(stream));
    ASSERT_EQ(m_manager->GetObjects().size(), 1u);
    auto* loaded = m_manager->GetObjects().front()->GetComponent<TimeStampBehaviour>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetStamp(), 120.5f);
    // Its record holds the stamp alone: the disabled stamp comes back enabled.
    EXPECT_TRUE(loaded->IsEnabled());

    MemoryByteStream fields;
    loaded->SaveState(fields);
    Bytes expected;
    expected.F32(120.5f);
    EXPECT_EQ(fields.Bytes(), expected.Get());
}

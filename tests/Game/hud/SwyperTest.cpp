// Swipe scrolling: drags inside the content, a still pointer before the release, the glide and its
// friction, the clamped edges, the wheel zoom about the pointer, clicks, the sample window and the
// scroll fraction.
#include "Source/Game/hud/Swyper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Time stands still unless a test moves this variable on, so the gap between two pointer samples
// is exact and a speed can be worked out by hand.
float s_swypeNow = 0.0f;
float SwypeTestClock() { return s_swypeNow; }

class SwyperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_swypeNow = 1.0f;
        // The clock belongs to the Swyper class and not to one object, which is why TearDown has
        // to put null back: later tests would otherwise go on reading this counter.
        Swyper::SetClock(&SwypeTestClock);
    }
    void TearDown() override { Swyper::SetClock(nullptr); }
    // A drag from the point by the steps, one step every 10 ms.
    static void Drag(Swyper& swyper, vec2i at, vec2i step, int steps)
    {
        // The event numbers used in these tests are 4 for the press, 12 for a move with the button
        // held, 1 for the release, 10 for a plain move and 11 for the wheel.
        swyper.OnPointer(4, at.x, at.y);
        for (int i = 0; i < steps; ++i)
        {
            // The clock must move before the event, so that each sample is 10 ms younger than the
            // last: a step of 20 pixels then means 2000 pixels per second.
            s_swypeNow += 0.01f;
            at = vec2i(at.x + step.x, at.y + step.y);
            EXPECT_TRUE(swyper.OnPointer(12, at.x, at.y));
            swyper.Update(0.01f);
        }
    }
};
} // namespace

TEST_F(SwyperTest, ADragScrollsOnlyAlongAnAxisWhereTheContentIsLarger)
{
    Ref<Swyper> swyper(new Swyper(800.0f, 2000.0f));
    swyper->SetViewSize(1000.0f, 500.0f);
    swyper->SetOffset(vec2f(0.0f, 100.0f));
    // Five steps of 10 pixels upwards raise the offset from 100 to 150. The range in y is 2000 -
    // 500 = 1500, so the fraction is 0.1, while x has no range and stays 0.
    Drag(*swyper, vec2i(500, 300), vec2i(-10, -10), 5);
    EXPECT_FLOAT_EQ(swyper->GetOffset().x, 0.0f) << "800 wide in a view of 1000";
    EXPECT_FLOAT_EQ(swyper->GetOffset().y, 150.0f) << "the content follows the pointer";
    EXPECT_FLOAT_EQ(swyper->GetScrollFraction().x, 0.0f);
    EXPECT_FLOAT_EQ(swyper->GetScrollFraction().y, 150.0f / 1500.0f);
}

TEST_F(SwyperTest, APointerHeldStillBeforeTheReleaseLeavesNoGlide)
{
    Ref<Swyper> swyper(new Swyper(4000.0f, 4000.0f));
    swyper->SetViewSize(400.0f, 400.0f);
    swyper->SetOffset(vec2f(1000.0f, 1000.0f));
    Drag(*swyper, vec2i(200, 200), vec2i(-20, 0), 5);
    EXPECT_GT(swyper->GetVelocity().x, 0.0f);
    // Still for 0.05 s.
    for (int i = 0; i < 5; ++i)
    {
        s_swypeNow += 0.01f;
        swyper->Update(0.01f);
    }
    // The release returns true because it ends a drag, even though no glide follows.
    EXPECT_TRUE(swyper->OnPointer(1, 100, 200));
    const vec2f released = swyper->GetOffset();
    for (int i = 0; i < 10; ++i)
        swyper->Update(0.016f);
    EXPECT_EQ(swyper->GetOffset(), released);
}

TEST_F(SwyperTest, AQuickReleaseGlidesOnWithFrictionAndStopsAtTheEdge)
{
    Ref<Swyper> swyper(new Swyper(4000.0f, 4000.0f));
    swyper->SetViewSize(400.0f, 400.0f);
    swyper->SetOffset(vec2f(2900.0f, 1000.0f)); // a glide of about 2000 / 3 pixels meets the edge
    // The drag takes the offset from 2900 to 3000. The edge lies at 4000 - 400 = 3600, so only 600
    // pixels remain for a glide that would cover about 667.
    Drag(*swyper, vec2i(200, 200), vec2i(-20, 0), 5);
    EXPECT_TRUE(swyper->OnPointer(1, 100, 200));
    EXPECT_FALSE(swyper->IsDragging());
    const float speed = swyper->GetVelocity().x;
    EXPECT_NEAR(speed, 2000.0f, 1.0f) << "20 pixels in 10 ms";
    float before = swyper->GetOffset().x;
    swyper->Update(0.02f);
    // Friction takes three times the frame time off the speed: 1 - 3 * 0.02 = 0.94, so 2000 falls
    // to about 1880 in this frame.
    EXPECT_NEAR(swyper->GetVelocity().x, speed * (1.0f - 3.0f * 0.02f), 0.01f);
    EXPECT_GT(swyper->GetOffset().x, before) << "on in the drag's direction";
    EXPECT_TRUE(swyper->IsChanged());
    // Until the edge: the offset stays clamped while the speed runs down.
    for (int i = 0; i < 2000 && swyper->GetVelocity().x != 0.0f; ++i)
        swyper->Update(0.02f);
    EXPECT_FLOAT_EQ(swyper->GetOffset().x, 3600.0f);
    // The loop above waits for a speed of exactly zero, so the glide must really end and not just
    // become very slow. Its limit of 2000 frames keeps a failure from hanging the test.
    EXPECT_EQ(swyper->GetVelocity(), vec2f(0.0f, 0.0f));
    before = swyper->GetOffset().x;
    swyper->Update(0.02f);
    // The flag speaks of the latest update only: it was true while gliding and is false again once
    // an update moves nothing.
    EXPECT_FALSE(swyper->IsChanged());
}

TEST_F(SwyperTest, ThePressOfANewDragStopsAGlide)
{
    Ref<Swyper> swyper(new Swyper(4000.0f, 4000.0f));
    swyper->SetViewSize(400.0f, 400.0f);
    Drag(*swyper, vec2i(300, 200), vec2i(-20, 0), 5);
    swyper->OnPointer(1, 200, 200);
    EXPECT_FALSE(swyper->OnPointer(4, 200, 200));
    EXPECT_EQ(swyper->GetVelocity(), vec2f(0.0f, 0.0f));
    // The samples have to go with the speed, or the old drag would count towards the velocity of
    // the new one.
    EXPECT_EQ(swyper->GetSampleCount(), 0u);
}

TEST_F(SwyperTest, APressAndReleaseWithoutMovementIsAClick)
{
    Ref<Swyper> swyper(new Swyper(4000.0f, 4000.0f));
    swyper->SetViewSize(400.0f, 400.0f);
    EXPECT_FALSE(swyper->OnPointer(4, 100, 100));
    EXPECT_TRUE(swyper->OnPointer(12, 101, 100)) << "a drag event is taken";
    EXPECT_EQ(swyper->GetOffset(), vec2f(0.0f, 0.0f)) << "one pixel does not scroll";
    // The false is what tells a click from a drag: the release after a real drag returns true.
    EXPECT_FALSE(swyper->OnPointer(1, 101, 100));
    EXPECT_FALSE(swyper->OnPointer(10, 50, 50));
}

TEST_F(SwyperTest, OnlyTheTenLatestSamplesMakeTheVelocity)
{
    Ref<Swyper> swyper(new Swyper(100000.0f, 1000.0f));
    swyper->SetViewSize(400.0f, 400.0f);
    swyper->SetOffset(vec2f(50000.0f, 0.0f));
    // Five fast steps, then twelve slow ones.
    Drag(*swyper, vec2i(5000, 200), vec2i(-50, 0), 5);
    // The clock has not moved since the drag's last step, so no time lies between these two
    // events.
    swyper->OnPointer(12, 4740, 200);
    s_swypeNow += 0.01f;
    vec2i at(4740, 200);
    for (int i = 0; i < 12; ++i)
    {
        s_swypeNow += 0.01f;
        at.x -= 5;
        swyper->OnPointer(12, at.x, at.y);
    }
    EXPECT_EQ(swyper->GetSampleCount(), 10u);
    // The ten latest samples all come from the twelve slow moves, 5 pixels per 10 ms, which makes
    // 500. The fast steps ran at 5000 and would show at once.
    EXPECT_NEAR(swyper->GetVelocity().x, 500.0f, 1.0f) << "the fast samples have left the window";
}

TEST_F(SwyperTest, TheWheelZoomsAboutThePointerWithinItsLimits)
{
    // Each notch multiplies the zoom by 0.9 outwards or by 1 / 0.9 inwards, and the result is then
    // held within the limits. Three notches out give 0.729; thirty would give about 0.04 and stop
    // at 0.5.
    const struct
    {
        float minZoom, maxZoom;
        int amount;
        float zoom;
    } cases[] = {
        {1.0f, 1.0f, 2, 1.0f},                // the tree's limits: unchanged but marked
        {0.5f, 2.0f, -3, 0.9f * 0.9f * 0.9f}, // three notches out
        {0.5f, 2.0f, -30, 0.5f},              // the lower limit
        {0.5f, 2.0f, 2, 1.1111112f * 1.1111112f},
        {0.5f, 2.0f, 40, 2.0f}, // the upper limit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.amount);
        Ref<Swyper> swyper(new Swyper(2000.0f, 2000.0f));
        swyper->SetViewSize(400.0f, 400.0f);
        swyper->SetZoomLimits(c.minZoom, c.maxZoom);
        swyper->SetOffset(vec2f(500.0f, 600.0f));
        // The fractions are deliberate: the expected values below use an anchor of 100 and 50, the
        // origin rounded to whole pixels.
        swyper->SetOrigin(vec2f(99.6f, 50.2f));
        swyper->Update(0.0f);
        swyper->OnPointer(10, 300, 250);
        // The wheel event carries its amount in y and no position, so the zoom centre is the point
        // of the move event just before it.
        EXPECT_FALSE(swyper->OnPointer(11, 0, c.amount));
        EXPECT_NEAR(swyper->GetZoom(), c.zoom, 1e-5f);
        EXPECT_TRUE(swyper->IsChanged());
        // The content point under the pointer stays under it: (offset + pointer - anchor) / zoom.
        const vec2f diff(300.0f - 100.0f, 250.0f - 50.0f);
        EXPECT_NEAR((swyper->GetOffset().x + diff.x) / swyper->GetZoom(), 500.0f + diff.x, 0.05f);
        EXPECT_NEAR((swyper->GetOffset().y + diff.y) / swyper->GetZoom(), 600.0f + diff.y, 0.05f);
    }
}

TEST_F(SwyperTest, StopEndsTheGlideAndClampsWithoutMarkingAChange)
{
    Ref<Swyper> swyper(new Swyper(1000.0f, 1000.0f));
    swyper->SetViewSize(400.0f, 400.0f);
    Drag(*swyper, vec2i(300, 200), vec2i(-20, 0), 5);
    swyper->OnPointer(1, 200, 200);
    swyper->Update(0.0f);
    // The drag left the offset at 100. The larger view shrinks the range from 600 to 1000 - 900 =
    // 100, so the offset now lies exactly on the edge.
    swyper->SetViewSize(900.0f, 900.0f);
    swyper->Stop();
    EXPECT_EQ(swyper->GetVelocity(), vec2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(swyper->GetOffset().x, 100.0f);
    EXPECT_FALSE(swyper->IsChanged());
}

// Touch-to-mouse translation: press, drag and release, the double-tap window, pinches as wheel
// steps and lifting fingers.
#include "framework/TouchToMouseListener.h"

#include "framework/engBaseObject.h"
#include "tests/framework/FakeAppEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tarnex;

namespace
{
// Replaces the time source of the translator with a plain field, so a test sets the gap between
// two taps exactly instead of waiting. Time stands still unless a test changes the field.
class ClockedTouch : public TouchToMouseListener
{
public:
    uint64_t clock = 1'000'000;

protected:
    uint64_t NowMilliseconds() const override { return clock; }
};

class TouchTest : public ::testing::Test
{
protected:
    void SetUp() override { engSetEngine(&engine); }
    // Takes the engine pointer back before the fixture's own engine member is destroyed, so the
    // global never points at a dead object.
    void TearDown() override { engSetEngine(nullptr); }

    // The mouse events posted since the last call, as "code x y".
    std::vector<std::string> Posted()
    {
        std::vector<std::string> out;
        EngineEvent e;
        // Polling empties the queue, so each call sees only what came after the previous one.
        // Tests also call this just to discard events they don't check.
        while (engine.PollEvent(&e))
        {
            EXPECT_EQ(e.Type(), kEventPointer);
            // The casts to int32_t keep negative values readable: a wheel step back must print as
            // "-1", not as a large unsigned number.
            out.push_back(std::to_string(e.words[2]) + " " + std::to_string(int32_t(e.words[3])) + " " +
                          std::to_string(int32_t(e.words[4])));
        }
        return out;
    }
    using V = std::vector<std::string>;

    FakeAppEngine engine;
    ClockedTouch touch;
};
} // namespace

TEST_F(TouchTest, OneFingerPressesDragsAndReleases)
{
    touch.OnEvent(5, kTouchDown, 10, 20);
    EXPECT_EQ(Posted(), (V{"10 10 20", "4 10 20"}));
    touch.OnEvent(99, kTouchMoved, 15, 25);
    EXPECT_EQ(Posted(), V{"12 15 25"}) << "one finger moves whatever id the move names";
    touch.OnEvent(5, kTouchUp, 0, 0);
    EXPECT_EQ(Posted(), V{"1 15 25"}) << "released at the stored position";
    EXPECT_EQ(touch.GetActiveTouchCount(), 0u);
}

TEST_F(TouchTest, DoubleTapWindow)
{
    struct Case
    {
        uint64_t gap;
        // The window includes its upper bound: 250 ms after the first tap still counts, 251 does
        // not.
        bool doubleClick;
    } cases[] = {{250, true}, {251, false}, {0, true}, {100, true}};
    for (const Case& c : cases)
    {
        // A new translator for each case, so a tap from the previous case can't pair with this
        // one.
        ClockedTouch t;
        t.clock = 5'000'000;
        t.OnEvent(1, kTouchDown, 1, 1);
        t.OnEvent(1, kTouchUp, 1, 1);
        Posted();
        t.clock += c.gap;
        t.OnEvent(1, kTouchDown, 2, 2);
        V expected{"10 2 2", "4 2 2"};
        if (c.doubleClick)
            expected.push_back("7 2 2");
        EXPECT_EQ(Posted(), expected) << c.gap;
        t.OnEvent(1, kTouchUp, 2, 2);
        Posted();
    }
}

TEST_F(TouchTest, PinchBecomesWheelSteps)
{
    touch.OnEvent(1, kTouchDown, 0, 0);
    Posted();
    touch.OnEvent(2, kTouchDown, 100, 0);
    EXPECT_EQ(Posted(), V{"1 0 0"}) << "a second finger ends the press";
    EXPECT_FLOAT_EQ(touch.GetPinchDistance(), 100.0f);

    // Wheel steps are 10 units of distance. Growing from 100 to 125 gives two steps, and the
    // stored distance moves to 120, not 125, so the leftover 5 counts towards the next step.
    touch.OnEvent(2, kTouchMoved, 125, 0);
    EXPECT_EQ(Posted(), V{"11 0 2"});
    EXPECT_FLOAT_EQ(touch.GetPinchDistance(), 120.0f);
    // 109 is 11 less than the stored 120: one step back, leaving 110.
    touch.OnEvent(2, kTouchMoved, 109, 0);
    EXPECT_EQ(Posted(), V{"11 0 -1"});
    EXPECT_FLOAT_EQ(touch.GetPinchDistance(), 110.0f);
    // The distance is now 104, only 6 below the stored 110, so that stays the reference for the
    // next move.
    touch.OnEvent(1, kTouchMoved, 5, 0);
    EXPECT_EQ(Posted(), V{}) << "less than a step: nothing";
    touch.OnEvent(1, kTouchMoved, 0, 60);
    EXPECT_EQ(Posted(), V{"11 0 1"}) << "the distance is the hypotenuse: sqrt(109^2 + 60^2) = 124.4";

    // A third finger is ignored; lifting the second posts nothing, lifting the last releases.
    touch.OnEvent(3, kTouchDown, 7, 7);
    touch.OnEvent(2, kTouchUp, 0, 0);
    EXPECT_EQ(Posted(), V{});
    // Phase 3 ends a touch just as kTouchUp does. The release uses finger 1's last stored
    // position, (0, 60), and the count reaches zero although finger 3 never lifted, because it was
    // never counted.
    touch.OnEvent(1, 3, 0, 0);
    EXPECT_EQ(Posted(), V{"1 0 60"});
    EXPECT_EQ(touch.GetActiveTouchCount(), 0u);
}

// The clock doesn't move here, so the gap is 0 ms, which alone would make a double click. Only the
// second finger explains the missing code 7.
TEST_F(TouchTest, SecondFingerCancelsTheDoubleTap)
{
    touch.OnEvent(1, kTouchDown, 0, 0);
    touch.OnEvent(2, kTouchDown, 10, 0);
    touch.OnEvent(2, kTouchUp, 10, 0);
    touch.OnEvent(1, kTouchUp, 0, 0);
    Posted();
    touch.OnEvent(1, kTouchDown, 0, 0);
    EXPECT_EQ(Posted(), (V{"10 0 0", "4 0 0"}));
}

TEST_F(TouchTest, UnknownFingersAndPhasesChangeNothing)
{
    touch.OnEvent(1, kTouchDown, 0, 0);
    Posted();
    touch.OnEvent(8, kTouchUp, 0, 0);
    // Finger 1 is down, so here it is the phase value, not the id, that must be rejected.
    touch.OnEvent(1, 4, 0, 0);
    touch.OnEvent(1, -1, 0, 0);
    EXPECT_EQ(Posted(), V{});
    EXPECT_EQ(touch.GetActiveTouchCount(), 1u);
}

// The engine's event queue: record layouts, capacity, order, coordinates and log texts.
#include "Tarnex/src/Event/EventQueue.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Log/ILogger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Tarnex;

namespace
{
// Records go in through the Post functions and come out through Poll as eight 32-bit words, which
// the tests compare one by one. Word 0 is the type, and the meaning of the rest depends on it. A
// log record carries no text itself: word 2 refers to a text held by the queue, so LogText works
// only until that queue's Clear. Its time is split over two words, low half in word 4 and high
// half in word 5; the high half is widened before the shift, which would otherwise lose it.
int64_t LogTime(const EngineEvent& e) { return static_cast<int64_t>(uint64_t(e.words[5]) << 32 | e.words[4]); }
} // namespace

TEST(EventQueue, RecordLayouts)
{
    EventQueue q;
    q.PostWindow(kWindowEngineInitialised);
    q.PostMouse(kPointerLeftDown, 10, 20);
    // Only the low 16 bits of the second argument are kept: 0x1234ABCD is read back as 0xABCD.
    q.PostKey(65, 0x1234ABCDu, kKeyDown | kKeyShift);
    q.PostTouch(kTouchMoved, 3, 5, 6);
    q.PostGamepad(kGamepadConnected, 9);
    q.PostGamepadButton(9, 4, true);
    q.PostGamepadButton(9, 4, false);
    EngineEvent raw;
    raw.words[0] = 99;
    raw.words[7] = 0xDEADBEEF;
    // A record posted whole keeps its words as they are, even with a type the queue does not know.
    q.Post(raw);

    struct Expected
    {
        uint32_t words[8];
    };
    const Expected expected[] = {
        {{kEventWindow, 0, kWindowEngineInitialised, 0, 0, 0, 0, 0}},
        {{kEventPointer, 0, kPointerLeftDown, 10, 20, 0, 0, 0}},
        {{kEventKey, 0, 65, 0xABCD, kKeyDown | kKeyShift, 0, 0, 0}},
        {{kEventTouch, 0, kTouchMoved, 3, 5, 6, 0, 0}},
        {{kEventGamepad, 0, kGamepadConnected, 9, 0, 0, 0, 0}},
        {{kEventGamepad, 0, kGamepadButtonDown, 9, 4, 0, 0, 0}},
        {{kEventGamepad, 0, kGamepadButtonUp, 9, 4, 0, 0, 0}},
        {{99, 0, 0, 0, 0, 0, 0, 0xDEADBEEF}},
    };
    for (const Expected& x : expected)
    {
        EngineEvent e;
        ASSERT_TRUE(q.Poll(e));
        for (int w = 0; w < 8; ++w)
            EXPECT_EQ(e.words[w], x.words[w]) << "type " << x.words[0] << " word " << w;
    }
    EngineEvent untouched;
    untouched.words[1] = 77;
    EXPECT_FALSE(q.Poll(untouched));
    EXPECT_EQ(untouched.words[1], 77u) << "a failed poll leaves out untouched";
}

TEST(EventQueue, The201stPostIsDropped)
{
    EventQueue q;
    // A post returns the number of records then queued, from 1 up to 200.
    for (uint32_t i = 0; i < EventQueue::kCapacity; ++i)
        EXPECT_EQ(q.PostKey(i, 0, kKeyDown), static_cast<int>(i + 1));
    // A full queue refuses the new record and keeps the old ones. The return value stays 200, just
    // as for the last accepted post, so it alone does not tell the caller of the loss.
    EXPECT_EQ(q.PostKey(999, 0, kKeyDown), 200);
    EXPECT_EQ(q.PostLog(kLogError, u"lost", 0, 0), 200);
    EngineEvent whole;
    whole.words[0] = kEventWindow;
    EXPECT_EQ(q.Post(whole), 200);
    EXPECT_EQ(q.Count(), 200u);
    EngineEvent e;
    for (uint32_t i = 0; i < EventQueue::kCapacity; ++i)
    {
        ASSERT_TRUE(q.Poll(e));
        EXPECT_EQ(e.words[2], i);
    }
    EXPECT_FALSE(q.Poll(e));
}

TEST(EventQueue, PostsDuringPollingAreReadLater)
{
    EventQueue q;
    q.PostWindow(kWindowFocusLost);
    EngineEvent e;
    ASSERT_TRUE(q.Poll(e));
    q.PostWindow(kWindowFocusGained);
    ASSERT_TRUE(q.Poll(e));
    EXPECT_EQ(e.words[2], kWindowFocusGained);
    EXPECT_FALSE(q.Poll(e));
}

TEST(EventQueue, ClearEmptiesAndRestartsAtSlotZero)
{
    EventQueue q;
    q.PostWindow(kWindowResized);
    q.PostLog(kLogInfo, u"a", 0, 0);
    q.Clear();
    EXPECT_EQ(q.Count(), 0u);
    EngineEvent e;
    EXPECT_FALSE(q.Poll(e));
    // The result 1 shows that the count starts over, although neither earlier record was ever
    // polled.
    EXPECT_EQ(q.PostWindow(kWindowLowMemory), 1);
    ASSERT_TRUE(q.Poll(e));
    EXPECT_EQ(e.words[2], kWindowLowMemory);
}

TEST(EventQueue, PointerAndTouchInLogicCoordinates)
{
    struct Case
    {
        Viewport viewport;
        float wx, wy;
        int32_t lx, ly;
    };
    // The viewport's offset is taken off first, then the scale divides: (1000 - 240) / 1.8 = 422.2
    // gives 422, and 500 / 1.8 = 277.8 gives 278. Halves round away from zero, so 2.5 becomes 3
    // and -2.5 becomes -3. A point left of the viewport stays negative instead of being clamped.
    const Case cases[] = {
        {Viewport(), 1000, 500, 1000, 500},
        {Viewport(800, 600), 17, 33, 17, 33},
        {Viewport(240, 0, 1440, 1080, 1.8f), 1000, 500, 422, 278},
        {Viewport(240, 0, 1440, 1080, 1.8f), 240, 0, 0, 0},
        {Viewport(240, 0, 1440, 1080, 1.8f), 0, 0, -133, 0},
        {Viewport(0, 0, 800, 600, 2.0f), 5, -5, 3, -3},
    };
    for (const Case& c : cases)
    {
        EventQueue q;
        q.SetViewport(c.viewport);
        q.PostMouse(kPointerMove, c.wx, c.wy);
        q.PostTouch(kTouchDown, 1, c.wx, c.wy);
        EngineEvent mouse, touch;
        ASSERT_TRUE(q.Poll(mouse));
        ASSERT_TRUE(q.Poll(touch));
        EXPECT_EQ(static_cast<int32_t>(mouse.words[3]), c.lx) << c.wx;
        EXPECT_EQ(static_cast<int32_t>(mouse.words[4]), c.ly) << c.wy;
        // A touch's coordinates sit one word later than the mouse's, since word 3 holds the
        // finger's number.
        EXPECT_EQ(static_cast<int32_t>(touch.words[4]), c.lx) << c.wx;
        EXPECT_EQ(static_cast<int32_t>(touch.words[5]), c.ly) << c.wy;
    }
}

TEST(EventQueue, LogEventsCarryTextLevelExtraAndTime)
{
    EventQueue q;
    int64_t before = EngMilliseconds();
    // A time of 0 asks for the current time, so the stamp must lie between the two clock readings
    // around the call.
    q.PostLog(kLogWarning, u"now", 0, 0);
    int64_t after = EngMilliseconds();
    const int64_t given = 0x0000012345678ABCll;
    q.PostLog(kLogError, u"then", 42, given);

    EngineEvent e;
    ASSERT_TRUE(q.Poll(e));
    EXPECT_EQ(e.Type(), kEventLog);
    EXPECT_EQ(std::u16string(e.LogText()), u"now");
    EXPECT_EQ(e.words[6], 2u);
    EXPECT_GE(LogTime(e), before);
    EXPECT_LE(LogTime(e), after);

    ASSERT_TRUE(q.Poll(e));
    EXPECT_EQ(std::u16string(e.LogText()), u"then");
    EXPECT_EQ(e.words[3], 42u);
    // A given time is stored unchanged: 0x12345678ABC splits into 0x45678ABC below and 0x123
    // above.
    EXPECT_EQ(e.words[4], 0x45678ABCu);
    EXPECT_EQ(e.words[5], 0x123u);
    EXPECT_EQ(LogTime(e), given);
}

TEST(EventQueue, LogTextLivesUntilClear)
{
    EventQueue q;
    q.PostLog(kLogInfo, u"first", 0, 0);
    EngineEvent e;
    ASSERT_TRUE(q.Poll(e));
    EXPECT_EQ(std::u16string(e.LogText()), u"first");
    q.Clear();
    // The polled copy still holds its reference, but the lookup now finds nothing and yields null
    // instead of a stale pointer.
    EXPECT_EQ(e.LogText(), nullptr) << "a cleared text is gone";

    EngineEvent notLog;
    notLog.words[0] = kEventKey;
    EXPECT_EQ(notLog.LogText(), nullptr);
}

TEST(EventQueue, RepostedLogRecordGetsItsOwnText)
{
    EventQueue q;
    q.PostLog(kLogInfo, u"original", 0, 0);
    EngineEvent polled;
    ASSERT_TRUE(q.Poll(polled));
    // Posting a polled log record copies its text under a new reference. If both records shared
    // one, Clear would release it twice.
    q.Post(polled);
    EngineEvent copy;
    ASSERT_TRUE(q.Poll(copy));
    EXPECT_NE(copy.words[2], polled.words[2]);
    EXPECT_EQ(std::u16string(copy.LogText()), u"original");

    // Clearing releases each text once; the next two lines must not share a slot.
    q.Clear();
    q.PostLog(kLogInfo, u"one", 0, 0);
    q.PostLog(kLogInfo, u"two", 0, 0);
    EngineEvent a, b;
    ASSERT_TRUE(q.Poll(a));
    ASSERT_TRUE(q.Poll(b));
    EXPECT_EQ(std::u16string(a.LogText()), u"one");
    EXPECT_EQ(std::u16string(b.LogText()), u"two");

    EngineEvent forged;
    forged.words[0] = kEventLog;
    // This number refers to no text of the queue, so Post stores 0 in its place and LogText gives
    // null.
    forged.words[2] = 0x7FFFFFFF;
    q.Post(forged);
    EngineEvent f;
    ASSERT_TRUE(q.Poll(f));
    EXPECT_EQ(f.words[2], 0u);
    EXPECT_EQ(f.LogText(), nullptr);
}

TEST(EventQueue, QueuesShareNoTexts)
{
    EventQueue a, b;
    a.PostLog(kLogInfo, u"from a", 0, 0);
    b.PostLog(kLogInfo, u"from b", 0, 0);
    EngineEvent ea, eb;
    ASSERT_TRUE(a.Poll(ea));
    ASSERT_TRUE(b.Poll(eb));
    // Both queues hold one text at this point; clearing the first must not release the second's.
    a.Clear();
    EXPECT_EQ(std::u16string(eb.LogText()), u"from b");
}

TEST(EventQueue, GamepadAxisKeepsSignedValue)
{
    EventQueue q;
    const int16_t values[] = {-32768, -1, 0, 1, 32767};
    for (int16_t v : values)
        q.PostGamepadAxis(2, 5, v);
    for (int16_t v : values)
    {
        EngineEvent e;
        ASSERT_TRUE(q.Poll(e));
        EXPECT_EQ(e.words[2], kGamepadAxis);
        EXPECT_EQ(e.words[3], 2u);
        EXPECT_EQ(e.words[4], 5u);
        // The axis value occupies the low 16 bits, so the reader must narrow it to int16_t to get
        // the sign back: 0x8000 is -32768.
        EXPECT_EQ(static_cast<int16_t>(e.words[5] & 0xFFFF), v);
    }
}

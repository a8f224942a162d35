// The input state: what each engine event changes, the listeners it reaches, and the bounds of
// its tables.
#include "framework/engInput.h"

#include "tests/framework/AppTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarnex;
using apptest::Event;

namespace
{
// Writes each callback as one line of text into a single list, so a test can check the values, the
// order across different callbacks, and that no callback of another kind came in. The input object
// is given events directly through HandleEvent, and it calls the recorders registered for that
// kind.
struct Recorder : engInput::Listener
{
    void OnKey(int32_t key, int32_t down) override
    {
        calls.push_back("key " + std::to_string(key) + " " + std::to_string(down));
    }
    void OnMouse(int32_t code, int32_t x, int32_t y) override
    {
        calls.push_back("mouse " + std::to_string(code) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void OnEvent(int32_t id, int32_t code, int32_t a, int32_t b) override
    {
        calls.push_back("event " + std::to_string(id) + " " + std::to_string(code) + " " + std::to_string(a) + " " +
                        std::to_string(b));
    }
    void OnGamepadButton(int32_t pad, int32_t button, int32_t down) override
    {
        calls.push_back("button " + std::to_string(pad) + " " + std::to_string(button) + " " + std::to_string(down));
    }
    void OnGamepadAxis(int32_t pad, int32_t axis, int16_t value) override
    {
        calls.push_back("axis " + std::to_string(pad) + " " + std::to_string(axis) + " " + std::to_string(value));
    }
    void OnFifthEvent(float a, float b, float c) override
    {
        calls.push_back("fifth " + std::to_string(int(a)) + " " + std::to_string(int(b)) + " " +
                        std::to_string(int(c)));
    }
    std::vector<std::string> calls;
};
} // namespace

TEST(Input, MouseButtonsCursorAndWheel)
{
    engInput in;
    // The columns hold the state after the event, not its effect alone, and all rows act on the
    // same input object, so their order matters. A double click counts as a press: the sixth row
    // leaves every button up, and the last two press left and right again.
    struct Case
    {
        uint32_t code;
        int left, right, middle;
    } cases[] = {{kPointerLeftDown, 1, 0, 0},          {kPointerRightDown, 1, 1, 0},
                 {kPointerMiddleDoubleClick, 1, 1, 1}, {kPointerLeftUp, 0, 1, 1},
                 {kPointerRightUp, 0, 0, 1},           {kPointerMiddleUp, 0, 0, 0},
                 {kPointerLeftDoubleClick, 1, 0, 0},   {kPointerRightDoubleClick, 1, 1, 0}};
    for (const Case& c : cases)
    {
        // The position is not zero, so a press that moved the cursor would show up in the check
        // after the loop.
        in.HandleEvent(Event(kEventPointer, {c.code, 5, 6}));
        EXPECT_EQ(in.GetMouseButton(0), c.left) << c.code;
        EXPECT_EQ(in.GetMouseButton(1), c.right) << c.code;
        EXPECT_EQ(in.GetMouseButton(2), c.middle) << c.code;
    }
    EXPECT_EQ(in.GetCursorPosition(), vec2i(0, 0)) << "presses do not move the cursor";
    // A button number past the three that are kept reads as up.
    EXPECT_EQ(in.GetMouseButton(3), 0);

    in.HandleEvent(Event(kEventPointer, {kPointerMove, 10, 20}));
    EXPECT_EQ(in.GetCursorPosition(), vec2i(10, 20));
    // Event words are unsigned, so a position left of the window arrives wrapped and has to come
    // back as -4. Dragging moves the cursor just as a plain move does.
    in.HandleEvent(Event(kEventPointer, {kPointerDrag, uint32_t(-4), 30}));
    EXPECT_EQ(in.GetCursorPosition(), vec2i(-4, 30));

    in.HandleEvent(Event(kEventPointer, {kPointerWheel, 1, 2}));
    // Wheel steps add up until ResetFrame: 0 + 1 stays 1 on the first axis, and 2 - 5 gives -3 on
    // the second.
    in.HandleEvent(Event(kEventPointer, {kPointerWheel, 0, uint32_t(-5)}));
    EXPECT_EQ(in.wheel[0], 1);
    EXPECT_EQ(in.wheel[1], -3);
    EXPECT_EQ(in.GetCursorPosition(), vec2i(-4, 30)) << "the wheel does not move the cursor";
    in.ResetFrame();
    EXPECT_EQ(in.wheel[0], 0);
    EXPECT_EQ(in.wheel[1], 0);
}

TEST(Input, KeysAndModifiers)
{
    engInput in;
    in.HandleEvent(Event(kEventKey, {65, 0, kKeyDown | kKeyShift}));
    EXPECT_EQ(in.GetKeyState(65), 1);
    // The modifier getters return the flag bit itself, 2, 4 or 8, so callers should test for
    // non-zero and not compare with 1.
    EXPECT_EQ(in.IsShiftDown(), 2);
    in.HandleEvent(Event(kEventKey, {66, 0, kKeyDown | kKeyCtrl | kKeyAlt}));
    EXPECT_EQ(in.IsShiftDown(), 0) << "the next key event without Shift clears it";
    EXPECT_EQ(in.IsCtrlDown(), 4);
    EXPECT_EQ(in.IsAltDown(), 8);
    // A third word without the down flag is a release. It clears key 65 only; 66 stays down until
    // its own release comes.
    in.HandleEvent(Event(kEventKey, {65, 0, 0}));
    EXPECT_EQ(in.GetKeyState(65), 0);
    EXPECT_EQ(in.GetKeyState(66), 1);

    // Codes outside the table change no state and read as up.
    in.HandleEvent(Event(kEventKey, {247, 0, kKeyDown}));
    // As a signed code this is -1, so the check needs a lower bound as well as an upper one.
    in.HandleEvent(Event(kEventKey, {uint32_t(-1), 0, kKeyDown}));
    EXPECT_EQ(in.GetKeyState(247), 0);
    EXPECT_EQ(in.GetKeyState(-1), 0);
    // The neighbouring code must still read as up after the refused press of 247.
    EXPECT_EQ(in.GetKeyState(246), 0);
}

TEST(Input, TouchesByIdAndPhase)
{
    engInput in;
    in.HandleEvent(Event(kEventTouch, {kTouchDown, 7, 1, 2}));
    in.HandleEvent(Event(kEventTouch, {kTouchDown, 9, 3, 4}));
    in.HandleEvent(Event(kEventTouch, {kTouchMoved, 7, 5, 6}));
    // The size is asserted first, because indexing a map with an id it lacks would add an entry
    // and hide a lost touch.
    ASSERT_EQ(in.touches.size(), 2u);
    EXPECT_EQ(in.touches[7], vec2i(5, 6));
    in.HandleEvent(Event(kEventTouch, {3, 7, 0, 0}));
    in.HandleEvent(Event(kEventTouch, {kTouchUp, 9, 0, 0}));
    // Id 11 was never put down, so a phase that is not handled must not create an entry for it
    // either.
    in.HandleEvent(Event(kEventTouch, {4, 11, 0, 0}));
    EXPECT_TRUE(in.touches.empty()) << "phase 3 lifts like phase 2; other phases change nothing";
}

TEST(Input, GamepadTablesAndListeners)
{
    engInput in;
    Recorder r;
    in.AddListener(&r, engInput::kGamepad);
    // An axis value is the low 16 bits read as signed: 0x8001 is 32769, and 32769 - 65536 gives
    // -32767. OnEvent gets the word unconverted, which is why the list below has both numbers.
    in.HandleEvent(Event(kEventGamepad, {kGamepadAxis, 1, 2, 0x8001u}));
    in.HandleEvent(Event(kEventGamepad, {kGamepadButtonDown, 1, 14}));
    in.HandleEvent(Event(kEventGamepad, {kGamepadButtonDown, 1, 15}));
    in.HandleEvent(Event(kEventGamepad, {kGamepadAxis, 1, 4, 5}));
    in.HandleEvent(Event(kEventGamepad, {kGamepadConnected, 2}));
    EXPECT_EQ(in.padAxes[2], -32767);
    EXPECT_EQ(in.padButtons[14], 1);
    // An axis or button change reaches the listener twice, first through its own callback and then
    // through OnEvent. A connection has no callback of its own and comes through OnEvent alone,
    // with the words that were not given as zero.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"axis 1 2 -32767", "event 1 2 2 32769", "button 1 14 1",
                                                 "event 1 3 14 0", "button 1 15 1", "event 1 3 15 0", "axis 1 4 5",
                                                 "event 1 2 4 5", "event 2 0 0 0"}));
    // Controller 0 lifts the button that controller 1 pressed, since both share one table.
    in.HandleEvent(Event(kEventGamepad, {kGamepadButtonUp, 0, 14}));
    EXPECT_EQ(in.padButtons[14], 0) << "the controller number is not part of the state";
}

TEST(Input, ListenersByKindInOrder)
{
    engInput in;
    Recorder keys, mouse, touch, fifth, late;
    in.AddListener(&keys, engInput::kKeys);
    in.AddListener(&mouse, engInput::kMouse);
    in.AddListener(&touch, engInput::kTouch);
    in.AddListener(&fifth, engInput::kFifth);
    // The same listener added again for the same kind is ignored, so one key event gives one call.
    in.AddListener(&keys, engInput::kKeys);
    in.AddListener(&late, engInput::kMouse);
    // This registration must bring nothing extra: the later checks find only mouse calls in
    // "late".
    in.AddListener(&late, 5);

    in.HandleEvent(Event(kEventKey, {70, 0, kKeyDown | kKeyShift}));
    in.HandleEvent(Event(kEventPointer, {kPointerMove, 3, 4}));
    in.HandleEvent(Event(kEventTouch, {kTouchDown, 8, 1, 2}));
    in.HandleEvent(Event(engInput::kFifthEventType, {6, 7, 8}));
    // An event type the input doesn't know reaches no recorder.
    in.HandleEvent(Event(99, {1, 2, 3}));
    EXPECT_EQ(keys.calls, std::vector<std::string>{"key 70 1"}) << "added once";
    EXPECT_EQ(mouse.calls, std::vector<std::string>{"mouse 10 3 4"});
    EXPECT_EQ(late.calls, std::vector<std::string>{"mouse 10 3 4"});
    EXPECT_EQ(touch.calls, std::vector<std::string>{"event 8 0 1 2"});
    EXPECT_EQ(fifth.calls, std::vector<std::string>{"fifth 6 7 7"});

    in.RemoveListener(&mouse, engInput::kMouse);
    // Removing a listener that is no longer there is harmless, and "late", added after it, still
    // gets the next move.
    in.RemoveListener(&mouse, engInput::kMouse);
    in.HandleEvent(Event(kEventPointer, {kPointerMove, 5, 6}));
    EXPECT_EQ(mouse.calls.size(), 1u);
    EXPECT_EQ(late.calls.size(), 2u);
    in.HandleEvent(Event(kEventTouch, {kTouchUp, 8, 1, 2}));
}

TEST(Input, InstanceTranslatesTouchesToMouseEvents)
{
    FakeAppEngine engine;
    // The mouse events made from a touch go into the installed engine's queue, so an engine has to
    // be set before the event is handled.
    engSetEngine(&engine);
    engInput in;
    in.HandleEvent(Event(kEventTouch, {kTouchDown, 1, 30, 40}));
    EngineEvent e;
    std::vector<uint32_t> codes;
    while (engine.PollEvent(&e))
        codes.push_back(e.words[2]);
    // The move has to come first: a press doesn't change the cursor position, so without it the
    // click would land where the cursor was before.
    EXPECT_EQ(codes, (std::vector<uint32_t>{kPointerMove, kPointerLeftDown}));
    in.HandleEvent(Event(kEventTouch, {kTouchUp, 1, 30, 40}));
    // The engine is a local object, so the global pointer is cleared before it goes out of scope;
    // otherwise later tests would use a dead one.
    engSetEngine(nullptr);
}

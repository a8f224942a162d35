// The event pump and the four input devices: which SDL events become which engine events.
#include "tests/Tarnex/Platform/PlatformTestSupport.h"

#include "Tarnex/src/Platform/SDL2/SDL2GamepadDevice.h"
#include "Tarnex/src/Platform/SDL2/SDL2Module.h"
#include "Tarnex/src/Platform/SDL2/SDL2MouseDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Tarnex;
using namespace Tarnex::Test;

namespace
{
// Lives outside the fixture because the mouse device is given a plain function as its tick source,
// which can't reach fixture members. SetUp has to reset it for each test.
uint32_t s_fakeTicks = 0;
uint32_t FakeTicks() { return s_fakeTicks; }

using Words = std::array<uint32_t, 8>;

// Tests push SDL events into SDL's own queue, the looper hands them to the devices, and what these
// post ends up in m_queue as engine events. Pump runs that whole path and returns the raw words:
// word 0 is the event type, word 2 the kind (or the key code for keys), and the words from 3 on
// depend on the type.
class LooperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logger = std::make_shared<testsupport::RecordingLogger>();
        m_module = std::make_shared<SDL2Module>(m_logger);
        m_queue = std::make_shared<EventQueue>();
        m_looper = m_module->CreateLooper(m_queue);
        ASSERT_TRUE(m_looper);
        SDL_StartTextInput();
        // SDL's queue is shared by the whole process. Flushing after the module and looper exist
        // removes what their creation or an earlier test left behind, so that only pushed events
        // are counted.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // The modifier state is global in SDL as well and would otherwise carry over between
        // tests.
        SDL_SetModState(KMOD_NONE);
        s_fakeTicks = 10000;
        Mouse().SetTickSource(&FakeTicks);
        // Enables kinds 0 to 2 only. The gamepad stays off, and the gamepad tests rely on that:
        // they enable it themselves.
        for (int kind = 0; kind < 3; ++kind)
            m_looper->GetInputDevice(kind)->Enable();
    }
    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        // The looper goes before the module that created it.
        m_looper.reset();
        m_module.reset();
    }

    // The cast is unchecked and relies on the mouse slot holding an SDL2MouseDevice. The reference
    // is for use while m_looper is alive.
    SDL2MouseDevice& Mouse() { return static_cast<SDL2MouseDevice&>(*m_looper->GetInputDevice(kDeviceMouse)); }

    // SDL_PushEvent returns 1 only if the event was queued; 0 means that a filter dropped it. A
    // failed ASSERT here leaves just this helper, not the calling test.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // Pumps everything pending and returns the engine events it produced.
    std::vector<Words> Pump()
    {
        m_looper->PumpEvents();
        std::vector<Words> out;
        EngineEvent e;
        while (m_queue->Poll(e))
        {
            Words w;
            std::copy(std::begin(e.words), std::end(e.words), w.begin());
            out.push_back(w);
        }
        m_queue->Clear();
        return out;
    }
    // Reduces events to word 2, so a test can compare a whole sequence in one line.
    static std::vector<uint32_t> Kinds(const std::vector<Words>& events)
    {
        std::vector<uint32_t> kinds;
        for (const Words& w : events)
            kinds.push_back(w[2]);
        return kinds;
    }

    std::shared_ptr<testsupport::RecordingLogger> m_logger;
    std::shared_ptr<SDL2Module> m_module;
    std::shared_ptr<EventQueue> m_queue;
    std::shared_ptr<ILooper> m_looper;
};
} // namespace

TEST_F(LooperTest, ModuleLogsTheSdlVersion)
{
    SDL_version v;
    // Asks for the version of the SDL library in use at run time, which may differ from the
    // headers.
    SDL_GetVersion(&v);
    std::string expected = "SDL Version " + std::to_string(v.major) + "." + std::to_string(v.minor);
    // A patch number of zero is left out: 2.30.0 would be logged as "SDL Version 2.30".
    if (v.patch)
        expected += "." + std::to_string(v.patch);
    ASSERT_FALSE(m_logger->lines.empty());
    EXPECT_EQ(m_logger->lines[0].level, kLogInfo);
    EXPECT_EQ(m_logger->lines[0].text, std::u16string(expected.begin(), expected.end()));
}

TEST_F(LooperTest, KeysCarryTheEngineCodeAndTheCurrentModifiers)
{
    SDL_SetModState(KMOD_LSHIFT);
    Push(KeyEvent(SDL_KEYDOWN, SDLK_a));
    Push(KeyEvent(SDL_KEYUP, SDLK_a));
    // Replaces the Shift state before anything is pumped, so all three events must report Ctrl and
    // Alt, even the two pushed while Shift was set.
    SDL_SetModState(SDL_Keymod(KMOD_LCTRL | KMOD_RALT));
    Push(KeyEvent(SDL_KEYDOWN, SDLK_PAGEUP));
    auto events = Pump();
    ASSERT_EQ(events.size(), 3u);
    // The modifiers are read when the event is handled, not when it was made.
    EXPECT_EQ(events[0][0], kEventKey);
    EXPECT_EQ(events[0][2], 65u);
    EXPECT_EQ(events[0][3], 0u);
    EXPECT_EQ(events[0][4], kKeyDown | kKeyCtrl | kKeyAlt);
    EXPECT_EQ(events[1][4], uint32_t(kKeyCtrl | kKeyAlt));
    EXPECT_EQ(events[2][2], 34u);

    SDL_SetModState(KMOD_LSHIFT);
    Push(KeyEvent(SDL_KEYDOWN, SDLK_a));
    Push(KeyEvent(SDL_KEYUP, SDLK_a));
    events = Pump();
    ASSERT_EQ(events.size(), 2u);
    // 3 is the key-down bit 1 plus the Shift bit 2; on release only the 2 is left.
    EXPECT_EQ(events[0][4], 3u);
    EXPECT_EQ(events[1][4], 2u);
}

TEST_F(LooperTest, RepeatedKeyDownsAreNotFiltered)
{
    SDL_Event e = KeyEvent(SDL_KEYDOWN, SDLK_j);
    e.key.repeat = 1;
    Push(e);
    Push(e);
    auto events = Pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1][2], 74u);
}

TEST_F(LooperTest, UnmappedKeyIsTakenAndIgnored)
{
    Push(KeyEvent(SDL_KEYDOWN, SDLK_F13));
    // True means that an SDL event was taken, not that an engine event was posted. The second call
    // returns false because SDL's queue is empty.
    EXPECT_TRUE(m_looper->PumpEvent());
    EXPECT_FALSE(m_looper->PumpEvent());
    EXPECT_EQ(m_queue->Count(), 0u);
}

TEST_F(LooperTest, TypedTextArrivesOneUnitAtATime)
{
    Push(TextEvent("\xC3\xA9"));          // U+00E9
    Push(TextEvent("a\xF0\x9F\x98\x80")); // "a" and U+1F600 as a surrogate pair
    Push(TextEvent(""));
    Push(TextEvent("\xC3")); // malformed: consumed, nothing posted
    auto events = Pump();
    // One unit from the first text, three from the second ("a" and two surrogates), none from the
    // empty and malformed ones.
    ASSERT_EQ(events.size(), 4u);
    // Typed text has key code 0 and carries its UTF-16 unit in word 3, the reverse of a key event,
    // where word 3 is 0.
    EXPECT_EQ(events[0][2], 0u);
    EXPECT_EQ(events[0][3], 0xE9u);
    EXPECT_EQ(events[0][4], 1u);
    EXPECT_EQ(events[1][3], uint32_t('a'));
    // 0x1F600 - 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
    // give 0xDE00.
    EXPECT_EQ(events[2][3], 0xD83Du);
    EXPECT_EQ(events[3][3], 0xDE00u);
}

TEST_F(LooperTest, ButtonPressAndReleaseWithDoubleClicks)
{
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    Push(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20));
    auto events = Pump();
    // A left press is 4 and a release is 1, and the release is followed by a plain move, 10, at
    // the same position.
    EXPECT_EQ(Kinds(events), (std::vector<uint32_t>{4, 1, 10}));
    EXPECT_EQ(events[0][0], kEventPointer);
    EXPECT_EQ(events[0][3], 10u);
    EXPECT_EQ(events[0][4], 20u);

    // 250 ticks after the previous press is the last moment that counts as a double click. The
    // extra kind 7 comes after the normal press, not in place of it.
    s_fakeTicks += 250;
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    Push(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20));
    EXPECT_EQ(Kinds(Pump()), (std::vector<uint32_t>{4, 7, 1, 10}));

    // One tick more than the limit, so only the press is posted.
    s_fakeTicks += 251;
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    EXPECT_EQ(Kinds(Pump()), (std::vector<uint32_t>{4}));
}

TEST_F(LooperTest, EachButtonHasItsOwnKinds)
{
    struct Case
    {
        Uint8 button;
        std::vector<uint32_t> kinds;
    };
    // The kinds expected from the second click: press, double click, release, move. Buttons other
    // than left, right and middle have no kinds of their own and leave only the move that follows
    // the release.
    const Case cases[] = {
        {SDL_BUTTON_RIGHT, {5, 8, 2, 10}},
        {SDL_BUTTON_MIDDLE, {6, 9, 3, 10}},
        {SDL_BUTTON_X1, {10}},
        {0, {10}},
    };
    for (const Case& c : cases)
    {
        Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, c.button, 1, 1));
        Push(ButtonEvent(SDL_MOUSEBUTTONUP, c.button, 1, 1));
        // The first click only sets the stored press time, so its events are thrown away. The next
        // press comes 100 ticks later, well within the limit of 250.
        Pump();
        s_fakeTicks += 100;
        Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, c.button, 1, 1));
        Push(ButtonEvent(SDL_MOUSEBUTTONUP, c.button, 1, 1));
        EXPECT_EQ(Kinds(Pump()), c.kinds) << int(c.button);
    }
}

TEST_F(LooperTest, FirstPressIsNeverADoubleClick)
{
    // The stored press times start at 0; a first press soon after start still is one press.
    s_fakeTicks = 100;
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0));
    // 100 - 0 is within the 250 ticks, so elapsed time alone would make this a double click and
    // add a 7.
    EXPECT_EQ(Kinds(Pump()), (std::vector<uint32_t>{4}));
}

TEST_F(LooperTest, ButtonsAboveEightAreNotConsumed)
{
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, 9, 0, 0));
    EXPECT_TRUE(Pump().empty());
}

TEST_F(LooperTest, MotionIsADragWhileAMainButtonIsHeld)
{
    Push(MotionEvent(5, 6));
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6));
    Push(MotionEvent(7, 8));
    Push(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 7, 8));
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 7, 8));
    Push(MotionEvent(9, 9));
    auto events = Pump();
    // Motion gives 10 when free and 12 while the right button is held; the release gives 2 and 10.
    // The X1 press posts nothing and doesn't start a drag, so the last motion is a 10 again.
    EXPECT_EQ(Kinds(events), (std::vector<uint32_t>{10, 5, 12, 2, 10, 10}));
    EXPECT_EQ(events[2][3], 7u);
    EXPECT_EQ(events[2][4], 8u);
}

TEST_F(LooperTest, WheelAmountsAreThePosition)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = 2;
    e.wheel.y = -3;
    Push(e);
    auto events = Pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][2], 11u);
    EXPECT_EQ(events[0][3], 2u);
    // The words are unsigned, so a negative amount has to be cast back to get its sign.
    EXPECT_EQ(int32_t(events[0][4]), -3);
}

TEST_F(LooperTest, PointerPositionsGoThroughTheViewport)
{
    // The offset is taken off first, then the scale is divided out: (1000 - 240) / 1.8 is 422.2
    // and 500 / 1.8 is 277.8. The second one becoming 278 shows that the result is rounded, not
    // cut off.
    m_queue->SetViewport(Viewport(240, 0, 1440, 1080, 1.8f));
    Push(MotionEvent(1000, 500));
    auto events = Pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][3], 422u);
    EXPECT_EQ(events[0][4], 278u);
}

TEST_F(LooperTest, TouchPhasesAtDisplayPixels)
{
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
    const Uint32 types[] = {SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP};
    for (Uint32 type : types)
    {
        SDL_Event e{};
        e.type = type;
        // Wider than 32 bits on purpose: the event keeps only the low word, 7.
        e.tfinger.fingerId = 0x100000007;
        // SDL gives touch positions as fractions from 0 to 1, which are multiplied by the size of
        // the display mode.
        e.tfinger.x = 0.5f;
        e.tfinger.y = 0.25f;
        Push(e);
    }
    auto events = Pump();
    ASSERT_EQ(events.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(events[i][0], kEventTouch);
        EXPECT_EQ(events[i][2], i);
        EXPECT_EQ(events[i][3], 7u);
        EXPECT_EQ(events[i][4], uint32_t(mode.w / 2));
        EXPECT_EQ(events[i][5], uint32_t(int(float(mode.h) * 0.25f)));
    }
}

TEST_F(LooperTest, LooperHandlesQuitAppAndFocusEvents)
{
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Push(WindowEvent(SDL_WINDOWEVENT_MOVED));
    Push(TypeEvent(SDL_APP_TERMINATING));
    Push(TypeEvent(SDL_APP_LOWMEMORY));
    Push(TypeEvent(SDL_APP_WILLENTERBACKGROUND));
    Push(TypeEvent(SDL_APP_DIDENTERBACKGROUND));
    Push(TypeEvent(SDL_APP_WILLENTERFOREGROUND));
    Push(TypeEvent(SDL_APP_DIDENTERFOREGROUND));
    auto events = Pump();
    // The kinds follow the order of the pushes; a moved window is 5 and termination 3.
    EXPECT_EQ(Kinds(events), (std::vector<uint32_t>{1, 2, 5, 3, 6, 7, 8, 9}));
    for (const Words& w : events)
        EXPECT_EQ(w[0], kEventWindow);

    EXPECT_FALSE(m_looper->IsQuitRequested());
    Push(TypeEvent(SDL_QUIT));
    // A quit request only sets the flag and posts no engine event, so callers have to ask
    // IsQuitRequested.
    EXPECT_TRUE(Pump().empty());
    EXPECT_TRUE(m_looper->IsQuitRequested());
}

TEST_F(LooperTest, RequestQuitSetsTheFlag)
{
    m_looper->RequestQuit();
    EXPECT_TRUE(m_looper->IsQuitRequested());
}

TEST_F(LooperTest, DisabledDevicesLetEventsPass)
{
    for (int kind = 0; kind < 4; ++kind)
        m_looper->GetInputDevice(kind)->Disable();
    Push(KeyEvent(SDL_KEYDOWN, SDLK_a));
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0));
    Push(TextEvent("x"));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(TypeEvent(SDL_QUIT));
    auto events = Pump();
    // Key, button and text are lost with their devices off. Focus and quit still work because the
    // looper handles them itself.
    EXPECT_EQ(Kinds(events), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(m_looper->IsQuitRequested());
}

TEST_F(LooperTest, AFullQueueDropsTheRest)
{
    for (int i = 0; i < 250; ++i)
        Push(KeyEvent(SDL_KEYDOWN, SDLK_b));
    // Calls the looper directly, since Pump would empty the queue before it can be counted.
    m_looper->PumpEvents();
    EXPECT_EQ(m_queue->Count(), EventQueue::kCapacity);
    // SDL's queue was drained although the engine queue was full, so the surplus events are gone
    // and won't arrive later.
    EXPECT_FALSE(m_looper->PumpEvent());
}

TEST_F(LooperTest, DeviceSlotsByKind)
{
    for (int kind = 0; kind < 4; ++kind)
    {
        auto device = m_looper->GetInputDevice(kind);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->GetKind(), kind);
    }
    // A kind outside 0 to 3 gives a null pointer, on either side of the range.
    EXPECT_FALSE(m_looper->GetInputDevice(4));
    EXPECT_FALSE(m_looper->GetInputDevice(-1));
}

TEST_F(LooperTest, DevicesOpenAndCloseOnlyOnTransitions)
{
    auto pad = m_looper->GetInputDevice(kDeviceGamepad);
    EXPECT_FALSE(pad->IsEnabled());
    pad->Enable();
    EXPECT_TRUE(pad->IsEnabled());
    pad->Enable();
    pad->Disable();
    EXPECT_FALSE(pad->IsEnabled());
    pad->Disable();
    EXPECT_FALSE(pad->IsEnabled());
}

TEST_F(LooperTest, ControllerAxisAndButtonEvents)
{
    m_looper->GetInputDevice(kDeviceGamepad)->Enable();
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.which = 3;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    axis.caxis.value = -32768;
    Push(axis);
    axis.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    axis.caxis.value = 32767;
    Push(axis);
    // The axis table ends at 5 and the button table at 14. This axis and button 15 below are
    // therefore dropped, and six pushes give four events.
    axis.caxis.axis = 6;
    Push(axis);
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.which = 3;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    Push(button);
    button.type = SDL_CONTROLLERBUTTONUP;
    Push(button);
    button.cbutton.button = 15;
    Push(button);
    auto events = Pump();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0][0], kEventGamepad);
    EXPECT_EQ(events[0][2], uint32_t(kGamepadAxis));
    EXPECT_EQ(events[0][3], 3u);
    EXPECT_EQ(events[0][4], 0u);
    // The axis value is the low half of word 5, to be read as a signed 16-bit number. The upper
    // half must stay 0: -32768 is stored as 0x8000, without sign extension.
    EXPECT_EQ(int16_t(events[0][5] & 0xFFFF), -32768);
    EXPECT_EQ(events[0][5] >> 16, 0u);
    EXPECT_EQ(events[1][4], 4u);
    EXPECT_EQ(int16_t(events[1][5] & 0xFFFF), 32767);
    EXPECT_EQ(events[2][2], uint32_t(kGamepadButtonDown));
    EXPECT_EQ(events[2][4], 6u);
    EXPECT_EQ(events[3][2], uint32_t(kGamepadButtonUp));
}

TEST_F(LooperTest, ControllersConnectAndDisconnect)
{
    auto pad = std::static_pointer_cast<SDL2GamepadDevice>(m_looper->GetInputDevice(kDeviceGamepad));
    // Enabling with no controller still succeeds.
    pad->Enable();
    EXPECT_TRUE(pad->IsEnabled());
    // Switched off again so that the later Enable is a real transition and looks for controllers
    // anew.
    pad->Disable();

    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // Attaching makes SDL queue device events of its own. With those gone, the connect event below
    // can only come from Enable finding the controller.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pad->Enable();
    auto events = Pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][2], uint32_t(kGamepadConnected));
    EXPECT_EQ(events[0][3], uint32_t(index));
    EXPECT_EQ(pad->OpenCount(), 1u);

    // A device-added event for the same controller keeps one handle.
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    added.cdevice.which = index;
    Push(added);
    events = Pump();
    // The connect event is posted once more, but the open handle is reused.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(pad->OpenCount(), 1u);

    // Has to be read before the detach, after which the index no longer stands for this
    // controller. SDL names a controller by index when it is added but by instance id when it is
    // removed.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    // Drops the removal events SDL queued by itself, so that the one built by hand is the only one
    // counted.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = id;
    Push(removed);
    events = Pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][2], uint32_t(kGamepadDisconnected));
    EXPECT_EQ(events[0][3], uint32_t(id));
    pad->Disable();
    EXPECT_EQ(pad->OpenCount(), 0u);
}

// The engine's own services: date and time, power, console, input devices, events and the
// operations that answer without their subsystem.
#include "tests/Tarnex/Engine/EngineTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace Tarnex;
using namespace Tarnex::Test;

namespace
{
// Calls a TestEngine directly and checks what comes back in return values, out parameters and log
// lines. Tests that count log lines drain the log first, so that lines left by building the engine
// are not counted. The event test works through a callback instead: SDL events are pushed, Update
// hands them on, and the callback polls them into s_seen. That state outlives a single test, so
// s_current must point to a live engine before an update runs the callback, and s_seen is emptied
// before it is used.
struct Seen
{
    std::vector<EngineEvent> events;
};
Seen s_seen;

// An engine callback takes no arguments, so it finds its engine here. It is set before the
// callback is registered and cleared before that engine is destroyed.
IEngine* s_current = nullptr;
// Polls until the queue is empty. Log events are left out, so a line logged during the update
// cannot upset the comparison of the list.
void CollectFromCurrent()
{
    EngineEvent e;
    while (s_current->PollEvent(&e))
        if (e.Type() != kEventLog)
            s_seen.events.push_back(e);
}
} // namespace

TEST(EngineServices, DateAndTime)
{
    TestEngine engine;
    DrainLog(engine);
    EngineDate date;
    EngineTime time;
    // Only the year is compared with this reading. The other fields are checked by range, because
    // the clock moves on between the two reads.
    std::time_t before = std::time(nullptr);
    engine.GetDate(&date);
    engine.GetTime(&time);
    std::tm now{};
    localtime_r(&before, &now);
    EXPECT_EQ(date.year, now.tm_year + 1900);
    EXPECT_GE(date.month, 1);
    EXPECT_LE(date.month, 12);
    EXPECT_GE(date.day, 1);
    EXPECT_LE(date.weekday, 6);
    EXPECT_LE(time.hours, 23);
    EXPECT_LE(time.minutes, 59);
    // The C library lets tm_sec reach 60 for a leap second.
    EXPECT_LE(time.seconds, 60);

    // A null output is refused with one log line for each call. The argument is named 'date' in
    // one message and 'out' in the other.
    engine.GetDate(nullptr);
    engine.GetTime(nullptr);
    std::vector<LogLine> lines = DrainLog(engine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find(u"GetDate - Argument 'date' is null"), std::u16string::npos);
    EXPECT_NE(lines[1].text.find(u"GetTime - Argument 'out' is null"), std::u16string::npos);
}

// Pins where the fields lie by copying the record into two 32-bit words. On a little-endian
// machine the month is the lowest byte of the first word, the day fills its upper half, and the
// year is the lower half of the second. Moving or widening a field breaks this.
TEST(EngineServices, DateRecordLayout)
{
    EngineDate date;
    date.month = 12;
    date.day = 31;
    date.year = 2026;
    date.weekday = 4;
    uint32_t words[2];
    std::memcpy(words, &date, sizeof(words));
    EXPECT_EQ(words[0] & 0xFF, 12u);
    EXPECT_EQ(words[0] >> 16, 31u);
    EXPECT_EQ(words[1] & 0xFFFF, 2026u);
}

TEST(EngineServices, PowerInfo)
{
    TestEngine engine;
    auto platform = engine.UseFakePlatform();
    // Both start at 9, which no check below expects, so a call that leaves them untouched fails.
    int state = 9, percent = 9;
    engine.GetPowerInfo(&state, &percent);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(percent, -1);
    const std::pair<int32_t, int> states[] = {{kPowerOnBattery, 1}, {kPowerOnMains, 2}, {kPowerCharged, 3}};
    for (auto [platformState, engineState] : states)
    {
        // The platform's power constants are translated to the engine's 1, 2 and 3, while the
        // percentage passes through unchanged.
        platform->power = PowerInfo{platformState, 57};
        engine.GetPowerInfo(&state, &percent);
        EXPECT_EQ(state, engineState);
        EXPECT_EQ(percent, 57);
    }
    engine.GetPowerInfo(nullptr, nullptr);
    // The variables still hold 3 and 57 from the loop, so without a platform the call must write 0
    // and -1 itself.
    engine.DropPlatform();
    engine.GetPowerInfo(&state, &percent);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(percent, -1);
}

TEST(EngineServices, ConsoleOnlyWhileOpen)
{
    TestEngine engine;
    EXPECT_EQ(engine.ConsoleWrite(u"x"), 0);
    EXPECT_EQ(engine.ConsoleLog(0, u"x"), 0);
    engine.SetState(ENG_CONSOLE, true);
    EXPECT_TRUE(engine.GetState(ENG_CONSOLE));
    // An open console still answers 0 for null text, the same answer as a closed one.
    EXPECT_EQ(engine.ConsoleWrite(nullptr), 0);
    EXPECT_EQ(engine.ConsoleLog(2, nullptr), 0);
    engine.ConsoleWrite(u"console line");
    engine.ConsoleLog(7, u"console log line");
    engine.SetState(ENG_CONSOLE, false);
    EXPECT_FALSE(engine.GetState(ENG_CONSOLE));
    EXPECT_EQ(engine.ConsoleWrite(u"x"), 0);
}

TEST(EngineServices, InputDeviceKinds)
{
    TestEngine engine;
    // Keyboard, mouse and touch are on from the start; the gamepad waits for the application.
    EXPECT_TRUE(engine.IsInputDeviceEnabled(ENG_INPUT_KEYBOARD));
    EXPECT_TRUE(engine.IsInputDeviceEnabled(ENG_INPUT_MOUSE));
    EXPECT_TRUE(engine.IsInputDeviceEnabled(ENG_INPUT_TOUCH));
    EXPECT_FALSE(engine.IsInputDeviceEnabled(ENG_INPUT_GAMEPAD));
    EXPECT_FALSE(engine.HasInputDevice(ENG_INPUT_VIRTUAL_KEYBOARD));
    EXPECT_FALSE(engine.EnableInputDevice(ENG_INPUT_VIRTUAL_KEYBOARD));
    // Kinds outside the known range, here 7 and -1, answer false.
    EXPECT_FALSE(engine.DisableInputDevice(7));
    EXPECT_FALSE(engine.IsInputDeviceEnabled(-1));
    EXPECT_TRUE(engine.EnableInputDevice(ENG_INPUT_GAMEPAD));
    EXPECT_TRUE(engine.IsInputDeviceEnabled(ENG_INPUT_GAMEPAD));
    EXPECT_TRUE(engine.DisableInputDevice(ENG_INPUT_MOUSE));
    EXPECT_FALSE(engine.IsInputDeviceEnabled(ENG_INPUT_MOUSE));
    for (int kind : {0, 2, 3, 4})
        EXPECT_TRUE(engine.HasInputDevice(kind));
}

TEST(EngineServices, PlatformEventsReachTheUpdateCallback)
{
    s_seen = Seen{};
    TestEngine engine;
    s_current = &engine;
    engine.UseFakePlatform();
    engine.Init();
    // The gamepad is off by default, so it is switched on before its button event is sent.
    engine.EnableInputDevice(ENG_INPUT_GAMEPAD);
    engine.SetState(ENG_CALLBACK_UPDATE, &CollectFromCurrent);
    // The first update takes the events left by start-up, and the list is emptied after it, so
    // only the events pushed below are compared.
    engine.Update();
    s_seen = Seen{};
    SDL_StartTextInput();

    // The pushed key event leaves its own modifier field at zero, so the kKeyCtrl expected below
    // comes from this SDL-wide state. It is reset after the update so that later tests do not run
    // with Ctrl held.
    SDL_SetModState(KMOD_LCTRL);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_s;
    SDL_PushEvent(&e);
    // SDL_Event is a union, so it is cleared before each reuse. Otherwise bytes of the previous
    // event would show through in the next one.
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "s", sizeof(e.text.text));
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 30;
    e.button.y = 40;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 2;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    engine.Update();
    SDL_SetModState(KMOD_NONE);

    std::vector<std::pair<uint32_t, uint32_t>> got;
    // Word 2 tells events of one type apart: the key code for keys, the action for the others.
    for (const EngineEvent& ev : s_seen.events)
        got.emplace_back(ev.Type(), ev.words[2]);
    // The order is the order of pushing. SDLK_s is 115 but the engine reports 83, the capital S.
    // The text input arrives as a second key event with key code 0 and its character in word 3.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{kEventKey, 83},
                                                                 {kEventKey, 0},
                                                                 {kEventPointer, kPointerLeftDown},
                                                                 {kEventPointer, kPointerWheel},
                                                                 {kEventTouch, kTouchDown},
                                                                 {kEventGamepad, kGamepadButtonDown},
                                                                 {kEventWindow, kWindowFocusLost}};
    EXPECT_EQ(got, expected);
    ASSERT_FALSE(s_seen.events.empty());
    EXPECT_EQ(s_seen.events[0].words[4], uint32_t(kKeyDown | kKeyCtrl));
    EXPECT_EQ(s_seen.events[1].words[3], uint32_t('s'));
    s_current = nullptr;
}

TEST(EngineServices, OperationsWithoutTheirSubsystemAnswerFailure)
{
    TestEngine engine;
    DrainLog(engine);
    EXPECT_EQ(engine.LoadImageData(u"gfx/x"), -1);
    EXPECT_EQ(engine.CreateImage(u"gfx/x", 0), -1);
    EXPECT_EQ(engine.GetImageDataPixels(1000), nullptr);
    EXPECT_EQ(engine.LoadSound(u"sounds/click"), -1);
    EXPECT_EQ(engine.LoadMusic(u"music/a"), -1);
    EXPECT_EQ(engine.CreateSoundChannel(1000), -1);
    EXPECT_EQ(engine.GetMaxTextureSize(nullptr, nullptr), 0);
    EXPECT_EQ(engine.ScreenCapture(), -1);
    EXPECT_EQ(engine.GetDeviceModel(), std::string("iPhone3"));
    EXPECT_EQ(engine.Reserved26(), 0);
    EXPECT_FALSE(engine.IsFullscreenOnly());
    EXPECT_FALSE(engine.UsesDesktopResolution());
    engine.SetGraphicsScale(2.0f);
    // Draining empties the log, so the null LoadSound below is counted on its own.
    std::vector<LogLine> lines = DrainLog(engine);
    EXPECT_EQ(CountContaining(lines, u"ScreenCapture - Unimplemented"), 1);
    EXPECT_EQ(CountContaining(lines, u"SetGraphicsScale not implemented"), 1);
    engine.LoadSound(nullptr);
    EXPECT_EQ(CountContaining(DrainLog(engine), u"[Audio] "), 1);
}

TEST(EngineServices, ColourState)
{
    TestEngine engine;
    // The two ends are treated differently: -5 becomes 0, while 300 keeps only its low byte, 300 -
    // 256 = 44.
    engine.SetColor(-5, 300, 128, 255);
    uint8_t r, g, b, a;
    engine.GetColor(&r, &g, &b, &a);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 300 & 0xFF);
    EXPECT_EQ(b, 128);
    EXPECT_EQ(a, 255);
    // The packed order is alpha, red, green, blue from the top byte down: 0x80, 0x10, 0x20, 0x30.
    engine.SetColorPacked(0x80102030u);
    engine.GetColor(&r, &g, &b, &a);
    EXPECT_EQ(r, 0x10);
    EXPECT_EQ(g, 0x20);
    EXPECT_EQ(b, 0x30);
    EXPECT_EQ(a, 0x80);
    // Setting only red, green and blue makes the colour opaque again: alpha was 0x80 before this
    // call.
    engine.SetColorRGB(1, 2, 3);
    engine.GetColor(nullptr, nullptr, nullptr, &a);
    EXPECT_EQ(a, 255);
}

TEST(EngineServices, VideoModeArguments)
{
    TestEngine engine;
    auto platform = engine.UseFakePlatform();
    DrainLog(engine);
    // One zero dimension is enough for a refusal, and the refusal logs exactly one line.
    engine.SetVideoMode(0, 600, 0, 0, true);
    std::vector<LogLine> lines = DrainLog(engine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find(u"SetVideoMode - Arguments 'width, height' is invalid"), std::u16string::npos);
    engine.SetVideoModeFlags(800, 600, true);
    EXPECT_TRUE(DrainLog(engine).empty());
    int w = 0, h = 0;
    engine.GetDesktopSize(&w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

TEST(EngineServices, TextConversionsAndSystemQueries)
{
    TestEngine engine;
    char16_t wide[8];
    // The result counts the terminator: three characters and the final zero make 4. The input also
    // has four bytes, because the last character takes two.
    EXPECT_EQ(engine.Utf8ToWide("ab\xC3\xA7", wide, 8), 4);
    EXPECT_EQ(std::u16string(wide), u"ab\u00E7");
    // Three letters and the terminator need 4 units, so a buffer of 3 gives 0. The byte 0xFF never
    // occurs in UTF-8 and gives 0 as well.
    EXPECT_EQ(engine.Utf8ToWide("abc", wide, 3), 0);
    EXPECT_EQ(engine.Utf8ToWide("a\xFF", wide, 8), 0);
    EXPECT_EQ(engine.Utf8ToWide(nullptr, wide, 8), 0);
    char narrow[8];
    EXPECT_EQ(engine.WideToUtf8(u"\u00E7a", narrow, 8), 4);
    // The literal is split because a hex escape takes every hex digit that follows, and the letter
    // a is one.
    EXPECT_EQ(std::string(narrow), "\xC3\xA7"
                                   "a");
    EXPECT_EQ(engine.WideToUtf8(u"\u00E7a", narrow, 3), 0);
    EXPECT_EQ(std::string(engine.GetDeviceModel()), "iPhone3");

    // The system language is the locale's, read when asked.
    const char* old = std::getenv("LC_ALL");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string kept = old ? old : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(std::string(engine.GetSystemLanguage()), "de");
    // A variable that was not set is removed again, since an empty one is not the same as none.
    if (old)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

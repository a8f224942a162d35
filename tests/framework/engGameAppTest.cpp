// The application base against an engine double: construction, command-line options, the
// fixed-rate step, the frame order, event dispatch and the run from setup to shutdown.
#include "framework/NativeLogListener.h"
#include "framework/engAppListeners.h"
#include "framework/engCallMethodTimer.h"
#include "framework/engInput.h"
#include "framework/engTimerManager.h"
#include "tests/framework/AppTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

using namespace Tarnex;
using apptest::Event;

namespace
{
using AppTest = AppFixture;

// The mask expected once Setup has run without the debug switch: warnings, errors and critical
// lines pass, debug and info lines are dropped.
constexpr int32_t kReleaseMask = engLogWarning | engLogError | engLogCritical;
} // namespace

TEST_F(AppTest, ConstructionNamesTheAppAndReadsTheEngine)
{
    // These values are set before the application exists because its constructor reads them. The
    // video and window sizes differ, so getters that mixed up the two would be noticed.
    engine.ints[ENG_DEVICE_CLASS] = 1;
    engine.videoWidth = 800;
    engine.videoHeight = 600;
    engine.windowWidth = 1600;
    engine.windowHeight = 1200;
    {
        // The inner scope ends this application's life, which lets the test see Instance() go back
        // to null and then construct a second one.
        RecordingApp app;
        EXPECT_EQ(engGameApp::Instance(), &app);
        EXPECT_EQ(engine.texts[ENG_TITLE], u"Test App");
        EXPECT_EQ(engine.texts[ENG_APP_NAME], u"Test App");
        EXPECT_EQ(engine.texts[ENG_APP_VERSION], u"1.2");
        // count() is asked instead of operator[], which would itself create the entry and hide
        // whether the constructor wrote it.
        EXPECT_EQ(engine.ints.count(23), 0u) << "option 0 leaves state 23 alone";
        EXPECT_EQ(app.GetDevice(), 1);
        EXPECT_TRUE(app.IsMobile());
        EXPECT_EQ(app.GetScreenSize(), vec2i(800, 600));
        EXPECT_EQ(app.GetWindowSize(), vec2i(1600, 1200));
        EXPECT_NE(app.GetImageManager(), nullptr);
        // The log file is named after the title with its blank taken out: "Test App" gives
        // TestApp.log.
        EXPECT_EQ(engLog::Instance()->GetFileName(), u"TestApp.log");
        EXPECT_EQ(engLog::Instance()->GetFilePath(), Utf8ToWideString(dir.Path() + "/TestApp.log"));
    }
    EXPECT_EQ(engGameApp::Instance(), nullptr);
    RecordingApp withOption(7);
    EXPECT_EQ(engine.ints[23], 7);
}

TEST_F(AppTest, WithoutEngineTheAppAnswersItsDefaults)
{
    // The engine is taken away before construction, so the constructor too has to cope with a null
    // engine.
    engSetEngine(nullptr);
    RecordingApp app;
    EXPECT_TRUE(app.IsInactive());
    EXPECT_EQ(app.GetTotalTime(), 0.0f);
    EXPECT_TRUE(app.IsWindowed());
    EXPECT_EQ(app.GetAppFlag(), 0);
    EngineDate date;
    // A marker value: GetDate has to leave the caller's structure as it was when there is no
    // engine to ask.
    date.day = 9;
    app.GetDate(date);
    EXPECT_EQ(date.day, 9);
    // Without an engine Run reaches none of the recorded hooks, not even Init or Shutdown.
    app.Run();
    EXPECT_TRUE(app.calls.empty());
}

TEST_F(AppTest, CallbacksWithoutApplicationDoNothing)
{
    // The frame time is long enough for several fixed steps, so an update that went on without an
    // instance would have work to do.
    engine.frameTime = 0.1f;
    engGameApp::OnEngineInit();
    engGameApp::OnEngineUpdate();
    engGameApp::OnEngineRender();
    engGameApp::OnEngineShutdown();
    engGameApp::OnEngineEvent44();
    // The shutdown callback logs this line when an application exists, so its absence shows that
    // the callback returned early.
    EXPECT_FALSE(heard.Heard(u"Closing app"));
}

TEST_F(AppTest, SetupRegistersTheCallbacksInOrder)
{
    RecordingApp app;
    app.Setup();
    // The vector holds the callback ids in the order they were registered. The comparison is
    // exact, so a new, missing or moved registration fails here.
    EXPECT_EQ(engine.callbackOrder, (std::vector<int>{40, 43, 41, 42, 44}));
    engine.Call(ENG_CALLBACK_EXTRA);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"OnSuspend"}));
}

// Setup parses the line. A parameter starts after the first colon, so "-atlasdir:C:\atlas:x" keeps
// its later colons. A bare -mobile selects device 2 but does not overwrite the 1 of -mobile:phone,
// whichever of the two comes first.
TEST_F(AppTest, CommandLineOptions)
{
    struct Case
    {
        const char16_t* line;
        // Runs after Setup with the engine double, the application and the log collector of this
        // one case.
        std::function<void(FakeAppEngine&, RecordingApp&, LogCollector&)> check;
    } cases[] = {
        {u"/opt/game/quarrymoot",
         [](FakeAppEngine& e, RecordingApp& a, LogCollector&) {
             // The first word is the program's path. It is skipped, so its slashes and name give
             // neither a state nor an unknown option.
             EXPECT_TRUE(e.bools.empty());
             EXPECT_TRUE(a.unknown.empty());
         }},
        {u"prog  -CONSOLE   -NoAtlas ",
         [](FakeAppEngine& e, RecordingApp& a, LogCollector&) {
             // Option names are compared without regard to case.
             EXPECT_TRUE(e.bools[ENG_CONSOLE]);
             EXPECT_TRUE(e.bools[ENG_NO_ATLAS]);
             EXPECT_TRUE(a.unknown.empty()) << "doubled blanks give no empty option";
         }},
        {u"prog -debugtest -novsync",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) {
             EXPECT_TRUE(e.bools[5]);
             // The count is asserted first: operator[] would create a missing entry as false, and
             // the next check would pass although -novsync had done nothing.
             ASSERT_EQ(e.bools.count(ENG_VSYNC), 1u);
             EXPECT_FALSE(e.bools[ENG_VSYNC]);
         }},
        {u"prog -LANG:de",
         [](FakeAppEngine& e, RecordingApp&, LogCollector& l) {
             EXPECT_EQ(e.texts[ENG_LANGUAGE], u"de");
             EXPECT_FALSE(l.Heard(u"Invalid use of console command '-lang' need param"));
         }},
        {u"prog -lang",
         [](FakeAppEngine& e, RecordingApp&, LogCollector& l) {
             // Without a parameter the language state is not written at all, not even as an empty
             // text.
             EXPECT_EQ(e.texts.count(ENG_LANGUAGE), 0u);
             EXPECT_TRUE(l.Heard(u"Invalid use of console command '-lang' need param"));
         }},
        {u"prog -lang: -pak:extra.pak",
         [](FakeAppEngine& e, RecordingApp&, LogCollector& l) {
             // A colon with nothing after it counts as a missing parameter, just like no colon.
             EXPECT_EQ(e.texts.count(ENG_LANGUAGE), 0u);
             EXPECT_TRUE(l.Heard(u"Invalid use of console command '-lang' need param"));
             EXPECT_EQ(e.lastPack, u"extra.pak") << "parsing goes on after the warning";
         }},
        {u"prog -atlasdir:C:\\atlas:x",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) { EXPECT_EQ(e.texts[ENG_ATLAS_FOLDER], u"C:\\atlas:x"); }},
        {u"prog -AtlasDir",
         [](FakeAppEngine& e, RecordingApp&, LogCollector& l) {
             // The warning spells the option in lower case however it was typed.
             EXPECT_EQ(e.texts.count(ENG_ATLAS_FOLDER), 0u);
             EXPECT_TRUE(l.Heard(u"Invalid use of console command '-atlasdir' need param"));
         }},
        {u"prog -res:LOW",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) { EXPECT_EQ(e.graphicsScales, std::vector<float>{3}); }},
        {u"prog -res:high -res:Normal -res:ultra -res",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) {
             // "high" gives 1 and "normal" gives 2, in the order of the line. The unknown "ultra"
             // and the bare -res set no scale and stop nothing.
             EXPECT_EQ(e.graphicsScales, (std::vector<float>{1, 2}));
         }},
        {u"prog -video:D3D11",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) { EXPECT_EQ(e.ints[ENG_GRAPHICS_API], 2); }},
        {u"prog -video:d3d9",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) { EXPECT_EQ(e.ints[ENG_GRAPHICS_API], 1); }},
        {u"prog -video:d3d12",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) { EXPECT_EQ(e.ints[ENG_GRAPHICS_API], 3); }},
        {u"prog -video:ogl",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) { EXPECT_EQ(e.ints[ENG_GRAPHICS_API], 5); }},
        {u"prog -video:Vulkan",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) { EXPECT_EQ(e.ints[ENG_GRAPHICS_API], 7); }},
        {u"prog -video:metal -video",
         [](FakeAppEngine& e, RecordingApp&, LogCollector&) { EXPECT_EQ(e.ints.count(ENG_GRAPHICS_API), 0u); }},
        {u"prog -mobile -mobile", [](FakeAppEngine&, RecordingApp& a, LogCollector&) { EXPECT_EQ(a.GetDevice(), 2); }},
        {u"prog -mobile -mobile:PHONE",
         [](FakeAppEngine&, RecordingApp& a, LogCollector&) { EXPECT_EQ(a.GetDevice(), 1); }},
        {u"prog -mobile:phone -mobile",
         [](FakeAppEngine&, RecordingApp& a, LogCollector&) { EXPECT_EQ(a.GetDevice(), 1); }},
        {u"prog -mobile:tablet", [](FakeAppEngine&, RecordingApp& a, LogCollector&) { EXPECT_EQ(a.GetDevice(), 2); }},
        {u"prog -connect:lobby +connect_lobby 42",
         [](FakeAppEngine&, RecordingApp& a, LogCollector&) {
             using P = std::pair<std::u16string, std::u16string>;
             // Options that Setup does not know are handed to the application as name and
             // parameter. A blank always separates, so "42" becomes an entry of its own and not
             // the parameter of +connect_lobby.
             EXPECT_EQ(a.unknown, (std::vector<P>{{u"-connect", u"lobby"}, {u"+connect_lobby", u""}, {u"42", u""}}));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(WideToUtf8String(c.line));
        // A new engine double for each case, because several checks ask that a state was not
        // written and would be misled by an earlier line.
        FakeAppEngine fresh;
        engSetEngine(&fresh);
        // The line has to be in place before Setup, which reads it.
        fresh.SetCommandLine(c.line);
        LogCollector log;
        // The collector is added before the application exists so that it hears the warnings
        // written during Setup.
        engLog::Instance()->AddListener(&log);
        {
            // The application lives in an inner scope: it is gone before the collector is removed
            // and before the engine double it uses is destroyed.
            RecordingApp app;
            app.Setup();
            c.check(fresh, app, log);
        }
        // The log outlives this iteration while the collector does not, so it has to be taken off
        // the list here.
        engLog::Instance()->RemoveListener(&log);
        // Setup without the debug switch narrows the mask of the shared log. It is opened again so
        // that the next case does not start with it.
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
    }
}

// Debugging is switched on by the -debug option or by the file _save/debug.txt; either one is
// enough. An empty command line is accepted and counts as no switch.
TEST_F(AppTest, DebugSwitchDecidesTheLogMask)
{
    struct Case
    {
        const char16_t* line;
        bool switchFile;
        bool debug;
    } cases[] = {
        {u"prog", false, false},
        {u"prog -Debug", false, true},
        {u"prog", true, true},
        {u"", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(WideToUtf8String(c.line));
        engine.SetCommandLine(c.line);
        // Removes the switch file of the former case, which would otherwise turn debugging on here
        // as well.
        engine.existing.clear();
        if (c.switchFile)
            engine.existing.insert(u"_save/debug.txt");
        // Each case starts from the full mask, so a release mask seen below was set by this Setup
        // and not left over from the case before.
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
        RecordingApp app;
        app.Setup();
        EXPECT_EQ(app.IsDebug(), c.debug);
        EXPECT_EQ(engLog::Instance()->GetLevelMask(), c.debug ? engLog::kAllLevels : kReleaseMask);
    }
}

// The step runs once per 1/60 s of gathered frame time. A frame is first limited to 0.2 s and may
// run at most kMaxFixedSteps steps; whole periods beyond that are thrown away.
TEST_F(AppTest, FixedStepCounts)
{
    // A frame time that is not a number must not get into the accumulator, where it would spoil
    // every later sum. The table expects it to be treated like an overlong frame.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        // Frame times fed in one after the other. Two frames of 0.01 s gather 0.02 s, which is one
        // period of 0.01667 s and a remainder of about 0.0033 s.
        std::vector<float> frames;
        // The steps of all the frames together, not of the last one.
        int steps;
        // The time that the last frame hands to Update, after the limit of 0.2 s.
        float clampedDt;
    } cases[] = {
        // 0.2 / (1/60) is 12 in float arithmetic (11 in double): five run, seven are dropped.
        {"one long frame", {1.0f}, 5, 0.2f},
        {"not a number", {nan}, 5, 0.2f},
        {"exactly one period", {1.0f / 60.0f}, 1, 1.0f / 60.0f},
        {"two short frames", {0.01f, 0.01f}, 1, 0.01f},
        {"dropped steps are not carried", {1.0f, 0.0f, 0.0f}, 5, 0.0f},
        {"just under a period", {0.016f}, 0, 0.016f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new application for each case starts with an empty accumulator.
        RecordingApp app;
        app.Setup();
        for (float dt : c.frames)
        {
            engine.frameTime = dt;
            int before = app.fixedSteps;
            engine.Call(ENG_CALLBACK_UPDATE);
            // The limit holds for a single frame, so the difference is checked and not the running
            // total.
            EXPECT_LE(app.fixedSteps - before, engGameApp::kMaxFixedSteps);
        }
        EXPECT_EQ(app.fixedSteps, c.steps);
        EXPECT_FLOAT_EQ(app.lastDt, c.clampedDt);
        // The absolute value is needed because rounding can leave the remainder a hair below zero:
        // twelve float periods come to slightly more than 0.2f.
        EXPECT_LT(std::fabs(app.GetFixedStepAccumulator()), 1.0f / 60.0f);
    }

    RecordingApp app;
    app.Setup();
    engine.frameTime = 1.0f;
    engine.Call(ENG_CALLBACK_UPDATE);
    EXPECT_NEAR(app.GetFixedStepAccumulator(), 0.0f, 1e-6f) << "only the fractional remainder stays";

    // Frame times of 0.01 s run the step 0 or 1 times a frame, 0.6 times on average.
    app.fixedSteps = 0;
    // 1000 frames of 0.01 s make 10 s, which is 600 periods of 1/60 s.
    engine.frameTime = 0.01f;
    int ones = 0;
    for (int i = 0; i < 1000; ++i)
    {
        int before = app.fixedSteps;
        engine.Call(ENG_CALLBACK_UPDATE);
        int n = app.fixedSteps - before;
        // The remainder and the new frame are each shorter than a period, so their sum stays below
        // two periods and a second step cannot come due.
        ASSERT_TRUE(n == 0 || n == 1);
        ones += n;
    }
    // One step of tolerance, since rounding may push the last step just past the end of the loop.
    EXPECT_NEAR(ones, 600, 1);
}

namespace
{
// A timer target that writes into the application's own call list, so the timer's place among the
// hooks can be compared in one vector.
struct FrameProbe
{
    RecordingApp* app;
    void OnTimer() { app->calls.push_back("timer"); }
};
} // namespace

TEST_F(AppTest, FrameOrderUpdateStepsServicesThenEvents)
{
    RecordingApp app;
    app.Setup();
    FrameProbe probe{&app};
    // The time of 0.01 s is shorter than the frame of 1/60 s run below, so the timer fires within
    // that single update.
    engTimerManager::Instance()->StartTimer(
        new engCallMethodTimer<FrameProbe>("frame order probe", &probe, &FrameProbe::OnTimer), 0.01f, 1, true);
    // Both events are queued before the update, yet they have to appear after the timer: the queue
    // is emptied at the end of the frame.
    Post(Event(kEventPointer, {kPointerWheel, 0, 3}));
    Post(Event(kEventKey, {65, 97, kKeyDown}));
    // Exactly one period, which gives exactly one FixedUpdate in the list.
    engine.frameTime = 1.0f / 60.0f;
    engine.Call(ENG_CALLBACK_UPDATE);
    // The one key event gives two calls: OnKey with the key code 65, then OnTextInput with the
    // character 97 that it carries.
    EXPECT_EQ(app.calls, (std::vector<std::string>{"Update", "FixedUpdate", "timer", "OnTouch 11 0 3", "OnKey 65 down",
                                                   "OnTextInput 97"}));

    // The wheel of the events dispatched last frame is seen by this frame's update, then cleared.
    EXPECT_EQ(engInput::Instance()->wheel[1], 3);
    engine.Call(ENG_CALLBACK_UPDATE);
    EXPECT_EQ(engInput::Instance()->wheel[1], 0);
    // A held key stays down across frames, whereas the wheel is a movement of one frame and is
    // reset.
    EXPECT_EQ(engInput::Instance()->GetKeyState(65), 1);
    // A key event without kKeyDown is a release. It is fed in directly so that the shared input
    // object does not carry a pressed key into later tests.
    engInput::Instance()->HandleEvent(Event(kEventKey, {65, 0, 0}));

    app.calls.clear();
    // Rendering neither updates nor dispatches: Draw is the sole call.
    engine.Call(ENG_CALLBACK_RENDER);
    EXPECT_EQ(app.calls, std::vector<std::string>{"Draw"});
}

// Each event is posted alone and dispatched without a frame. A pad axis value is the signed low 16
// bits of its field: 0xFFFF8000 gives -32768, and 0x00017FFF gives 32767 because the upper half is
// ignored.
TEST_F(AppTest, EventDispatch)
{
    struct Case
    {
        const char* name;
        EngineEvent event;
        // The exact hooks expected, in order. An empty list means that the event is taken from the
        // queue without reaching a recorded hook.
        std::vector<std::string> calls;
    } cases[] = {
        {"focus lost", Event(kEventWindow, {kWindowFocusLost}), {"OnFocusChanged lost"}},
        {"focus gained", Event(kEventWindow, {kWindowFocusGained}), {"OnFocusChanged gained"}},
        {"low memory", Event(kEventWindow, {kWindowLowMemory}), {"OnLowMemory"}},
        {"engine ready", Event(kEventWindow, {kWindowEngineInitialised}), {"OnEngineReady"}},
        {"lifecycle notice", Event(kEventWindow, {kWindowWillEnterBackground}), {}},
        {"pointer", Event(kEventPointer, {kPointerLeftDown, 10, 20}), {"OnTouch 4 10 20"}},
        {"key down with character",
         Event(kEventKey, {65, 65, kKeyDown | kKeyShift}),
         {"OnKey 65 down", "OnTextInput 65"}},
        {"typed text", Event(kEventKey, {0, 0x263A, kKeyDown}), {"OnTextInput 9786"}},
        {"key up", Event(kEventKey, {65, 0, 0}), {"OnKey 65 up"}},
        {"Ctrl+Shift+F3 toggles nothing",
         Event(kEventKey, {114, 0, kKeyDown | kKeyCtrl | kKeyShift}),
         {"OnKey 114 down"}},
        {"touch", Event(kEventTouch, {kTouchMoved, 3, 40, 50}), {"OnMultiTouch 1 3 40 50"}},
        {"pad connected", Event(kEventGamepad, {kGamepadConnected, 1}), {"OnGamepadConnected 1 1"}},
        {"pad disconnected", Event(kEventGamepad, {kGamepadDisconnected, 1}), {"OnGamepadConnected 1 0"}},
        {"pad axis", Event(kEventGamepad, {kGamepadAxis, 1, 2, 0xFFFF8000u}), {"OnGamepadAxis 1 2 -32768"}},
        {"pad axis low half", Event(kEventGamepad, {kGamepadAxis, 0, 1, 0x00017FFFu}), {"OnGamepadAxis 0 1 32767"}},
        {"pad button down", Event(kEventGamepad, {kGamepadButtonDown, 0, 6}), {"OnGamepadButton 0 6 1"}},
        {"pad button up", Event(kEventGamepad, {kGamepadButtonUp, 0, 6}), {"OnGamepadButton 0 6 0"}},
    };
    // Setup is not called: dispatching needs the instance and the engine, not the registered
    // callbacks.
    RecordingApp app;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        app.calls.clear();
        Post(c.event);
        app.DispatchEvents();
        EXPECT_EQ(app.calls, c.calls);
    }
    EXPECT_TRUE(heard.Heard(u"Low memory warning!"));
    // Ctrl+Shift with key 114 must leave the overlay bits at zero, although the key itself still
    // reached OnKey.
    EXPECT_EQ(engine.ints[ENG_DEBUG_FLAGS], 0);
    // The typed-text case sends key 0 as pressed and no case releases it, so that is done here.
    engInput::Instance()->HandleEvent(Event(kEventKey, {0, 0, 0}));
}

TEST_F(AppTest, ResizeRefreshesTheSizesFirst)
{
    RecordingApp app;
    // The application took its sizes at construction. These later values reach its getters through
    // the resize event.
    engine.videoWidth = 1024;
    engine.windowWidth = 2048;
    Post(Event(kEventWindow, {kWindowResized}));
    app.DispatchEvents();
    EXPECT_EQ(app.calls, std::vector<std::string>{"OnResize"});
    EXPECT_EQ(app.GetScreenSize().x, 1024);
    EXPECT_EQ(app.GetWindowSize().x, 2048);
}

TEST_F(AppTest, DebugOverlayKeysToggleTheirBits)
{
    RecordingApp app;
    // All three flags are needed for a toggle; the character field stays 0 below, so the presses
    // give OnKey but no OnTextInput.
    const uint32_t ctrlShift = kKeyDown | kKeyCtrl | kKeyShift;
    struct Case
    {
        uint32_t key;
        int bit;
    } cases[] = {{112, 1}, {113, 4}, {115, 8}, {116, 16}, {117, 32}};
    for (const Case& c : cases)
    {
        Post(Event(kEventKey, {c.key, 0, ctrlShift}));
        app.DispatchEvents();
        // Only this case's bit is looked at, because the bits of the earlier keys are still set.
        EXPECT_EQ(engine.ints[ENG_DEBUG_FLAGS] & c.bit, c.bit) << c.key;
    }
    EXPECT_EQ(engine.ints[ENG_DEBUG_FLAGS], 1 | 4 | 8 | 16 | 32);
    // The first press clears bit 1 again. The second lacks Shift and must not set it, so the flags
    // end at 61 - 1 = 60.
    Post(Event(kEventKey, {112, 0, ctrlShift}));
    Post(Event(kEventKey, {112, 0, kKeyDown | kKeyCtrl}));
    app.DispatchEvents();
    EXPECT_EQ(engine.ints[ENG_DEBUG_FLAGS], 4 | 8 | 16 | 32) << "only Ctrl+Shift toggles";
    // Five keys in the loop and two presses after it make seven calls.
    EXPECT_EQ(app.calls.size(), 7u) << "the keys still reach OnKey";
}

TEST_F(AppTest, AltEnterTogglesFullScreenAndIsNotPassedOn)
{
    RecordingApp app;
    // The window starts as resizable and smaller than the full-screen size, so a change of size is
    // visible in the first toggle.
    engine.bools[ENG_RESIZABLE] = true;
    engine.videoWidth = 1280;
    engine.videoHeight = 720;
    // The event also carries the character 13, so passing it on would show up both as OnKey and as
    // OnTextInput.
    const EngineEvent altEnter = Event(kEventKey, {13, 13, kKeyDown | kKeyAlt});

    Post(altEnter);
    app.DispatchEvents();
    EXPECT_FALSE(engine.videoWindowed);
    EXPECT_EQ(engine.videoWidth, 1920);
    EXPECT_EQ(engine.videoHeight, 1080);

    // The way back changes the mode but does not restore 1280 x 720.
    Post(altEnter);
    app.DispatchEvents();
    EXPECT_TRUE(engine.videoWindowed);
    EXPECT_EQ(engine.videoWidth, 1920) << "back to a window of that same size";
    // Both presses were taken by the toggle before any hook was called.
    EXPECT_TRUE(app.calls.empty());
    EXPECT_EQ(engInput::Instance()->GetKeyState(13), 0) << "the input state never saw it";

    // A window that may not be resized can still be switched to full screen.
    engine.bools[ENG_RESIZABLE] = false;
    Post(altEnter);
    app.DispatchEvents();
    EXPECT_FALSE(engine.videoWindowed);
    EXPECT_EQ(engine.videoWidth, 1920);
}

TEST_F(AppTest, EngineLogLinesAreForcedIntoTheLog)
{
    RecordingApp app;
    // The release mask would drop a debug line. The engine's lines still have to arrive, because
    // they were filtered before they were queued or are wanted regardless of the mask.
    engLog::Instance()->SetLevelMask(kReleaseMask);
    // The last number is an indent: 2 puts four blanks before the text. Engine level 1 arrives as
    // a debug line and level 3 as an error.
    engine.queue.PostLog(1, u"texture cache ready", 2);
    engine.queue.PostLog(3, u"device lost");
    app.DispatchEvents();
    // Guards the index below, which counts back from the end because the collector may have heard
    // earlier lines.
    ASSERT_GE(heard.lines.size(), 2u);
    EXPECT_EQ(heard.lines[heard.lines.size() - 2],
              (std::pair<int32_t, std::u16string>{engLogDebug, u"    texture cache ready"}));
    EXPECT_EQ(heard.lines.back(), (std::pair<int32_t, std::u16string>{engLogError, u"device lost"}));
    EXPECT_TRUE(app.calls.empty());
}

namespace
{
// A listener that records its callbacks in a list of its own and consumes key events, so the
// application's list shows what was let through.
struct Swallower : engAppListeners::Listener
{
    // Marks the listener as loaded by hand; while it is not, it is passed over for events and
    // updates.
    Swallower() { m_loaded = 1; }
    void SetLoaded(bool on) { m_loaded = on ? 1 : 0; }
    // True means consumed: neither the application's hooks nor the input state get the event.
    // Other types are let through.
    bool OnAppEvent(const EngineEvent& e) override { return e.Type() == kEventKey; }
    void OnAppInit() override { calls.push_back("init"); }
    void OnPreUpdate(float) override { calls.push_back("pre"); }
    void OnPostUpdate(float) override { calls.push_back("post"); }
    void OnAppDraw() override { calls.push_back("draw"); }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(AppTest, AppListenersAndConsumedEvents)
{
    RecordingApp app;
    app.Setup();
    Swallower s;
    engAppListeners* listeners = engAppListeners::Instance();
    // Listeners are registered per kind, so this one is added to every list to receive the init,
    // update, draw and event calls.
    for (int kind = 0; kind < engAppListeners::kKindCount; ++kind)
        listeners->Add(&s, static_cast<engAppListeners::Kind>(kind));

    engine.Call(ENG_CALLBACK_INIT);
    Post(Event(kEventKey, {66, 0, kKeyDown}));
    Post(Event(kEventPointer, {kPointerMove, 1, 2}));
    engine.Call(ENG_CALLBACK_UPDATE);
    engine.Call(ENG_CALLBACK_RENDER);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"init", "pre", "post", "draw"}));
    // The key is missing here while the pointer event, queued after it, still arrives: consuming
    // one event does not stop the rest.
    EXPECT_EQ(app.calls, (std::vector<std::string>{"Init", "Update", "OnTouch 10 1 2", "Draw"}));
    EXPECT_EQ(engInput::Instance()->GetKeyState(66), 0) << "a consumed event never reaches the input state";

    // An unloaded listener is not asked about events or updates.
    s.calls.clear();
    s.SetLoaded(false);
    Post(Event(kEventKey, {66, 0, kKeyDown}));
    engine.Call(ENG_CALLBACK_UPDATE);
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(engInput::Instance()->GetKeyState(66), 1);
    // With the listener unloaded the key did reach the shared input state, so it is released again
    // for the tests that follow.
    engInput::Instance()->HandleEvent(Event(kEventKey, {66, 0, 0}));
    // The listener is a local object and the lists outlive it, so it has to leave each list it was
    // added to.
    for (int kind = 0; kind < engAppListeners::kKindCount; ++kind)
        listeners->Remove(&s, static_cast<engAppListeners::Kind>(kind));
}

// Errors and critical lines share console level 3. A level the mapping does not know, such as 64,
// falls back to 0, the value for info.
TEST_F(AppTest, NativeLogListenerMapsLevelsToTheConsole)
{
    RecordingApp app;
    NativeLogListener native;
    struct Case
    {
        int32_t level;
        int console;
    } cases[] = {{engLogDebug, 1}, {engLogInfo, 0}, {engLogWarning, 2}, {engLogError, 3}, {engLogCritical, 3}, {64, 0}};
    for (const Case& c : cases)
    {
        native.OnLogMessage(u"line", c.level);
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(engine.consoleLines.empty());
        EXPECT_EQ(engine.consoleLines.back().first, c.console) << c.level;
        EXPECT_EQ(engine.consoleLines.back().second, u"line");
    }
    // The application's own forwarder hears the log.
    engine.consoleLines.clear();
    engLog::Instance()->WriteText("to the console");
    // Exactly one line is expected: the local listener was never added to the log, so a second
    // line would mean a second forwarder.
    ASSERT_EQ(engine.consoleLines.size(), 1u);
    EXPECT_EQ(engine.consoleLines[0], (std::pair<int, std::u16string>{0, u"to the console"}));
}

TEST_F(AppTest, RunSetsUpInitsRunsFramesAndWritesTheLogAtShutdown)
{
    // With -debug the log keeps its lower levels, so the ordinary lines checked below are not
    // filtered out.
    engine.SetCommandLine(u"prog -debug");
    engine.framesToRun = 3;
    engine.frameTime = 0.05f;
    engine.queue.PostLog(0, u"queued before init");
    engine.shutdownLines.push_back(u"[System] Shutdown");
    // The key is queued just before shutdown. The lines logged at that point must still be
    // collected, but the key must not be handled.
    engine.beforeShutdown.push_back(Event(kEventKey, {65, 65, kKeyDown}));
    RecordingApp app;
    EXPECT_TRUE(app.Run());

    EXPECT_EQ(engine.inits, 1);
    EXPECT_EQ(engine.runs, 1);
    // Guards the access to the first and last call below.
    ASSERT_GE(app.calls.size(), 3u);
    EXPECT_EQ(app.calls[0], "Init");
    EXPECT_EQ(app.calls.back(), "Shutdown");
    EXPECT_NE(std::find(app.calls.begin(), app.calls.end(), "OnEngineReady"), app.calls.end());
    // Three frames to run give three Draw calls.
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "Draw"), 3);
    EXPECT_TRUE(heard.Heard(u"queued before init"));
    EXPECT_TRUE(heard.Heard(u"Closing app"));

    // The file is read while the application is still alive, so it was written by Run and not by
    // the destructor.
    std::ifstream in(dir / "TestApp.log");
    ASSERT_TRUE(in.good()) << "the log file is in the user folder";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Closing app"), std::string::npos);
    EXPECT_NE(text.str().find("[System] Shutdown"), std::string::npos) << "the engine's last lines reach the file";
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "OnKey 65 down"), 0) << "a closing app handles no input";
    // What went into the file is taken out of the buffer, so it would not be written a second
    // time.
    EXPECT_TRUE(engLog::Instance()->GetBuffer().empty());
}

TEST_F(AppTest, AnEngineThatDoesNotStartIsNotRunAndTheReasonIsLogged)
{
    // The engine double refuses to start, so Run has to return false before it enters the loop.
    engine.initFails = true;
    engine.framesToRun = 3;
    RecordingApp app;
    EXPECT_FALSE(app.Run());
    EXPECT_EQ(engine.inits, 1);
    EXPECT_EQ(engine.runs, 0) << "no loop without a started engine";
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "Init"), 0);

    std::ifstream in(dir / "TestApp.log");
    ASSERT_TRUE(in.good()) << "the log file is written before the program ends";
    std::stringstream text;
    text << in.rdbuf();
    // The file holds both the engine's own reason and the application's closing line after it.
    EXPECT_NE(text.str().find("Init failed - Can't create Window"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("The engine did not start"), std::string::npos) << text.str();

    // Without an engine nothing runs either.
    engSetEngine(nullptr);
    EXPECT_FALSE(app.Run());
}

// What goes wrong while the program starts (its command line, its packs) is told on the terminal
// as well; what the engine logs once it runs goes to the file only.
TEST_F(AppTest, ProblemsOfTheStartAreAlsoToldOnTheTerminal)
{
    // This file exists but the engine double refuses to mount it, which gives a different message
    // from the pack that is not there at all.
    dir.Write("present.pak", "not mountable");
    engine.packsMount = false;
    engine.SetCommandLine(u"prog -pak:missing.pak -pak:" + Utf8ToWideString(dir / "present.pak") + u" -lang");
    // A level 3 line queued during the start is told on the terminal; the ordinary level 0 line
    // after it is not.
    engine.queue.PostLog(3, u"[IO] a reason of the engine's start");
    engine.queue.PostLog(0, u"[IO] an ordinary line");
    engine.shutdownLines.push_back(u"[System] Shutdown");
    engine.beforeShutdown.push_back(Event(kEventKey, {65, 65, kKeyDown}));
    // Capturing begins before the application is constructed, so nothing written during its start
    // is lost.
    testing::internal::CaptureStderr();
    {
        RecordingApp app;
        EXPECT_TRUE(app.Run());
        // Written after Run has returned: by now even an error goes to the log alone.
        engLog::Instance()->Write(engLogMessage(engLogError, u"an error while running"));
    }
    const std::string terminal = testing::internal::GetCapturedStderr();
    // The whole text is compared, so one extra line fails the test. The / binds tighter than +, so
    // the pack's path is built before the pieces are joined.
    EXPECT_EQ(terminal, "Test App: Pack 'missing.pak' of the command line (-pak) was not found\n"
                        "Test App: Pack '" +
                            dir / "present.pak" +
                            "' of the command line (-pak) could not be mounted\n"
                            "Test App: Invalid use of console command '-lang' need param\n"
                            "Test App: [IO] a reason of the engine's start\n");
    EXPECT_TRUE(heard.Heard(u"Pack 'missing.pak' of the command line (-pak) was not found"));
    EXPECT_TRUE(heard.Heard(u"an error while running"));
}

TEST_F(AppTest, AnApplicationThatCannotStartOpensNoWindow)
{
    // Run asks CanStart before it starts the engine, so a refusal leaves both inits and runs at
    // zero. The reason logged here comes out before Run's own line.
    struct NoStart : RecordingApp
    {
        bool CanStart() override
        {
            engLog::Instance()->Write(engLogMessage(engLogCritical, u"nothing to run"));
            return false;
        }
    };
    testing::internal::CaptureStderr();
    NoStart app;
    EXPECT_FALSE(app.Run());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Test App: nothing to run\nTest App: The application cannot start\n");
    EXPECT_EQ(engine.inits, 0);
    EXPECT_EQ(engine.runs, 0);
    std::ifstream in(dir / "TestApp.log");
    std::stringstream text;
    text << in.rdbuf();
    // In the file the line carries the letter of its level, here "c" for critical.
    EXPECT_NE(text.str().find("c nothing to run\n"), std::string::npos) << text.str();
}

// The engine makes the user folder when it starts: the log of a start that failed before still
// goes there.
TEST_F(AppTest, AFailedStartMakesTheUserFolderForItsLog)
{
    // None of the three nested folders exists yet, so writing the log has to create the whole
    // chain.
    engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "not/made/yet/");
    engine.initFails = true;
    testing::internal::CaptureStderr();
    RecordingApp app;
    EXPECT_FALSE(app.Run());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Test App: [System] Init failed - Can't create Window\n"
                                                      "Test App: The engine did not start; the application ends\n");
    std::ifstream in(dir / "not/made/yet/TestApp.log");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("The engine did not start"), std::string::npos) << text.str();
}

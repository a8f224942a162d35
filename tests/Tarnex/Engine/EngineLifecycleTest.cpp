// Construction, initialisation, the frame loop, frame counting and shutdown of the engine.
#include "tests/Tarnex/Engine/EngineTestSupport.h"

#include "Tarnex/src/FpsCounter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Tarnex;
using namespace Tarnex::Test;

namespace
{
// The callbacks are plain functions, so they report through this.
struct Recorder
{
    // One letter for each callback that ran, in order. It is added before the hook runs, so a hook
    // that looks at this string already finds its own call in it.
    std::string calls;
    // The hooks are optional. The tests' lambdas capture their locals by reference, so a hook must
    // not run after its test body has ended.
    std::function<void()> onUpdate;
    std::function<void()> onRender;
};
// Shared by all tests here and by every engine a test creates, hence the reset on both sides of a
// test.
Recorder s_recorder;

void RecordInit() { s_recorder.calls += 'I'; }
void RecordUpdate()
{
    s_recorder.calls += 'U';
    if (s_recorder.onUpdate)
        s_recorder.onUpdate();
}
void RecordRender()
{
    s_recorder.calls += 'R';
    if (s_recorder.onRender)
        s_recorder.onRender();
}
void RecordShutdown() { s_recorder.calls += 'S'; }
// No expected string contains an X, so each exact comparison also shows that this callback did not
// run.
void RecordExtra() { s_recorder.calls += 'X'; }

class EngineLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_recorder = Recorder{};
        engine = std::make_unique<TestEngine>();
        // Registered before Init, which already calls the first of them.
        engine->SetState(ENG_CALLBACK_INIT, &RecordInit);
        engine->SetState(ENG_CALLBACK_UPDATE, &RecordUpdate);
        engine->SetState(ENG_CALLBACK_RENDER, &RecordRender);
        engine->SetState(ENG_CALLBACK_SHUTDOWN, &RecordShutdown);
        engine->SetState(ENG_CALLBACK_EXTRA, &RecordExtra);
    }
    void TearDown() override
    {
        // The engine goes first, so that whatever its destruction records is wiped with the rest
        // and does not reach the next test.
        engine.reset();
        s_recorder = Recorder{};
    }

    std::unique_ptr<TestEngine> engine;
};
} // namespace

TEST_F(EngineLifecycleTest, ConstructionLogsInOrder)
{
    // Has to come before anything else is done with the engine: these are the lines logged while
    // SetUp built it.
    std::vector<LogLine> lines = DrainLog(*engine);
    // Gives the first line that contains the text, or -1. Searching for a part lets the SDL
    // version number vary.
    auto index = [&](std::u16string_view part) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(part) != std::u16string::npos)
                return int(i);
        return -1;
    };
    int sdl = index(u"[SDL] SDL Version ");
    int platform = index(u"[SDL] Created Linux platform");
    int version = index(u"Engine version ");
    // The three checks for -1 must stop the test: a missing line would otherwise pass as the
    // earliest one, or be used as an index below.
    ASSERT_GE(sdl, 0);
    ASSERT_GE(platform, 0);
    ASSERT_GE(version, 0);
    EXPECT_LT(sdl, platform);
    EXPECT_LT(platform, version);
    EXPECT_EQ(lines[size_t(version)].text, u"Engine version 2.1");
    EXPECT_EQ(lines[size_t(version)].level, kLogInfo);
    EXPECT_EQ(std::u16string(engine->GetState(ENG_VERSION)), u"2.1.0.0");
    EXPECT_EQ(std::u16string(engine->GetState(ENG_COMMAND_LINE)), u"quarrymoot \"--mode 1\"");
}

TEST_F(EngineLifecycleTest, SingletonIsCreatedOnce)
{
    const char* args[] = {"a"};
    LinuxEngine::Create(1, args);
    LinuxEngine* first = LinuxEngine::Instance();
    ASSERT_NE(first, nullptr);
    LinuxEngine::Create(1, args);
    // The second call must keep the existing engine, so that pointers already handed out stay
    // valid.
    EXPECT_EQ(LinuxEngine::Instance(), first);
    EXPECT_EQ(GetEngine(), first);
}

TEST_F(EngineLifecycleTest, InitCreatesTheWindowAndCallsInitOnce)
{
    auto platform = engine->UseFakePlatform();
    // The window is created inside Init, so its flags and title have to be set by then.
    engine->SetState(ENG_RESIZABLE, true);
    engine->SetState(ENG_TITLE, u"Quarry");
    DrainLog(*engine);
    engine->Init();
    std::vector<LogLine> lines = DrainLog(*engine);
    EXPECT_EQ(s_recorder.calls, "I");
    ASSERT_TRUE(platform->window);
    // An exact comparison: the resizable bit comes from the state set above, and no further flag
    // may slip in.
    EXPECT_EQ(platform->createFlags, kWindowVisible | kWindowInputFocus | kWindowCursorShown | kWindowResizable);
    EXPECT_EQ(platform->window->title, U"Quarry");
    std::vector<std::u16string> lifecycle;
    // Keeps the four milestones in the order they were logged and passes over the lines between
    // them. The whole line has to match, so the "[System] " tag is checked too.
    for (const LogLine& line : lines)
        for (std::u16string_view text : {u"Init started", u"Window created", u"Render created", u"Init finished"})
            if (line.text == u"[System] " + std::u16string(text))
                lifecycle.emplace_back(text);
    EXPECT_EQ(lifecycle,
              (std::vector<std::u16string>{u"Init started", u"Window created", u"Render created", u"Init finished"}));
    EXPECT_EQ(CountContaining(lines, u"[System] System language = "), 1);

    // A second Init must do nothing at all: no further callback and no new log line.
    engine->Init();
    EXPECT_EQ(s_recorder.calls, "I");
    EXPECT_EQ(CountContaining(DrainLog(*engine), u"Init started"), 0);
}

TEST_F(EngineLifecycleTest, InitPostsTheInitialisedEvent)
{
    engine->UseFakePlatform();
    DrainLog(*engine);
    engine->Init();
    EngineEvent e;
    bool found = false;
    // Reads the queue to its end, as other events may come before the one looked for. No Update
    // may run first, since unread events are dropped at the end of a step.
    while (engine->PollEvent(&e))
        found |= e.Type() == kEventWindow && e.words[2] == kWindowEngineInitialised;
    EXPECT_TRUE(found);
}

TEST_F(EngineLifecycleTest, FailedInitStopsAndStaysFailed)
{
    struct Case
    {
        bool platform, window, render;
        const char16_t* message;
    };
    const Case cases[] = {
        {false, true, true, u"Init failed - Can't create Platform"},
        {true, false, true, u"Init failed - Can't create Window"},
        {true, true, false, u"Init failed - Can't create Render"},
    };
    for (const Case& c : cases)
    {
        // The recorder is shared between the cases, so the letters of the previous one have to go.
        s_recorder.calls.clear();
        // Each case needs an engine that was not initialised before, so the one from the fixture
        // is left alone.
        TestEngine failing;
        failing.SetState(ENG_CALLBACK_INIT, &RecordInit);
        auto platform = failing.UseFakePlatform();
        platform->windowsWork = c.window;
        failing.withRender = c.render;
        if (!c.platform)
            failing.DropPlatform();
        DrainLog(failing);
        failing.Init();
        std::vector<LogLine> lines = DrainLog(failing);
        int errors = 0;
        for (const LogLine& line : lines)
            if (line.level == kLogError && line.text.find(c.message) != std::u16string::npos)
                ++errors;
        EXPECT_EQ(errors, 1) << std::string(c.message, c.message + 10);
        EXPECT_EQ(s_recorder.calls, "");
        // Once a platform was there the start counts as done, even when it failed.
        failing.Init();
        // Without a platform the second Init tries again and logs the failure once more; with one
        // it returns silently.
        EXPECT_EQ(CountContaining(DrainLog(failing), u"Init failed"), c.platform ? 0 : 1);
    }
}

TEST_F(EngineLifecycleTest, LoopRunsUpdateThenRenderUntilQuitThenShutsDown)
{
    engine->UseFakePlatform();
    engine->Init();
    int updates = 0;
    s_recorder.onUpdate = [&] {
        // The request comes in the third update, yet that frame is still rendered and ended. This
        // gives I, three times UR, then S.
        if (++updates == 3)
            engine->RequestShutdown();
    };
    engine->Run();
    EXPECT_EQ(s_recorder.calls, "IURURURS");
    EXPECT_EQ(engine->framesEnded, 3);
    // Run shuts the engine down itself before it returns, so the window and the platform are
    // already released.
    EXPECT_FALSE(engine->GetWindow());
    EXPECT_FALSE(engine->GetPlatform());
}

TEST_F(EngineLifecycleTest, ShutdownIsLoggedAfterTheRequest)
{
    engine->UseFakePlatform();
    engine->Init();
    DrainLog(*engine);
    std::vector<LogLine> requested;
    s_recorder.onUpdate = [&] {
        engine->RequestShutdown();
        // The log was emptied just before Run, so this holds what was logged from there up to the
        // request, which must be one line.
        requested = DrainLog(*engine);
    };
    engine->Run();
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0].text, u"[System] Request shutdown");
    EXPECT_EQ(requested[0].level, kLogInfo);
    std::vector<LogLine> lines = DrainLog(*engine);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, u"[System] Shutdown");
}

TEST_F(EngineLifecycleTest, ClosingTheWindowEndsTheLoop)
{
    engine->UseFakePlatform();
    engine->Init();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    s_recorder.onUpdate = [&] {
        // The string is "IU" during the first update alone, so the event is pushed once. The loop
        // sees it in the following step and still finishes that frame, hence two UR pairs.
        if (s_recorder.calls == "IU")
            SDL_PushEvent(&quit);
    };
    engine->Run();
    EXPECT_EQ(s_recorder.calls, "IURURS");
}

TEST_F(EngineLifecycleTest, WithoutRenderSystemUpdatesRunAndFramesAreSkipped)
{
    engine->UseFakePlatform();
    engine->withRender = false;
    engine->Init();
    s_recorder.onUpdate = [&] {
        if (s_recorder.calls.size() == 3)
            engine->RequestShutdown();
    };
    engine->Run();
    EXPECT_EQ(s_recorder.calls, "UUUS");
    EXPECT_EQ(engine->GetFpsCounter().renderedFrames, 0u);
}

TEST_F(EngineLifecycleTest, MinimisedWindowRendersNothing)
{
    auto platform = engine->UseFakePlatform();
    engine->Init();
    // Set straight on the fake window, so no window event is needed for the engine to notice.
    platform->window->flags |= kWindowMinimized;
    engine->Update();
    engine->Render();
    EXPECT_EQ(s_recorder.calls, "IU");
    EXPECT_EQ(engine->GetFpsCounter().renderedFrames, 0u);
    // The update still counts as a step; being minimised holds back the rendering alone.
    EXPECT_EQ(engine->GetFpsCounter().updateSteps, 1u);

    // The second reason to skip a frame: the window is back, but the frame cannot begin, so the
    // render callback must not be called.
    engine->renderBegins = false;
    platform->window->flags &= ~kWindowMinimized;
    engine->Render();
    EXPECT_EQ(s_recorder.calls, "IU");
}

TEST_F(EngineLifecycleTest, UnreadEventsAreDroppedAtTheEndOfTheStep)
{
    engine->UseFakePlatform();
    engine->Init();
    EngineEvent mine;
    // The first word is the type, and 99 marks the test's own events among those of the engine.
    mine.words[0] = 99;
    int seen = 0;
    s_recorder.onUpdate = [&] {
        EngineEvent e;
        while (engine->PollEvent(&e))
            seen += e.Type() == 99;
        if (s_recorder.calls == "IU")
            engine->PostEvent(&mine); // posted after reading: gone by the next step
    };
    s_recorder.onRender = [&] {
        // True in the second Render alone. The first event is dropped when step one ends, so step
        // two sees 0; this one waits in the queue and step three sees 1.
        if (s_recorder.calls == "IURUR")
            engine->PostEvent(&mine); // posted between steps: read in the next one
    };
    engine->Update();
    engine->Render();
    engine->Update();
    EXPECT_EQ(seen, 0);
    engine->Render();
    engine->Update();
    EXPECT_EQ(seen, 1);
    // Null is allowed in both calls: polling into nothing reports no event, and posting nothing
    // must simply return.
    EXPECT_FALSE(engine->PollEvent(nullptr));
    engine->PostEvent(nullptr);
}

TEST_F(EngineLifecycleTest, TimesMoveInWholeMilliseconds)
{
    engine->UseFakePlatform();
    // The fake clock counts in nanoseconds.
    engine->timer->now = 1500000; // 1.5 ms
    engine->Init();
    EXPECT_FLOAT_EQ(engine->GetTotalTime(), 0.001f);
    engine->timer->now = 18700000; // 18.7 ms
    engine->Update();
    EXPECT_FLOAT_EQ(engine->GetTotalTime(), 0.018f);
    // The difference of the two cut times, 18 - 1 = 17 ms, and not the 17.2 ms that passed on the
    // clock.
    EXPECT_FLOAT_EQ(engine->GetFrameTime(), 0.017f);
}

TEST_F(EngineLifecycleTest, AFixedFrameTimeMovesBothTimesByItsStepWhateverTheClockSays)
{
    engine->UseFakePlatform();
    engine->timer->now = 1500000;
    engine->Init();
    engine->SetFixedFrameTime(0.05f);
    for (int frame = 1; frame <= 3; ++frame)
    {
        engine->timer->AdvanceMs(frame * 7); // a clock that runs unevenly
        engine->Update();
        EXPECT_FLOAT_EQ(engine->GetFrameTime(), 0.05f);
        // The steps add to the time reached at Init, giving 0.051, 0.101 and 0.151, although the
        // clock moved by 7, 14 and 21 ms.
        EXPECT_FLOAT_EQ(engine->GetTotalTime(), 0.001f + 0.05f * static_cast<float>(frame));
    }
    // 0 gives the frames back to the clock.
    engine->SetFixedFrameTime(0.0f);
    engine->timer->now = 300000000;
    engine->Update();
    // The total follows the clock's 300 ms again and does not continue from the 0.151 reached with
    // fixed steps.
    EXPECT_FLOAT_EQ(engine->GetTotalTime(), 0.3f);
}

TEST_F(EngineLifecycleTest, FramesPerSecondIsPublishedAfterAFullSecond)
{
    engine->UseFakePlatform();
    engine->Init();
    std::vector<int> fps;
    for (int step = 0; step < 5; ++step)
    {
        engine->timer->AdvanceMs(300);
        engine->Update();
        // Read before Render. The fourth update reaches 1.2 s with three frames rendered so far,
        // so 3 is published, and the fourth frame belongs to the next second.
        fps.push_back(int(engine->GetFpsCounter().framesPerSecond));
        // The rate is not published through the application flag, which stays 0 here.
        EXPECT_EQ(engine->GetState(ENG_APP_FLAG), 0);
        engine->Render();
    }
    EXPECT_EQ(fps, (std::vector<int>{0, 0, 0, 3, 3}));
    // 0.2 s are carried over from the fourth step, and the fifth adds 0.3 s.
    EXPECT_NEAR(engine->GetFpsCounter().secondsThisSecond, 0.5f, 1e-5f);
    EXPECT_EQ(engine->GetFpsCounter().renderedFrames, 5u);
}

TEST(FpsCounter, CarriesTheRemainder)
{
    FpsCounter counter;
    for (int i = 0; i < 4; ++i)
    {
        // Here the frame is counted before the time is added, so the fourth frame still falls into
        // the first second and the rate is 4, not 3 as in the engine's loop above.
        counter.CountFrame();
        counter.Update(0.3f);
    }
    EXPECT_EQ(counter.framesPerSecond, 4u);
    EXPECT_EQ(counter.framesThisSecond, 0u);
    EXPECT_NEAR(counter.secondsThisSecond, 0.2f, 1e-5f);
    EXPECT_EQ(counter.updateSteps, 4u);
    EXPECT_EQ(counter.renderedFrames, 4u);
}

TEST_F(EngineLifecycleTest, RenderMatrixWithoutRenderSystemWarns)
{
    // A separate engine that is not initialised, so the call meets a missing render system.
    TestEngine bare;
    bare.withRender = false;
    DrainLog(bare);
    bare.UpdateRenderMatrix();
    std::vector<LogLine> lines = DrainLog(bare);
    ASSERT_EQ(CountContaining(lines, u"update_render_matrix - Render is null"), 1);
    EXPECT_EQ(lines[0].level, kLogWarning);
    // rfind with position 0 can match at the start alone, which makes this a test for the prefix.
    EXPECT_EQ(lines[0].text.rfind(u"[Graphics] ", 0), 0u);
}

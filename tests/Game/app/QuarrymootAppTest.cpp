// The application's per-frame update hands a clamped frame time to the registered objects.
#include "Source/Game/app/QuarrymootApp.h"
#include "core/AutoUpdate.h"

#include <gtest/gtest.h>

namespace
{
// The test never hands this object to the application. Deriving from AutoUpdate is enough for its
// OnFrame to be called from the application's update.
struct Recorder : AutoUpdate
{
    // No case expects -1, so a first frame that was not delivered is noticed. Later cases are
    // covered too, since each expects a value different from the one before.
    float last = -1.0f;
    void OnFrame(float dt) override { last = dt; }
};
} // namespace

TEST(QuarrymootApp, FrameTimeIsClamped)
{
    Recorder r;
    QuarrymootApp app;
    // The limit is 0.06 s normally and 0.1 s for a client: 0.5 is cut to one or the other, while
    // 0.016 and 0.08 lie below the limit in force and pass unchanged.
    struct Case
    {
        float dt;
        bool client;
        float expected;
    } cases[] = {{0.016f, false, 0.016f}, {0.5f, false, 0.06f}, {0.5f, true, 0.1f}, {0.08f, true, 0.08f}};
    for (const Case& c : cases)
    {
        app.Update(c.dt, c.client);
        EXPECT_FLOAT_EQ(r.last, c.expected) << c.dt << " client " << c.client;
    }
}

// ---- The application object over a running game ----

#include "Source/Game/app/Game.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Listener.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/tools/AniEditor.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "framework/engInput.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <filesystem>

namespace
{
// An application initialised over the console engine in a folder of its own, shut down at the
// end.
class AppTest : public ::testing::Test
{
protected:
    // The engine goes in first because the later steps and the application work over it. The old
    // folder is remembered before the change, and the user folder points into the temporary one,
    // so files written there stay inside the test's own folder.
    void SetUp() override
    {
        engSetEngine(&engine);
        gametest::ReleaseGameSingletons();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
    }
    // Takes things down in the reverse order: the application while its engine and folder are
    // still in place, then the singletons, and the engine last. A test that has already shut down
    // and reset m_app skips the first part.
    void TearDown() override
    {
        if (m_app)
        {
            m_app->Shutdown();
            m_app.reset();
        }
        gametest::ReleaseGameSingletons();
        // The pending lobby is static and would otherwise be carried into the next test.
        HLK_Listener::SetPendingLobby(0);
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // The new application is built before the assignment destroys the old one, so a test that
    // starts more than once resets m_app first.
    QuarrymootApp& Start()
    {
        m_app = std::make_unique<QuarrymootApp>();
        m_app->Init();
        return *m_app;
    }
    // The running game after loading, in free play.
    Game* Playing()
    {
        Game* game = m_app->GetGame();
        // Init leaves the game loading. The flag is cleared by hand, so the tests reach free play
        // without running the real loading, and the world they need is made here.
        game->SetLoading(false);
        game->SetScreenState(Game::kScreenPlay);
        game->GetWorld()->Create(100, 100);
        return game;
    }

    // Members are destroyed in reverse order, so the engine, declared first, outlives the
    // application and the folder.
    gametest::ConsoleEngine engine;
    testsupport::TempDir dir;
    std::unique_ptr<QuarrymootApp> m_app;
    std::filesystem::path m_previous;
};
} // namespace

TEST_F(AppTest, InitStartsTheServicesAndTheGame)
{
    QuarrymootApp& app = Start();
    EXPECT_EQ(app.GetMode(), QuarrymootApp::kGame);
    ASSERT_NE(app.GetGame(), nullptr);
    EXPECT_EQ(app.GetGame(), Game::InstanceIfExists());
    EXPECT_TRUE(app.GetGame()->IsLoading());
    EXPECT_EQ(engLog::Instance()->GetLevelMask(), 26);
    EXPECT_TRUE(Store::IsStarted());
    EXPECT_NE(engine.console.find("Start.\n"), std::string::npos);
    EXPECT_EQ(QuarrymootApp::Instance(), &app);
}

TEST_F(AppTest, TheEditorOptionRunsTheWorldEditorInsteadOfTheGame)
{
    m_app = std::make_unique<QuarrymootApp>();
    // The option has to arrive before Init, which builds either the game or an editor according to
    // the mode. That is why this test does not use Start().
    m_app->OnUnknownOption(u"-editor", u"");
    m_app->Init();
    QuarrymootApp& app = *m_app;
    EXPECT_EQ(app.GetMode(), QuarrymootApp::kWorldEditor);
    EXPECT_EQ(app.GetGame(), nullptr);
    EXPECT_EQ(Game::InstanceIfExists(), nullptr) << "the game is never made in this mode";
    WorldEditor* editor = app.GetWorldEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->world);
    EXPECT_EQ(CurrentWorld, editor->world.Get());
    EXPECT_EQ(editor->world->GetWidth(), 30);
    // Frames and input reach the editor.
    editor->screen = WorldEditor::kRoomsScreen;
    app.OnKey(static_cast<int32_t>(WorldEditor::kKeyD), true);
    EXPECT_TRUE(editor->panRight);
    const vec2f before = editor->world->GetCameraOffset();
    // The pointer away from the editor's menu bar, which would take it.
    engInput::Instance()->cursor[0] = engInput::Instance()->cursor[1] = 300;
    app.Update(0.05f, false);
    // The pan runs at 800 units a second: 0.05 s gives 40. Moving the view to the right lowers the
    // camera offset, hence the minus sign.
    EXPECT_FLOAT_EQ(editor->world->GetCameraOffset().x, before.x - 40.0f);
    app.OnTouch(Tarnex::kPointerRightDown, 300, 300);
    EXPECT_TRUE(editor->rightDown);
    // The editor's frame lets the wheel zoom (0.9 a step) and the middle button reset it.
    EXPECT_TRUE(editor->wheelZoomAllowed);
    app.OnTouch(Tarnex::kPointerWheel, 300, -3);
    // Three steps outward from zoom 1: 0.9 x 0.9 x 0.9 = 0.729.
    EXPECT_NEAR(app.GetZoomTarget(), 0.729f, 1e-4f);
    app.OnTouch(Tarnex::kPointerMiddleDown, 300, 300);
    EXPECT_FLOAT_EQ(app.GetZoomTarget(), 1.0f);
    app.Draw();
    // The cursor lives in the shared input instance, so it is put back for the tests that follow.
    engInput::Instance()->cursor[0] = engInput::Instance()->cursor[1] = 0;
}

// Mode 2: the frame-animation editor gets the frames, the keys and the pointer; the application
// never zooms the view by the wheel for it, and typed characters do not reach it.
TEST_F(AppTest, TheAniEditorOptionRunsTheFrameAnimationEditor)
{
    // Two frames at a rate of 10 give 0.1 s a frame, and the playing check below relies on that.
    dir.Write("data/animations.xml", R"(<root><ani name="a" frames="2" framerate="10"><layers>
        <layer name="l"><moves><move pos="1,2"/><move pos="3,4"/></moves></layer></layers></ani></root>)");
    m_app = std::make_unique<QuarrymootApp>();
    m_app->OnUnknownOption(u"-anieditor", u"");
    m_app->Init();
    QuarrymootApp& app = *m_app;
    EXPECT_EQ(app.GetMode(), QuarrymootApp::kAniEditor);
    EXPECT_EQ(Game::InstanceIfExists(), nullptr);
    AniEditor* editor = app.GetAniEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetPlayers().size(), 1u);
    app.OnKey(AniEditor::kKeyEnd, true);
    EXPECT_EQ(editor->GetCurrentPlayer()->GetOrderPosition(), 1);
    app.OnKey(AniEditor::kKeySpace, true);
    app.OnKey(AniEditor::kKeySpace, false);
    EXPECT_TRUE(editor->IsPlaying());
    // Two updates of 0.05 add up to the 0.1 s of one frame. A single update of 0.1 would be cut to
    // 0.06 and fall short. Playback starts on the last frame, position 1, so the step leads back
    // to 0.
    app.Update(0.05f, false);
    app.Update(0.05f, false);
    EXPECT_EQ(editor->GetCurrentPlayer()->GetOrderPosition(), 0) << "the play step wraps round";
    engInput::Instance()->cursor[0] = engInput::Instance()->cursor[1] = 10;
    app.OnTouch(Tarnex::kPointerWheel, 10, 2);
    // A target of 0 means that no zoom has been asked of the application. The editor changes the
    // live zoom entry itself, by two steps inward: 1 / 0.9 / 0.9 = 1.2345679.
    EXPECT_FLOAT_EQ(app.GetZoomTarget(), 0.0f);
    EXPECT_NEAR(Scale::Instance()->GetZoomEntry(Scale::kLiveZoomIndex), 1.2345679f, 1e-5f);
    app.OnTextInput('a');
    app.Draw();
    EXPECT_EQ(Scale::Instance()->GetIndex(), Scale::kLiveZoomIndex);
    engInput::Instance()->cursor[0] = engInput::Instance()->cursor[1] = 0;
}

TEST_F(AppTest, ALobbyNamedOnTheCommandLineIsLeftForTheGameToJoin)
{
    // The option counts when it directly follows the program name, in upper or lower case. Without
    // a number, or behind another option, the pending lobby stays 0.
    struct Case
    {
        const char16_t* line;
        uint64_t lobby;
    } cases[] = {{u"/usr/games/quarrymoot +connect_lobby 109775241234567", 109775241234567ull},
                 {u"quarrymoot +Connect_Lobby 42 -debug", 42},
                 {u"quarrymoot +connect_lobby", 0},
                 {u"quarrymoot -debug +connect_lobby 42", 0}};
    for (const Case& c : cases)
    {
        HLK_Listener::DestroyInstance();
        // The pending lobby outlives the application, so the number from the case before would
        // hide a case that should give 0.
        HLK_Listener::SetPendingLobby(0);
        // Set before Start() because the line is read while the application starts.
        engine.SetCommandLine(c.line);
        Start();
        EXPECT_EQ(HLK_Listener::GetPendingLobby(), c.lobby) << WideToUtf8String(c.line);
        EXPECT_EQ(HLK_Listener::Instance(), nullptr) << "the listener comes once a game has loaded";
        m_app->Shutdown();
        m_app.reset();
    }
}

TEST_F(AppTest, TheWheelSetsAZoomTargetWithinItsLimits)
{
    // Each step is a factor of 0.9 outward or 1 / 0.9 inward. Three and eight steps stay within
    // the limits; 0.9^20 = 0.12 is raised to 0.3, and nine steps inward would give 2.58 and are
    // held at 1.8.
    struct Case
    {
        int32_t steps;
        float target;
    } cases[] = {{-3, 0.729f}, {-8, 0.43046721f}, {-20, 0.3f}, {3, 1.3717421f}, {9, 1.8f}};
    Start();
    Playing();
    for (const Case& c : cases)
    {
        // The steps multiply onto the zoom already reached, so each case needs a new Scale and a
        // new application to start from 1.
        Scale::ReleaseInstance();
        m_app.reset();
        gametest::ReleaseGameSingletons();
        Start();
        Playing();
        m_app->OnTouch(Tarnex::kPointerWheel, 0, c.steps);
        EXPECT_NEAR(m_app->GetZoomTarget(), c.target, 1e-5f) << c.steps;
        EXPECT_EQ(m_app->GetZoomDirection(), c.steps < 0 ? -1 : 1) << c.steps;
    }
}

TEST_F(AppTest, TheWheelDoesNotZoomBehindAMenuAndABiomeLevelStopsAtItsLimit)
{
    Start();
    Game* game = Playing();
    game->SetScreenState(Game::kScreenStartDialog);
    m_app->OnTouch(Tarnex::kPointerWheel, 0, -3);
    EXPECT_EQ(m_app->GetZoomTarget(), 0.0f);
    game->SetScreenState(Game::kScreenPlay);
    dir.Write("levels/biome.xml", "<level name=\"b\" horizont=\"10\"><params><isBiome value=\"1\"/></params></level>");
    // The pointer is not kept: constructing the level is enough for the game to answer that it is
    // a biome.
    new LevelConfig(String("levels/biome.xml"));
    ASSERT_TRUE(game->IsBiome());
    // The same 20 steps that stop at 0.3 in an ordinary level stop at 0.41 here.
    m_app->OnTouch(Tarnex::kPointerWheel, 0, -20);
    EXPECT_FLOAT_EQ(m_app->GetZoomTarget(), 0.41f);
    // The middle button asks for zoom 1.
    m_app->OnTouch(Tarnex::kPointerMiddleDown, 0, 0);
    EXPECT_FLOAT_EQ(m_app->GetZoomTarget(), 1.0f);
}

TEST_F(AppTest, TheZoomMovesTowardItsTargetByBoundedSteps)
{
    Start();
    Playing();
    Scale* scale = Scale::Instance();
    // Switched on so that the check after the first zoom step can show that zooming clears it.
    scale->SetForceDetail(true);
    m_app->OnTouch(Tarnex::kPointerWheel, 0, -7); // 0.9^7 = 0.4782969
    m_app->Update(1.0f / 60.0f, false);
    // (0.478 - 1) x 5 / 60 = -0.0435.
    EXPECT_NEAR(scale->GetCurrentZoom(), 1.0f - (1.0f - 0.4782969f) * 5.0f / 60.0f, 1e-5f);
    EXPECT_EQ(scale->GetIndex(), 5);
    EXPECT_FALSE(scale->IsForceDetail());
    // A target back at 0 marks the end of the movement. The cap of 200 frames turns a zoom that
    // does not arrive into a failed check instead of an endless loop.
    for (int i = 0; i < 200 && m_app->GetZoomTarget() != 0.0f; ++i)
    {
        const float before = scale->GetCurrentZoom();
        m_app->Update(1.0f / 60.0f, false);
        // The frame that arrives is left out, because it covers just the distance that remains,
        // which may be less than the smallest step.
        if (m_app->GetZoomTarget() != 0.0f)
        {
            // A step is the remaining distance x 5 x dt, which alone would shrink without end.
            // Below a distance of 0.036 it would be under 0.003, and from there the minimum step
            // takes over. The 1e-6 allows for rounding.
            EXPECT_GE(before - scale->GetCurrentZoom(), 0.003f - 1e-6f);
        }
    }
    EXPECT_EQ(m_app->GetZoomTarget(), 0.0f);
    EXPECT_NEAR(scale->GetCurrentZoom(), 0.4782969f, 1e-5f);
}

TEST_F(AppTest, TheZoomKeepsTheWorldPointUnderThePointer)
{
    Start();
    Game* game = Playing();
    World* world = game->GetWorld();
    world->SetScreenSize(800, 600);
    world->SetCameraOffset(-1000.0f, -1000.0f);
    engInput::Instance()->cursor[0] = 400;
    engInput::Instance()->cursor[1] = 300;
    const vec2f before = world->ScreenToWorld(400.0f, 300.0f);
    m_app->OnTouch(Tarnex::kPointerWheel, 400, 2);
    // One frame takes the zoom from 1 to about 1.0195. With the camera left where it was, the
    // point under the pointer would move by about 7.7 units in x, far more than the 0.01 allowed.
    m_app->Update(1.0f / 60.0f, false);
    const vec2f after = world->ScreenToWorld(400.0f, 300.0f);
    EXPECT_NEAR(after.x, before.x, 0.01f);
    EXPECT_NEAR(after.y, before.y, 0.01f);
    engInput::Instance()->cursor[0] = engInput::Instance()->cursor[1] = 0;
}

TEST_F(AppTest, TheGameGetsTheClampedTimeAndTheClientTheRealOne)
{
    Start();
    Playing();
    HLK_Client* client = HLK_Client::CreateInstance();
    // The clock adds up the time the world receives: 0.06 from the first frame and 0.1 from the
    // client frame make 0.16. The client object is told the full 0.25.
    WorldClock = 0.0f;
    m_app->Update(0.25f, false);
    EXPECT_FLOAT_EQ(WorldClock, 0.06f);
    EXPECT_FLOAT_EQ(client->GetLastUpdateTime(), 0.25f);
    m_app->Update(0.25f, true);
    EXPECT_FLOAT_EQ(WorldClock, 0.16f);
}

TEST_F(AppTest, WhilePausedByFocusLossOnlyTheServicesRun)
{
    Start();
    // The settings file's switch; a first start leaves it off.
    GameSettings::SetPauseOnFocusLost(true);
    Game* game = Playing();
    HLK_Client* client = HLK_Client::CreateInstance();
    // The argument true means that the focus was lost, and false that it came back.
    m_app->OnFocusChanged(true);
    ASSERT_TRUE(m_app->IsPausedByFocusLoss());
    int answers = 0;
    // The answer is delivered by the application's update, so one answer after the paused frame
    // shows that the store still ran, while the world clock stays at 0.
    Store::QuerySubscribedItems([&](const std::vector<Store::WorkshopItem>&) { ++answers; });
    WorldClock = 0.0f;
    m_app->Update(0.05f, false);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(client->GetUpdates(), 1);
    EXPECT_FLOAT_EQ(WorldClock, 0.0f);
    // Key and wheel are dropped during the focus pause. The same key pauses the game further down,
    // once the focus is back.
    m_app->OnKey('P', true);
    m_app->OnTouch(Tarnex::kPointerWheel, 0, -3);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(m_app->GetZoomTarget(), 0.0f);
    m_app->OnFocusChanged(false);
    EXPECT_FALSE(m_app->IsPausedByFocusLoss());
    m_app->OnKey('P', true);
    EXPECT_TRUE(game->IsPaused());
    // A networked game is never paused by the focus; nor is one whose setting says so.
    game->SetNetworkMode(2);
    m_app->OnFocusChanged(true);
    EXPECT_FALSE(m_app->IsPausedByFocusLoss());
    game->SetNetworkMode(0);
    GameSettings::SetPauseOnFocusLost(false);
    m_app->OnFocusChanged(true);
    EXPECT_FALSE(m_app->IsPausedByFocusLoss());
    GameSettings::SetPauseOnFocusLost(true);
}

TEST_F(AppTest, TheTypedCodeTogglesDebugMode)
{
    Start();
    // Feeds the text one character at a time, as typing does. Progress in the code is kept between
    // calls, so "mox" and then "le" complete it.
    auto type = [&](const std::string& text) {
        for (char c : text)
            m_app->OnTextInput(c);
    };
    type("mox");
    EXPECT_FALSE(m_app->IsDebugMode());
    type("le");
    EXPECT_TRUE(m_app->IsDebugMode());
    // A character outside the code in between starts it over.
    type("moxale");
    // The "a" breaks the code after "mox", and the "le" behind it does not complete it, so debug
    // mode stays as it was.
    EXPECT_TRUE(m_app->IsDebugMode());
    // The leading characters do no harm: the code counts from its own first letter, and completing
    // it a second time switches the mode off.
    type("xxmoxle");
    EXPECT_FALSE(m_app->IsDebugMode());
}

TEST_F(AppTest, F9SwitchesBetweenTheCursors)
{
    Start();
    m_app->OnKey(QuarrymootApp::kKeyF9, true);
    EXPECT_FALSE(m_app->IsHardwareCursor());
    // The release changes nothing, so one full key stroke switches once. The two messages below,
    // and not three, confirm it.
    m_app->OnKey(QuarrymootApp::kKeyF9, false);
    EXPECT_FALSE(m_app->IsHardwareCursor());
    m_app->OnKey(QuarrymootApp::kKeyF9, true);
    EXPECT_TRUE(m_app->IsHardwareCursor());
    const std::vector<Messager::MessageLine>& lines = Messager::GetLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, String("Switch to software cursor."));
    EXPECT_EQ(lines[1].text, String("Switch to hardware cursor."));
}

TEST_F(AppTest, SuspendAndShutdownSaveAndWriteTheSettings)
{
    Start();
    Game* game = Playing();
    // Starting may already have written the settings, so the checks count from here: one write for
    // the suspend and a second for the shutdown.
    const int writes = GameSettings::GetWriteCount();
    m_app->OnSuspend();
    EXPECT_EQ(game->GetSaveCount(), 1);
    EXPECT_EQ(GameSettings::GetWriteCount(), writes + 1);
    m_app->OnResize();
    EXPECT_EQ(DialogManager::Instance()->GetRealignCount(), 1);
    m_app->Shutdown();
    EXPECT_EQ(GameSettings::GetWriteCount(), writes + 2);
    EXPECT_EQ(Game::InstanceIfExists(), nullptr);
    EXPECT_EQ(m_app->GetGame(), nullptr);
    EXPECT_FALSE(Store::IsStarted());
    // Dropped by hand so that TearDown finds no application and does not shut it down a second
    // time.
    m_app.reset();
}

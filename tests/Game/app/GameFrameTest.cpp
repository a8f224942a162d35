// The running game's frame: the loading sequence step by step with its log, the start menu that
// leads into play, the game speed and clocks, the pause, the auto-save countdown and the tail.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/menus/LoadingDialog.h"
#include "Source/Game/menus/StartDialog.h"
#include "Source/Game/net/HLK_Listener.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/Config.h"
#include "core/UpdateTrace.h"
#include "framework/engGameApp.h"
#include "framework/engLog.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/Game/app/WorldFileFixture.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>

using gametest::GameTest;

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

// Collects the info lines of the application log.
struct LogLines : engLog::Listener
{
    void OnLogMessage(const std::u16string& text, int32_t level) override
    {
        if (level == engLogInfo)
            lines.emplace_back(text.begin(), text.end());
    }
    std::vector<std::string> lines;
};

// A game run in a folder of its own, with the user folder inside it and the log listened to.
class FrameTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
        // The level descriptions a new game reads.
        for (const char* level : {"levels/default.xml", "levels/1.xml"})
            dir.Write(level, R"(<level name="One" horizont="40"><params><sizeTemplate value="normal"/></params>
                <blocks/></level>)");

        m_app = std::make_unique<engGameApp>(u"Quarrymoot", u"test", 0);
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
        engLog::Instance()->AddListener(&log);
        Store::Init();
    }
    void TearDown() override
    {
        engLog::Instance()->RemoveListener(&log);
        m_app.reset();
        GameTest::TearDown();
        std::filesystem::current_path(m_previous);
    }
    // Frames until the loading sequence ends (or a limit).
    int LoadGame(Game* game)
    {
        int frames = 0;
        while (game->IsLoading() && frames < 100)
        {
            Store::RunCallbacks();
            game->Update(kFrame);
            ++frames;
        }
        return frames;
    }
    // The player's answer to the start menu: its "ok" (the world behind it goes on), taken by the
    // game in the frame.
    void AnswerStartMenu(Game* game)
    {
        ASSERT_NE(game->GetStartDialog(), nullptr);
        game->GetStartDialog()->SetResult(HashString("ok"));
        game->Update(kFrame);
    }
    // The log lines from the first loading text on.
    std::vector<std::string> LoadingLines() const
    {
        auto first = std::find(log.lines.begin(), log.lines.end(), "Loading resources...");
        // The loading texts, without the level generator's line about the world it made.
        std::vector<std::string> lines;
        std::copy_if(first, log.lines.end(), std::back_inserter(lines),
                     [](const std::string& line) { return line.rfind("LevelGenerator:", 0) != 0; });
        return lines;
    }

    testsupport::TempDir dir;
    LogLines log;
    std::unique_ptr<engGameApp> m_app;
    std::filesystem::path m_previous;
};

const std::vector<std::string> kDataSteps = {"Loading resources...", "Loading recipes...", "Loading items...",
                                             "Loading blocks...",    "Loading images...",  "Loading extra...",
                                             "Loading helpers...",   "Initializing UI...", "Load profile.."};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST_F(FrameTest, ANewGameLoadsStepByStepIntoTheStartMenuAndPlay)
{
    Game* game = Game::Instance();
    const int frames = LoadGame(game);
    EXPECT_FALSE(game->IsLoading());
    EXPECT_EQ(LoadingLines(),
              Concat(kDataSteps, {"Generate new map..", "Post loading..", "Create instance of HLK_Listener"}));
    // Logo (2 frames), downloads (-3, then -1 once the store answered), steps 0 to 10, then 12
    // and 13 (11 is skipped).
    EXPECT_EQ(frames, 2 + 2 + 11 + 2);
    EXPECT_EQ(game->GetWorldStartedCount(), 1);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenStartDialog);
    EXPECT_EQ(game->GetLoadingDialog(), nullptr);
    ASSERT_NE(game->GetWorld(), nullptr);
    // The generator's world: this folder's data has no size templates, so the default size.
    EXPECT_EQ(game->GetWorld()->GetWidth(), LevelGenerator::kDefaultSide);
    EXPECT_NE(HLK_Listener::Instance(), nullptr);
    // The start menu waits for the player.
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenStartDialog);
    ASSERT_NE(game->GetStartDialog(), nullptr);
    EXPECT_TRUE(game->GetStartDialog()->IsShown());
    // Its "ok" continues the new world behind it.
    AnswerStartMenu(game);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetStartDialog(), nullptr);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_TRUE(game->GetHud()->IsShown());
}

TEST_F(FrameTest, TheStartMenuPausesTheWorldAndLetsGoOfCreaturesDwarvesAndJobs)
{
    Game* game = Game::Instance();
    LoadGame(game);
    ASSERT_EQ(game->GetScreenState(), Game::kScreenStartDialog);
    // A controlled dwarf and a dig order in the world, then the start menu again (as after the
    // quit question).
    Worker dwarf;
    dwarf.SetControlled(true);
    AIManager::Instance()->AddWorker(&dwarf);
    World* world = game->GetWorld();
    const CellPos dug{5, 5};
    ASSERT_NE(AIManager::Instance()->AddExtinguishTask(dug), nullptr);
    game->SetPaused(false);
    const int drops = MonstersManager::Instance()->GetFlagDropCount();
    game->ShowStartMenu();
    EXPECT_TRUE(game->IsPaused());
    EXPECT_FALSE(dwarf.IsControlled());
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
    EXPECT_FALSE(world->TestCellFlags(dug.x, dug.y, CellFlags::kOrdered)) << "the cell loses its job mark";
    EXPECT_EQ(MonstersManager::Instance()->GetFlagDropCount(), drops + 1);
    EXPECT_EQ(MonstersManager::Instance()->GetDroppedFlag(), 0x8000u);
    // Its "ok" leads into play, running.
    AnswerStartMenu(game);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FALSE(game->IsPaused());
    AIManager::Instance()->RemoveWorker(&dwarf);
}

TEST_F(FrameTest, ALobbyJoinAskedAtTheStartMenuIsMadeInFreePlay)
{
    Game* game = Game::Instance();
    LoadGame(game);
    ASSERT_EQ(game->GetScreenState(), Game::kScreenStartDialog);
    // An expedition lobby the listener handed on.
    PendingJoinLobbyId = 4711;
    // The slot choice comes first, over the start menu. The join waits for free play.
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenSlots);
    Dialog* slots = game->GetDialog(Game::kSlotSlots);
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(slots->GetLayoutName(), String("choose_game"));
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenSlots) << "the window stays for the player";
    EXPECT_EQ(PendingJoinLobbyId, 4711u) << "the join is kept until free play";
    EXPECT_EQ(Lobby::Instance(), nullptr);
    // A slot's game loaded from the window leads into play, where the join is made.
    slots->SetResult(HashString("load"));
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetStartDialog(), nullptr);
    game->Update(kFrame);
    ASSERT_NE(Lobby::Instance(), nullptr);
    EXPECT_EQ(Lobby::Instance()->GetJoinedLobby(), 4711u);
    EXPECT_TRUE(Lobby::Instance()->IsSearching());
    // The search (run by the application's frame) tried the lobby, which no store holds, and
    // went on without it; the game's frame starts no second search meanwhile.
    Lobby* lobby = Lobby::Instance();
    lobby->Update(kFrame);
    EXPECT_EQ(PendingJoinLobbyId, 0u);
    game->Update(kFrame);
    EXPECT_EQ(Lobby::Instance(), lobby);
    Lobby::DestroyInstance();
}

TEST_F(FrameTest, ASavedSlotLoadsAndStartsTheWorldTwice)
{
    {
        GameSaveHeader header;
        header.gameKind = 2;
        testsupport::MemoryByteStream bytes;
        header.Write(bytes, {});
        dir.Write("user/saves/slot_numbers", "done\n");
        dir.Write("user/saves/slot1/info", std::string(bytes.Bytes().begin(), bytes.Bytes().end()));
        gametest::WorldFile world;
        world.width = 12;
        const std::vector<uint8_t> file = gametest::Build(world);
        dir.Write("user/saves/slot1/game1.sav", std::string(file.begin(), file.end()));
        LevelPrism::ReleaseInstance();
    }
    ASSERT_TRUE(GameSaves::HasSlot(0));
    Game* game = Game::Instance();
    LoadGame(game);
    EXPECT_EQ(LoadingLines(), Concat(kDataSteps, {"Loading gamesave..", "Post loading..", "Start game..",
                                                  "Create instance of HLK_Listener"}));
    EXPECT_EQ(game->GetWorldStartedCount(), 2);
    EXPECT_EQ(game->GetWorld()->GetWidth(), 12);
    EXPECT_EQ(QuestsManager::Instance()->GetRefreshCount(), 1);
    EXPECT_FALSE(game->HasFailedSlot());
    // The menu's "go" continues the last slot: its push animation ends, the slot loads again.
    auto* menu = dynamic_cast<StartDialog*>(game->GetStartDialog());
    ASSERT_NE(menu, nullptr);
    menu->OnMainAnimationEnd(HashString("centre_push"), HashString("main"));
    EXPECT_EQ(game->GetWorldStartedCount(), 3);
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(Profile::Instance()->GetCurrentSlot(), 0);
    EXPECT_EQ(game->GetWorld()->GetWidth(), 12);
}

TEST_F(FrameTest, ABrokenSlotIsKeptAndANewGameStartsInAFreeSlot)
{
    // Slot index 0 ("slot1") broken, slot index 1 ("slot2") taken.
    dir.Write("user/saves/slot_numbers", "done\n");
    dir.Write("user/saves/slot1/info", "header");
    dir.Write("user/saves/slot1/game1.sav", "not a world");
    dir.Write("user/saves/slot2/info", "header");
    testsupport::CoreLogCapture coreLog;
    Game* game = Game::Instance();
    LoadGame(game);
    EXPECT_EQ(LoadingLines(),
              Concat(kDataSteps, {"Loading gamesave..", "Error loading game save, file corrupt..", "Post loading.."}));
    // The menu opens over a new game in a free slot.
    EXPECT_FALSE(game->HasFailedSlot());
    EXPECT_EQ(game->GetWorldStartedCount(), 1);
    AnswerStartMenu(game);
    // Slot 1 is taken too: the new game goes into slot 2; the broken slot's files stay.
    EXPECT_EQ(Profile::Instance()->GetCurrentSlot(), 2);
    EXPECT_FALSE(game->HasFailedSlot());
    EXPECT_EQ(game->GetWorldStartedCount(), 1);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(dir.Read("user/saves/slot1/game1.sav"), "not a world");
    // The player is told which slot was kept, and why.
    ASSERT_FALSE(Messager::GetLines().empty());
    EXPECT_EQ(Messager::GetLines().back().text, "Save slot 1 could not be loaded (its save and its backup are damaged) "
                                                "and is kept as it is. The new game is saved in slot 3.");
    // The log numbers the slots as the screen and their folders do.
    const std::string folder = GameSaves::GetSlotFolder(2);
    EXPECT_TRUE(folder.ends_with("/saves/slot3/")) << folder;
    const std::string told =
        "Save slot 1 could not be loaded and is kept; a new game starts in save slot 3 ('" + folder + "')";
    const auto line = std::find(coreLog.lines.begin(), coreLog.lines.end(), told);
    ASSERT_NE(line, coreLog.lines.end()) << told;
    EXPECT_EQ(coreLog.levels[static_cast<size_t>(line - coreLog.lines.begin())], CoreServices::kInfo);
}

TEST_F(FrameTest, TheLoadingBarFollowsTheStepsAfterTheDownloads)
{
    Game* game = Game::Instance();
    game->Update(kFrame); // logo made
    game->Update(kFrame); // logo finished
    game->Update(kFrame); // -3: loading window on its mods page
    LoadingDialog* loading = game->GetLoadingDialog();
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->IsModsPage());
    EXPECT_TRUE(game->IsDownloadPhase());
    EXPECT_EQ(game->GetLoadingStep(), -2);
    // Without the store's answer the sequence waits.
    game->Update(kFrame);
    EXPECT_EQ(game->GetLoadingStep(), -2);
    Store::RunCallbacks();
    EXPECT_EQ(game->GetLoadingStep(), -1);
    game->Update(kFrame); // nothing to download: complete
    EXPECT_FLOAT_EQ(loading->GetProgress(), 100.0f);
    game->Update(kFrame); // step 0: the loading page
    EXPECT_FALSE(loading->IsModsPage());
    EXPECT_FALSE(game->IsDownloadPhase());
    EXPECT_FLOAT_EQ(loading->GetProgress(), 100.0f / 12.0f);
    for (int step = 2; step <= 5; ++step)
    {
        game->Update(kFrame);
        EXPECT_FLOAT_EQ(loading->GetProgress(), static_cast<float>(step) * 100.0f / 12.0f) << step;
    }
}

TEST_F(FrameTest, AnAnswerOfTheStoreAfterTheGameIsGoneIsDropped)
{
    Game* game = Game::Instance();
    for (int i = 0; i < 3; ++i)
        game->Update(kFrame);
    ASSERT_EQ(game->GetLoadingStep(), -2);
    Game::ReleaseInstance();
    // ASan would see a write into the dead game.
    Store::RunCallbacks();
}

TEST_F(FrameTest, AZeroFrameTimeIsLoggedAndTheFrameGoesOn)
{
    struct Errors : engLog::Listener
    {
        void OnLogMessage(const std::u16string& text, int32_t level) override
        {
            if (level == engLogError)
                lines.emplace_back(text.begin(), text.end());
        }
        std::vector<std::string> lines;
    } errors;
    engLog::Instance()->AddListener(&errors);
    Game* game = PlayingGame();
    game->Update(0.0f);
    engLog::Instance()->RemoveListener(&errors);
    EXPECT_EQ(std::count(errors.lines.begin(), errors.lines.end(), "deltaTime is zero"), 1);
}

class PlayTest : public GameTest
{
protected:
    Game* Play()
    {
        Game* game = PlayingGame();
        game->GetWorld()->Create(50, 40);
        return game;
    }
};

TEST_F(PlayTest, GameSpeedTwoDoublesTheWorldClockButNotTheAutosaveCountdown)
{
    Game* game = Play();
    game->SetRequestedSpeed(2.0f);
    game->SetAutosaveCountdown(100.0f);
    WorldClock = 0.0f;
    AchievementClock = 0.0f;
    UpdateTrace::Start();
    game->Update(0.05f);
    const std::vector<UpdateTrace::Entry> trace = UpdateTrace::Stop();
    EXPECT_FLOAT_EQ(game->GetGameSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(WorldClock, 0.1f);
    EXPECT_FLOAT_EQ(AchievementClock, 0.1f);
    EXPECT_FLOAT_EQ(game->GetAutosaveCountdown(), 99.95f);
    EXPECT_FLOAT_EQ(game->GetPlayTime(), 0.05f);
    // The world's managers get the scaled time, the scripts, prizes, events, quests, the minimap
    // and the screen's leftovers the real one.
    for (const UpdateTrace::Entry& e : trace)
    {
        const bool realTime = e.name == "LuaGameScript" || e.name == "PrizeManager" || e.name == "EventsManager" ||
                              e.name == "QuestsManager" || e.name == "MiniMap" || e.name == "Messager" ||
                              e.name == "NotifyManager" || e.name == "Sounds" || e.name == "FastPanelDialog" ||
                              e.name == "SpineLayoutManager" || e.name == "GameChat" ||
                              e.name == "SpineScreenMessage" || e.name == "Helper" || e.name == "Mana";
        if (e.name == "EventsManager.FirstUpdate" || e.name == "GameplayMusic")
            continue;
        EXPECT_FLOAT_EQ(e.dt, realTime ? 0.05f : 0.1f) << e.name;
    }
}

TEST_F(PlayTest, ADialogPauseStopsTheWorldButNotTheAutosaveOrTheWeatherVisuals)
{
    Game* game = Play();
    game->SetPaused(true);
    game->SetAutosaveCountdown(100.0f);
    WorldClock = 5.0f;
    UpdateTrace::Start();
    game->Update(0.05f);
    const std::vector<UpdateTrace::Entry> trace = UpdateTrace::Stop();
    EXPECT_FLOAT_EQ(WorldClock, 5.0f);
    EXPECT_FLOAT_EQ(game->GetAutosaveCountdown(), 99.95f);
    EXPECT_FLOAT_EQ(game->GetPlayTime(), 0.0f);
    auto has = [&](const char* name) {
        return std::any_of(trace.begin(), trace.end(), [&](const UpdateTrace::Entry& e) { return e.name == name; });
    };
    EXPECT_TRUE(has("Weather.Visuals"));
    EXPECT_FALSE(has("AIManager"));
    EXPECT_TRUE(has("Sounds"));
}

TEST_F(PlayTest, ANetworkedGameNeverPauses)
{
    Game* game = Play();
    game->SetNetworkMode(2);
    game->SetPaused(true);
    game->Update(kFrame);
    EXPECT_FALSE(game->IsPaused());
}

TEST_F(PlayTest, TheOlderLayerRaisesTheRequestedSpeedEveryFrame)
{
    Game* game = Play();
    game->SetNetworkMode(1);
    Lobby::CreateInstance()->SetConnectionState(Lobby::kStateInGame);
    game->Update(kFrame);
    EXPECT_FLOAT_EQ(game->GetRequestedSpeed(), 1.5f);
    EXPECT_FLOAT_EQ(game->GetGameSpeed(), 1.0f);
    game->SetRequestedSpeed(1.0f);
    game->Update(kFrame);
    EXPECT_FLOAT_EQ(game->GetRequestedSpeed(), 1.5f);
    EXPECT_EQ(game->GetHud()->GetRefreshCount("UpdateSpeedIndicator"), 2);
    game->SetRequestedSpeed(2.0f);
    game->Update(kFrame);
    EXPECT_FLOAT_EQ(game->GetRequestedSpeed(), 2.0f);
}

TEST_F(PlayTest, AMatchSetsTheAgreedSpeedAndKeepsThePlayersOwnChoice)
{
    Game* game = Play();
    game->SetNetworkMode(1);
    Lobby::CreateInstance()->SetConnectionState(Lobby::kStateInGame);
    game->SetRequestedSpeed(2.0f);
    IMatchNetHost& match = IMatchNetHost::Get();
    // The layer reads the player's choice and sets what the players agreed on.
    EXPECT_FLOAT_EQ(match.GetWantedSpeed(), 2.0f);
    match.SetEffectiveSpeed(1.5f);
    match.SetOthersSpeed(1.5f);
    game->Update(kFrame);
    EXPECT_FLOAT_EQ(game->GetGameSpeed(), 1.5f) << "the frame leaves the agreed speed";
    EXPECT_FLOAT_EQ(game->GetRequestedSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(game->GetOthersSpeed(), 1.5f);
    // Out of the match the player's choice governs again.
    Lobby::Instance()->SetConnectionState(0);
    game->Update(kFrame);
    EXPECT_FLOAT_EQ(game->GetGameSpeed(), 2.0f);
}

TEST_F(PlayTest, TheAutosaveRestartsFromTheConfiguredInterval)
{
    testsupport::TempDir dir;
    engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
    // The engine makes the folders of a file it writes; the test engine does not.
    std::filesystem::create_directories(dir / "user/saves/slot1");
    Game* game = Play();
    Config::Instance()->autosavetime = 300.0f;
    game->SetAutosaveCountdown(0.01f);
    game->Update(0.05f);
    EXPECT_FLOAT_EQ(game->GetAutosaveCountdown(), 300.0f);
    EXPECT_EQ(game->GetSaveCount(), 1);
    // The save was made and handed to the save writer: it is announced once.
    ASSERT_EQ(Messager::Instance()->GetLines().size(), 1u);
    EXPECT_EQ(std::string(Messager::Instance()->GetLines()[0].text.c_str()), "Auto save.");
    game->WaitForSaves();
    EXPECT_TRUE(std::filesystem::exists(dir / "user/saves/slot1/info"));
}

TEST_F(PlayTest, FloatingTextsLeaveOneAFrame)
{
    Game* game = Play();
    game->GetFlyAwayTexts().push_back(Ref<FlyAwayer>(new FlyAwayer(String("a"), 0.01f)));
    game->GetFlyAwayTexts().push_back(Ref<FlyAwayer>(new FlyAwayer(String("b"), 0.01f)));
    game->GetFlyAwayTexts().push_back(Ref<FlyAwayer>(new FlyAwayer(String("c"), 10.0f)));
    game->Update(kFrame);
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 2u);
    EXPECT_EQ(game->GetFlyAwayTexts()[0]->GetText(), "b");
    game->Update(kFrame);
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 1u);
    EXPECT_EQ(game->GetFlyAwayTexts()[0]->GetText(), "c");
}

TEST_F(PlayTest, TheKeysScrollOnlyInFreePlayWithoutCtrl)
{
    Game* game = Play();
    World* world = game->GetWorld();
    world->SetScreenSize(800, 600);
    engine.frameTime = 0.1f;
    engInput* input = engInput::Instance();
    world->SetCameraOffset(-500.0f, -500.0f);
    input->keys['A'] = 1;
    game->Update(kFrame);
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-340.0f, -500.0f)); // 1600 px/s x 0.1 s
    input->keys[0x27] = 1;                                        // right arrow too: no move
    game->Update(kFrame);
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-340.0f, -500.0f));
    input->keys['A'] = input->keys[0x27] = 0;
    input->keys['S'] = 1;
    input->ctrl = 1;
    game->Update(kFrame);
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-340.0f, -500.0f));
    input->ctrl = 0;
    game->Update(kFrame);
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-340.0f, -660.0f));
    game->SetScreenState(Game::kScreenDiary);
    game->Update(kFrame);
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-340.0f, -660.0f));
    input->keys['S'] = 0;
}

TEST_F(PlayTest, AGlideDecaysAndARestingDragLeavesNone)
{
    Game* game = Play();
    World* world = game->GetWorld();
    world->SetScreenSize(800, 600);
    world->SetCameraOffset(-500.0f, -500.0f);
    engine.frameTime = 0.1f;
    game->SetFlingVelocity(vec2f(100.0f, 0.0f));
    game->Update(kFrame);
    // v = 100 - 0.1 x 2.5 x 100 = 75; the view moves by 7 whole pixels.
    EXPECT_EQ(game->GetFlingVelocity(), vec2f(75.0f, 0.0f));
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-493.0f, -500.0f));
    game->SetFlingVelocity(vec2f(1.0f, 1.0f));
    game->Update(kFrame);
    EXPECT_EQ(game->GetFlingVelocity(), vec2f(0.0f, 0.0f));

    // A drag that rests longer than 0.02 s drops its samples and its glide.
    game->AddPointerSample(vec2f(50.0f, 0.0f));
    game->SetFlingVelocity(vec2f(50.0f, 0.0f));
    engine.totalTime = 1.0f;
    game->SetCameraDrag(true, vec2i(0, 0), 0.99f);
    game->Update(kFrame);
    EXPECT_EQ(game->GetFlingVelocity(), vec2f(50.0f, 0.0f));
    engine.totalTime = 1.03f;
    game->Update(kFrame);
    EXPECT_EQ(game->GetFlingVelocity(), vec2f(0.0f, 0.0f));
    EXPECT_TRUE(game->GetPointerSamples().empty());
}

TEST_F(PlayTest, TheChatIsLeftByItsAnswerAndThePauseGoes)
{
    Game* game = Play();
    game->OnKey(Game::kKeyEnter, true);
    ASSERT_EQ(game->GetScreenState(), Game::kScreenChat);
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenChat);
    game->OnKey(Game::kKeyEscape, true);
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FALSE(game->IsPaused());
}

TEST_F(PlayTest, ThePlayTimeRunsInFreePlayAndSomeScreens)
{
    struct Case
    {
        int32_t state;
        bool runs;
    } cases[] = {{Game::kScreenPlay, true},      {Game::kScreenDiary, true}, {Game::kScreenCharacter, true},
                 {Game::kScreenInventory, true}, {Game::kScreenShop, false}, {Game::kScreenTechTree, false}};
    for (const Case& c : cases)
    {
        gametest::ReleaseGameSingletons();
        Game* game = Play();
        // The technology tree's state without its window goes back to free play.
        if (c.state == Game::kScreenTechTree)
            game->SetDialog(Game::kSlotTechTree, new Dialog(String("tech_tree")));
        game->SetScreenState(c.state);
        game->Update(0.5f);
        EXPECT_FLOAT_EQ(game->GetPlayTime(), c.runs ? 0.5f : 0.0f) << c.state;
        EXPECT_FLOAT_EQ(Profile::Instance()->GetTotalPlayTime(), c.runs ? 0.5f : 0.0f) << c.state;
    }
}

TEST_F(PlayTest, TheManaIsSentToThePlayersWhenItsWholePartChanges)
{
    Game* game = Play();
    game->SetNetworkMode(2);
    HLK_Client::CreateInstance();
    NetworkHelper::GetSentMessages().clear();
    game->SetMana(3.5f);
    game->Update(kFrame);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    EXPECT_EQ(NetworkHelper::GetSentMessages()[0].bytes, (std::vector<uint8_t>{94, 0x00, 0x00, 0x60, 0x40}));
    game->SetMana(3.9f);
    game->Update(kFrame);
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    NetworkHelper::GetSentMessages().clear();
}

// The game's modal windows: the openers store the state they open over, the frame hands each
// window's result to its handler, and closing a window gives the stored state back.
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/menus/ChooseLevelDialog.h"
#include "Source/Game/menus/CustomGameDialog.h"
#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/DiaryDialog.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/MultiplayerSettingsDialog.h"
#include "Source/Game/menus/RestartDialog.h"
#include "Source/Game/menus/SecretRecipesDialogBehaviour.h"
#include "Source/Game/menus/SkillDescDialog.h"
#include "Source/Game/menus/TaskCompleteDialog.h"
#include "Source/Game/menus/TechTreeDialog.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_EndStatistic.h"
#include "Source/Game/net/HLK_SetupDialog.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/QuestInstance.h"
#include "Source/Game/quests/QuestsHost.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/portable/Portable.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/SimpleVariant.h"
#include "framework/engLocal.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/support/TempDir.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using gametest::GameTest;

namespace
{
// At 60 frames a second the loops below translate into time: 360 updates make 6 s and 30 updates
// make half a second.
constexpr float kFrame = 1.0f / 60.0f;

// The fixture of the tests below: a game in play whose user folder is a temporary folder, with two
// helpers, one to answer a window and one to name its layout. Windows, state and pause belong to
// the game, so a test that needs another starting point sets it through the game.
class GameDialogsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The user folder is set before PlayingGame makes the game, so that whatever the game
        // saves lands under dir, where the tests look for saves/slot1/game1.sav and game2.sav.
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/");
        std::filesystem::create_directories(dir / "saves/slot1");
        game = PlayingGame();
    }
    void TearDown() override
    {
        // This is a global that the quit test leaves at 3. Without the reset the next test would
        // start with that code.
        NetworkResultCode = 0;
        GameTest::TearDown();
    }
    // The window in the slot answers the result in the next frame.
    void Answer(Game::DialogSlot slot, const char* result)
    {
        // A failed ASSERT_NE leaves this helper only. The calling test goes on with its next line,
        // so further failures after this one usually have the same cause.
        ASSERT_NE(game->GetDialog(slot), nullptr) << result;
        game->GetDialog(slot)->SetResult(HashString(result));
        // SetResult just stores the hashed answer; the update picks it up and runs the handler.
        // One frame is enough, which is why callers can check state, slot and pause right after
        // Answer returns. It also advances the game by 1/60 s.
        game->Update(kFrame);
    }
    // An empty slot gives an empty string, so comparing with "" checks that no window is there,
    // and a window and its absence can share one table column.
    std::string Layout(Game::DialogSlot slot) const
    {
        const Dialog* dialog = game->GetDialog(slot);
        return dialog ? std::string(dialog->GetLayoutName().c_str()) : std::string();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the path stays usable
    // for as long as the game can write to it.
    testsupport::TempDir dir;
    // Not owned. The instance ends through Game::ReleaseInstance, and a test that calls this
    // itself sets the pointer to null or takes a new game from PlayingGame, since the old address
    // is then dead.
    Game* game = nullptr;
};
} // namespace

// Walks through the menu as one chain of answers. The steps share one game, so each row depends on
// the state the row before it left, and reordering rows changes what they test.
TEST_F(GameDialogsTest, TheGameMenuLeadsToItsQuestionsAndBack)
{
    game->ShowGameMenu();
    EXPECT_EQ(game->GetScreenState(), Game::kScreenGameMenu);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(game->GetDialog(Game::kSlotGameMenu)->IsShown());

    // One answer and what must hold a frame later: the slot that answers, its result, the new
    // screen state and the layout in the question slot, where "" means no question is up.
    struct Step
    {
        Game::DialogSlot slot;
        const char* result;
        int32_t state;
        const char* question;
    };
    // The two ways out of a question differ. "no" to quitting goes back to the menu, which is
    // still in its slot, while "cancel" to the restart question goes to free play, because that
    // question let the menu go when it opened.
    const Step steps[] = {
        {Game::kSlotGameMenu, "quit", Game::kScreenQuit, "mess_quit"},
        {Game::kSlotQuestion, "no", Game::kScreenGameMenu, ""},
        {Game::kSlotGameMenu, "options", Game::kScreenOptions, ""},
        {Game::kSlotOptions, "cancel", Game::kScreenGameMenu, ""},
        {Game::kSlotGameMenu, "new", Game::kScreenRestartQuestion, "mess_restart"},
        {Game::kSlotQuestion, "cancel", Game::kScreenPlay, ""},
    };
    for (const Step& step : steps)
    {
        Answer(step.slot, step.result);
        EXPECT_EQ(game->GetScreenState(), step.state) << step.result;
        EXPECT_EQ(Layout(Game::kSlotQuestion), step.question) << step.result;
    }
    EXPECT_EQ(game->GetDialog(Game::kSlotGameMenu), nullptr) << "the new-world question releases the menu";
    EXPECT_FALSE(game->IsPaused());
}

TEST_F(GameDialogsTest, TheGameMenuOpenedFromTheInventoryReturnsToFreePlay)
{
    // An open inventory is put together by hand from three parts that an opener would set
    // together: the window in its slot, the state below it as its tag, and the inventory's own
    // state as the current one.
    game->SetDialog(Game::kSlotInventory, new Dialog(String("inventory")));
    game->GetDialog(Game::kSlotInventory)->SetStateTag(Game::kScreenPlay);
    game->SetScreenState(Game::kScreenInventory);
    game->ShowGameMenu();
    EXPECT_EQ(game->GetDialog(Game::kSlotInventory), nullptr);
    // The menu takes over the state the inventory was opened over. If it stored the inventory's
    // state instead, "cancel" would lead back to a screen whose window has just been closed.
    EXPECT_EQ(game->GetDialog(Game::kSlotGameMenu)->GetStateTag(), Game::kScreenPlay);
    Answer(Game::kSlotGameMenu, "cancel");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FALSE(game->IsPaused());
}

// Follows the quit from the menu through the question to the start menu and checks what it leaves
// behind: a save, two empty slots, no network mode and a request to release the client.
TEST_F(GameDialogsTest, QuittingSavesLeavesTheNetworkGameAndShowsTheStartMenu)
{
    game->ShowGameMenu();
    Answer(Game::kSlotGameMenu, "quit");
    game->SetNetworkMode(Game::kNetworkAlone);
    NetworkResultCode = 1;
    // The frames before may have auto-saved; the quit writes the world again.
    std::filesystem::remove(dir / "saves/slot1/game1.sav");
    Answer(Game::kSlotQuestion, "ok");
    // The save may still be in progress when the frame returns, so the test waits before it looks
    // for the file.
    game->WaitForSaves();
    EXPECT_TRUE(std::filesystem::exists(dir / "saves/slot1/game1.sav"));
    EXPECT_EQ(game->GetScreenState(), Game::kScreenStartDialog);
    EXPECT_EQ(game->GetDialog(Game::kSlotQuestion), nullptr);
    EXPECT_EQ(game->GetDialog(Game::kSlotGameMenu), nullptr);
    EXPECT_EQ(game->GetNetworkMode(), Game::kNetworkAlone);
    // The code was set to 1 before the question was answered, so a 3 here was written by the quit
    // and is not a leftover.
    EXPECT_EQ(NetworkResultCode, 3);
    EXPECT_TRUE(HLK_Client::IsReleaseRequested());
}

namespace
{
// Quits a biome level to the start menu during a match of the kind; the defeats counted.
int32_t QuitBiomeDefeats(Game& game, const testsupport::TempDir& dir,
                         const std::function<void(Game::DialogSlot, const char*)>& answer, int32_t kind, bool over)
{
    dir.Write("levels/biome.xml", R"(<level name="b" horizont="10"><params><isBiome value="1"/></params></level>)");
    // The level is named by a relative path, so the working folder is switched while the
    // description is read and put back straight afterwards. The working folder belongs to the
    // whole process, not to this test.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // The old configuration is released before the new one is built. The new object is not kept
    // here, because building it makes it the current instance, as the IsBiome check below shows.
    LevelConfig::ReleaseInstance();
    new LevelConfig(String("levels/biome.xml"));
    std::filesystem::current_path(previous);
    EXPECT_TRUE(game.IsBiome());
    Lobby* lobby = Lobby::CreateInstance();
    // Remembers whether the store was already running. It is started here, and shut down at the
    // end, only if it was not, so a store that someone else started stays up.
    const bool started = Store::IsStarted();
    if (!started)
        Store::Init();
    Store::IStoreBackend* store = Store::Backend();
    if (!store)
        return -1;
    // The request is followed by RunCallbacks so that its answer is in before the stat is written.
    // Setting the defeats to 0 after that makes the number read at the end the count of this quit
    // alone.
    store->RequestCurrentStats(Store::GetCurrentUser());
    Store::RunCallbacks();
    store->SetStat(Store::GetCurrentUser(), Lobby::kDefeatsStat, 0);
    // Both are globals and must be set before the quit is answered, as they decide whether it
    // counts as a defeat.
    MatchKind = kind;
    MatchOverFlag = over;
    game.ShowGameMenu();
    answer(Game::kSlotGameMenu, "quit");
    answer(Game::kSlotQuestion, "ok");
    game.WaitForSaves();
    // Starts at -1, so a stat that cannot be read matches neither the 1 nor the 0 the callers
    // expect.
    int32_t defeats = -1;
    store->GetStat(Store::GetCurrentUser(), Lobby::kDefeatsStat, defeats);
    // The quit itself takes the match kind back to none. The over flag is cleared by hand further
    // down, so that it does not reach the next test.
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchNone);
    EXPECT_TRUE(lobby->IsDismissed()) << "the lobby is let go";
    EXPECT_EQ(game.GetScreenState(), Game::kScreenStartDialog);
    // The lobby and the request to release it are shared state too, and both are cleared so that
    // later tests begin without a lobby.
    Lobby::DestroyInstance();
    Lobby::ClearReleaseRequest();
    MatchOverFlag = false;
    if (!started)
        Store::Shutdown();
    return defeats;
}
} // namespace

TEST_F(GameDialogsTest, QuittingABiomeDuringAWarMatchCountsADefeat)
{
    // Answer is a protected member of the fixture, out of reach for the free function, so it is
    // passed in wrapped in a lambda that captures the test.
    EXPECT_EQ(QuitBiomeDefeats(
                  *game, dir, [this](Game::DialogSlot slot, const char* result) { Answer(slot, result); },
                  MatchStatistics::kMatchWar, false),
              1);
}

TEST_F(GameDialogsTest, QuittingABiomeAfterTheMatchIsOverOrAloneCountsNoDefeat)
{
    // The call differs from the one in the test before in the last argument alone: the same war
    // match with the over flag set gives 0 where the running match gave 1.
    EXPECT_EQ(QuitBiomeDefeats(
                  *game, dir, [this](Game::DialogSlot slot, const char* result) { Answer(slot, result); },
                  MatchStatistics::kMatchWar, true),
              0);
}

// Tries the four answers a message accepts, with a fresh message for each, and puts an unknown one
// before them. The unknown answer must leave the window in a condition to take the right one in
// the next frame.
TEST_F(GameDialogsTest, MessagesDoNotPauseAndCloseOnEveryAnswer)
{
    for (const char* result : {"ok", "yes", "no", "cancel"})
    {
        game->ShowMessage(String("mess_hello"));
        EXPECT_EQ(game->GetScreenState(), Game::kScreenYesNo);
        EXPECT_FALSE(game->IsPaused());
        Answer(Game::kSlotQuestion, "retry");
        EXPECT_EQ(game->GetScreenState(), Game::kScreenYesNo) << "an answer it does not know leaves it open";
        Answer(Game::kSlotQuestion, result);
        EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay) << result;
        EXPECT_EQ(game->GetDialog(Game::kSlotQuestion), nullptr);
    }
    game->ShowSaveCorrupt();
    EXPECT_EQ(Layout(Game::kSlotQuestion), "mess_save_corrupt");
    // A message state without its window returns to free play.
    game->SetDialog(Game::kSlotQuestion, nullptr);
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
}

// The bound handler of a question's answers.
struct AnswerLog
{
    // Pairs of the hashed answer and the value bound to the question, in the order they arrived.
    // The size of the list tells how often the delegate ran.
    std::vector<std::pair<uint32_t, int32_t>> answers;
    // Written as the delegate's name and the value, such as "ok 7", so one comparison checks which
    // delegate ran, how often and with what value.
    std::vector<std::string> calls;
    void OnAnswer(uint32_t result, const SimpleVariant& value) { answers.emplace_back(result, value.AsInt(0)); }
    void OnOk(const SimpleVariant& value) { calls.push_back("ok " + std::to_string(value.AsInt(0))); }
    void OnCancel(const SimpleVariant& value) { calls.push_back("cancel " + std::to_string(value.AsInt(0))); }
};

// Binds three delegates to one question and answers it in three ways. The general delegate hears
// every one of these answers, while the ok and cancel delegates hear just their own.
TEST_F(GameDialogsTest, QuestionsHandTheirAnswerToTheBoundDelegatesOnce)
{
    struct Case
    {
        const char* result;
        std::vector<std::string> calls;
    };
    // "no" closes the question as well but has no delegate of its own, so its list of calls stays
    // empty and the general delegate alone reports it.
    const Case cases[] = {{"ok", {"ok 7"}}, {"cancel", {"cancel 7"}}, {"no", {}}};
    for (const Case& c : cases)
    {
        // The delegates hold the address of this log, so it must outlive the question. That holds
        // here because the answer removes the window before the turn of the loop ends.
        AnswerLog log;
        game->ShowGameMenu();
        DelegateYesNoDialog* question = game->ShowYesNo(String("mess_remove_host"));
        // ShowYesNo returns the very window it has put in the slot. That lets the caller bind
        // delegates and the value after opening, as long as it does so before the frame in which
        // the answer is handled.
        ASSERT_EQ(game->GetDialog(Game::kSlotQuestion), question);
        EXPECT_EQ(game->GetScreenState(), Game::kScreenYesNo);
        EXPECT_EQ(question->GetStateTag(), Game::kScreenGameMenu);
        question->SetAnswerDelegate(
            new Container<AnswerLog, void(uint32_t, const SimpleVariant&)>(&log, &AnswerLog::OnAnswer));
        question->SetOkDelegate(new Container<AnswerLog, void(const SimpleVariant&)>(&log, &AnswerLog::OnOk));
        question->SetCancelDelegate(new Container<AnswerLog, void(const SimpleVariant&)>(&log, &AnswerLog::OnCancel));
        question->SetValue(SimpleVariant(int32_t{7}));
        Answer(Game::kSlotQuestion, c.result);
        // One more frame after the answer. Were the answer handled again, the log would hold two
        // entries and the size check would fail.
        game->Update(kFrame);
        ASSERT_EQ(log.answers.size(), 1u) << c.result;
        EXPECT_EQ(log.answers[0].first, HashString(c.result).Hash());
        EXPECT_EQ(log.answers[0].second, 7);
        EXPECT_EQ(log.calls, c.calls) << c.result;
        EXPECT_EQ(game->GetDialog(Game::kSlotQuestion), nullptr) << c.result;
        EXPECT_EQ(game->GetScreenState(), Game::kScreenGameMenu) << "back to the window below: " << c.result;
        // Closes the menu so that the next case opens its own menu from free play and the stored
        // states are the same each time.
        Answer(Game::kSlotGameMenu, "cancel");
    }
    // Without delegates an answer only closes the window.
    game->ShowYesNo(String("mess_release_soul"));
    Answer(Game::kSlotQuestion, "ok");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
}

// The callback opens a message from inside the handling of the first answer. The game must
// therefore not clear the slot after the callback returns, or it would throw away the window just
// opened.
TEST_F(GameDialogsTest, AMessageCallbackRunsOnceWithTheAnswerAndMayOpenTheNext)
{
    std::vector<uint32_t> seen;
    Dialog* first = new Dialog(String("mess_first"));
    // The lambda captures locals by reference, which works because the answer is given within this
    // test. The dialog passed in must be the one that was handed over, hence the comparison with
    // first.
    game->ShowMessageWithCallback(first, [&](Dialog* dialog, uint32_t result) {
        EXPECT_EQ(dialog, first);
        seen.push_back(result);
        // The next question opens from the answer and stays up.
        game->ShowMessage(String("mess_second"));
    });
    EXPECT_EQ(game->GetScreenState(), Game::kScreenYesNo);
    EXPECT_FALSE(game->IsPaused());
    Answer(Game::kSlotQuestion, "yes");
    // A further frame with no new answer: the callback must not run again, so seen keeps its
    // single entry and the second message stays up.
    game->Update(kFrame);
    EXPECT_EQ(seen, std::vector<uint32_t>{HashString("yes").Hash()});
    EXPECT_EQ(Layout(Game::kSlotQuestion), "mess_second");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenYesNo);
    // The second question was opened over the message state, which ends without its window.
    Answer(Game::kSlotQuestion, "ok");
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(seen.size(), 1u);
}

// Covers windows that are still waiting for an answer when the game goes. Releasing the game
// counts as no answer, both for a message callback and for bound delegates.
TEST_F(GameDialogsTest, AClosedGameDropsAnUnansweredCallback)
{
    // The callback holds a copy of this pointer, so the use count shows whether the callback still
    // exists. At the end a count of 1 means the test's own copy is the last one.
    auto calls = std::make_shared<int>(0);
    AnswerLog log;
    game->ShowMessageWithCallback(new Dialog(String("mess_first")), [calls](Dialog*, uint32_t) { ++*calls; });
    // This reference keeps the window alive when the game and its slots are released, so that it
    // can still be answered afterwards.
    Ref<Dialog> kept = game->GetDialog(Game::kSlotQuestion);
    Game::ReleaseInstance();
    game = nullptr;
    EXPECT_EQ(*calls, 0);
    // A window that outlives the game answers into no game and still calls its listener once.
    kept->SetResult(HashString("ok"));
    // Without a game the window is updated directly. Update returns the hash of the result, and
    // the callback runs during that same call.
    EXPECT_EQ(kept->Update(kFrame), HashString("ok").Hash());
    EXPECT_EQ(*calls, 1);
    kept.Reset();
    EXPECT_EQ(calls.use_count(), 1) << "the callback is freed with its window";

    // The first game is gone, so a new one is made for the second half, which checks the bound
    // delegates. The test then ends without a game, and TearDown has to cope with that.
    game = PlayingGame();
    DelegateYesNoDialog* question = game->ShowYesNo(String("mess_remove_host"));
    question->SetOkDelegate(new Container<AnswerLog, void(const SimpleVariant&)>(&log, &AnswerLog::OnOk));
    Game::ReleaseInstance();
    game = nullptr;
    EXPECT_TRUE(log.calls.empty());
}

// A repeated opener must be ignored and not replace the window. An accepted second call would
// store the window's own state as the one to return to, and closing it would then never lead back
// to free play.
TEST_F(GameDialogsTest, OpenersInTheirOwnStateDoNothing)
{
    game->ShowOptions();
    Dialog* options = game->GetDialog(Game::kSlotOptions);
    game->ShowOptions();
    EXPECT_EQ(game->GetDialog(Game::kSlotOptions), options);
    // The tag is still free play, which shows that the second call did not touch the open window
    // either.
    EXPECT_EQ(options->GetStateTag(), Game::kScreenPlay);
    Answer(Game::kSlotOptions, "ok");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);

    game->ShowRestart();
    Dialog* restart = game->GetDialog(Game::kSlotQuestion);
    game->ShowRestart();
    EXPECT_EQ(game->GetDialog(Game::kSlotQuestion), restart);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenRestart);
}

TEST_F(GameDialogsTest, ARestartStartsANewWorld)
{
    // The count is compared before and after, so "no" can be shown to start nothing and "ok" to
    // start exactly one world.
    const int started = game->GetWorldStartedCount();
    game->ShowRestart();
    Answer(Game::kSlotQuestion, "no");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetWorldStartedCount(), started);
    game->ShowRestart();
    Answer(Game::kSlotQuestion, "ok");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetWorldStartedCount(), started + 1);
    EXPECT_FALSE(game->IsPaused());
}

// The same opener is tried twice with one header field changed between the calls: with customWorld
// at 1 it opens nothing, with 0 it asks its question.
TEST_F(GameDialogsTest, ThePortalExitSavesAndIsRefusedInACustomWorld)
{
    GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    header->customWorld = 1;
    game->ShowPortalExit();
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotQuestion), nullptr);

    header->customWorld = 0;
    // The number in the file name comes from this field: level 2 is saved as game2.sav, which the
    // check after the answer looks for.
    header->levelNumber = 2;
    game->ShowPortalExit();
    EXPECT_EQ(Layout(Game::kSlotQuestion), "mess_portal_exit");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPortalExit);
    Answer(Game::kSlotQuestion, "ok");
    // The file check has to wait for the save to end. The screen state needs no wait, as it
    // changes in the frame that handles the answer.
    game->WaitForSaves();
    EXPECT_TRUE(std::filesystem::exists(dir / "saves/slot1/game2.sav"));
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPortalPassing);
    EXPECT_FALSE(game->IsPaused());
}

TEST_F(GameDialogsTest, EveryWindowOpensInItsStateAndItsAnswerGivesTheStateBack)
{
    // Needed by the tech tree row. With kind 0 the tree gets no window and the game goes straight
    // back to play, so that row would fail at its first check.
    LevelConfig::Instance()->GetHeader()->gameKind = 2;
    // One window per row: how to open it, the slot, state and pause expected while it is up, the
    // answer to give, and the state and pause expected afterwards. A 0 in the after column is free
    // play, the state the windows are opened over.
    struct Transition
    {
        const char* name;
        std::function<void(Game&)> open;
        Game::DialogSlot slot;
        int32_t state;
        bool pauses;
        const char* answer;
        int32_t after;
        bool pausedAfter;
    };
    // clang-format off
    const Transition transitions[] = {
        {"recipe", [](Game& g) { g.ShowRecipeDialog(-1); }, Game::kSlotDescription, Game::kScreenDescription, true, "ok", 0, false},
        {"magic", [](Game& g) { g.ShowMagicDescription(-1); }, Game::kSlotDescription, Game::kScreenDescription, true, "cancel", 0, false},
        {"skill", [](Game& g) { g.ShowSkillDescription(3); }, Game::kSlotDescription, Game::kScreenDescription, true, "ok", 0, false},
        {"shop", [](Game& g) { g.ShowShop(); }, Game::kSlotShop, Game::kScreenShop, true, "cancel", 0, false},
        {"level up", [](Game& g) { g.ShowLevelUp(); }, Game::kSlotLevelUp, Game::kScreenLevelUp, true, "ok", 0, false},
        {"diary", [](Game& g) { g.ShowDiary(); }, Game::kSlotDiary, Game::kScreenDiary, true, "cancel", 0, false},
        {"inventory", [](Game& g) { g.ShowInventory(true); }, Game::kSlotInventory, Game::kScreenInventory, true, "ok", 0, false},
        {"tech tree", [](Game& g) { g.ShowTechTree(false, true); }, Game::kSlotTechTree, Game::kScreenTechTree, true, "cancel", 0, false},
        {"end of network game", [](Game& g) { g.ShowNetworkGameEndWindow(); }, Game::kSlotMatchStatistics, Game::kScreenMatchStatistics, true, "no", 0, false},
        {"biome", [](Game& g) { g.ShowBiomeEnter(); }, Game::kSlotQuestion, Game::kScreenBiomeEnter, true, "cancel", 0, false},
        {"return home", [](Game& g) { g.ShowReturnHome(); }, Game::kSlotQuestion, Game::kScreenReturnHome, true, "ok", 0, false},
        {"multiplayer settings", [](Game& g) { g.ShowMultiplayerSettings(); }, Game::kSlotMultiplayerSettings, Game::kScreenMultiplayerSettings, true, "cancel", 0, false},
        {"host set-up", [](Game& g) { g.ShowMultiplayerSetup(0); }, Game::kSlotNetworkSetup, Game::kScreenNetworkSetup, true, "no", 0, false},
        // Hosting from the set-up window leaves the game waiting for its own server.
        {"host set-up hosting", [](Game& g) { g.ShowMultiplayerSetup(0); }, Game::kSlotNetworkSetup, Game::kScreenNetworkSetup, true, "close", Game::kScreenNetworkWait, false},
        {"end statistics", [](Game& g) { g.ShowMultiplayerEndStatistics(); }, Game::kSlotNetworkEndStatistics, Game::kScreenNetworkEndStatistics, true, "ok", 0, false},
        {"hosted end statistics", [](Game& g) { g.ShowHostedEndStatistics(HLK_EndStatisticsData{true, {{1, "Ann", 3, 0, 40, 2, 90}}}); }, Game::kSlotNetworkEndStatistics, Game::kScreenNetworkEndStatistics, true, "ok", 0, false},
        {"level choice", [](Game& g) { g.ShowChooseLevel(false, -1); }, Game::kSlotLevelChoice, Game::kScreenLevelChoice, false, "cancel", 0, false},
        {"custom game", [](Game& g) { g.ShowCustomGame(0); }, Game::kSlotCustomGame, Game::kScreenCustomGame, true, "ok", 0, false},
        // The slot choice's "ok" dismisses it and leaves the pause to the state it returns to.
        {"slot choice", [](Game& g) { g.ShowSelectSlot(); }, Game::kSlotSlots, Game::kScreenSlots, true, "ok", 0, true},
        {"slot choice loaded", [](Game& g) { g.ShowSelectSlot(); }, Game::kSlotSlots, Game::kScreenSlots, true, "load", 0, false},
        // Cancelling the passage through the portal opens the level choice.
        {"portal passing", [](Game& g) { g.ShowPortalPassing(); }, Game::kSlotPortalPassing, Game::kScreenPortalPassing, false, "cancel", Game::kScreenLevelChoice, false},
    };
    // clang-format on
    for (const Transition& t : transitions)
    {
        // State and pause are set again for each row because some rows do not end in plain play:
        // hosting ends in the network wait, and "ok" in the slot choice leaves the game paused.
        game->SetScreenState(Game::kScreenPlay);
        game->SetPaused(false);
        t.open(*game);
        EXPECT_EQ(game->GetScreenState(), t.state) << t.name;
        EXPECT_EQ(game->IsPaused(), t.pauses) << t.name;
        ASSERT_NE(game->GetDialog(t.slot), nullptr) << t.name;
        EXPECT_TRUE(game->GetDialog(t.slot)->IsShown()) << t.name;
        EXPECT_EQ(game->GetDialog(t.slot)->GetStateTag(), Game::kScreenPlay) << t.name;
        // A result the window's handler does not know leaves it up.
        Answer(t.slot, "voduv_tree");
        EXPECT_EQ(game->GetScreenState(), t.state) << t.name;
        Answer(t.slot, t.answer);
        EXPECT_EQ(game->GetScreenState(), t.after) << t.name;
        EXPECT_EQ(game->GetDialog(t.slot), nullptr) << t.name << ": the answered window leaves its slot";
        EXPECT_EQ(game->IsPaused(), t.pausedAfter) << t.name;
        // Cancelling the portal passage puts a level choice in this slot that the row does not
        // answer. Emptying the slot keeps it from outliving its row.
        game->SetDialog(Game::kSlotLevelChoice, nullptr);
    }
}

TEST_F(GameDialogsTest, ASkillBooksDescriptionOpensTheSkillWindowOnTheBook)
{
    game->SetScreenState(Game::kScreenPlay);
    game->ShowSkillDescription(3);
    // The cast gives null for a plain dialog, so it checks the window's type as well as its
    // presence before the resource is read.
    const auto* window = dynamic_cast<const SkillDescDialog*>(game->GetDialog(Game::kSlotDescription));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetResource(), 3);
    EXPECT_EQ(Layout(Game::kSlotDescription), "mess_skill");
}

// The opener does not look for dwarves itself. The window opens fully, with state, pause and tag
// set, and its own first update gives the answer, so a plain frame without Answer is enough to
// close it.
TEST_F(GameDialogsTest, TheCharacterWindowWithoutDwarvesClosesAtTheNextFrame)
{
    game->SetScreenState(Game::kScreenPlay);
    game->SetPaused(false);
    game->ToggleCharacterInfo();
    EXPECT_EQ(game->GetScreenState(), Game::kScreenCharacter);
    EXPECT_TRUE(game->IsPaused());
    ASSERT_NE(game->GetDialog(Game::kSlotCharacter), nullptr);
    EXPECT_TRUE(game->GetDialog(Game::kSlotCharacter)->IsShown());
    EXPECT_EQ(game->GetDialog(Game::kSlotCharacter)->GetStateTag(), Game::kScreenPlay);
    // No dwarf to show: the window answers "cancel" and the game plays on.
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotCharacter), nullptr);
    EXPECT_FALSE(game->IsPaused());
}

TEST_F(GameDialogsTest, OpenersRefuseWhileTheirStateOrAnotherWindowIsUp)
{
    game->ShowMagicDescription(-1);
    Dialog* magic = game->GetDialog(Game::kSlotDescription);
    // A refused opener is recognised by the pointer: the slot must still hold the window that was
    // there before the call.
    game->ShowRecipeDialog(-1);
    EXPECT_EQ(game->GetDialog(Game::kSlotDescription), magic) << "both descriptions use one state";

    // The network questions and the multiplayer settings open only over free play; a level-up
    // waits for free play too.
    game->SetScreenState(Game::kScreenGameMenu);
    // Just the state was changed by hand. No menu window is in its slot, so these refusals do not
    // depend on finding one there.
    game->ShowBiomeEnter();
    game->ShowReturnHome();
    game->ShowMultiplayerSettings();
    game->ShowLevelUp();
    EXPECT_EQ(game->GetScreenState(), Game::kScreenGameMenu);
    EXPECT_EQ(game->GetDialog(Game::kSlotMultiplayerSettings), nullptr);
    EXPECT_EQ(game->GetDialog(Game::kSlotLevelUp), nullptr);

    // The recruiting window needs a horn in the world.
    game->SetScreenState(Game::kScreenPlay);
    game->ShowRecruit();
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotRecruit), nullptr);
}

TEST_F(GameDialogsTest, TheInventoryOpensWithItsGroupsLaidOut)
{
    // Opened from the game the window lays out its groups, tab and page as its own show does:
    // opened as a plain shown dialog it listed nothing and every cell stayed empty.
    game->ShowInventory(true);
    // The cast makes sure that the opener built the real inventory window, since a plain dialog
    // with the same layout would have no groups to count.
    auto* inventory = dynamic_cast<InventoryDialog*>(game->GetDialog(Game::kSlotInventory));
    ASSERT_NE(inventory, nullptr);
    EXPECT_TRUE(inventory->IsShown());
    EXPECT_EQ(inventory->GetGroups().size(), static_cast<size_t>(InventoryDialog::kGroupCount));
    // The current group is read through the class and not through this window, so the choice is
    // shared between inventory windows. Once one is shown it must not be negative.
    EXPECT_GE(InventoryDialog::GetCurrentGroup(), 0);
}

// Checks the stored states over several windows in a row: one window taking another's place, a
// refresh without opening, and a window that returns to a screen other than free play.
TEST_F(GameDialogsTest, WindowsStackOnTheStateTheyWereOpenedOver)
{
    // The diary over the inventory takes its place: the diary returns to free play.
    game->ShowInventory(true);
    game->ShowDiary();
    EXPECT_EQ(game->GetDialog(Game::kSlotInventory), nullptr);
    EXPECT_EQ(game->GetDialog(Game::kSlotDiary)->GetStateTag(), Game::kScreenPlay);
    // Opened again with open false the inventory only refreshes.
    Answer(Game::kSlotDiary, "ok");
    game->ShowInventory(true);
    Dialog* inventory = game->GetDialog(Game::kSlotInventory);
    game->ShowInventory(false);
    EXPECT_EQ(game->GetDialog(Game::kSlotInventory), inventory);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenInventory);
    // The open inventory turns off the first panel and keeps the second. The character window does
    // the reverse, giving {true, false}, and closing either brings both back.
    EXPECT_EQ(game->GetHud()->GetPanelsVisible(), (std::array<bool, 2>{false, true}));
    Answer(Game::kSlotInventory, "cancel");
    EXPECT_EQ(game->GetHud()->GetPanelsVisible(), (std::array<bool, 2>{true, true}));
    EXPECT_TRUE(game->GetHud()->IsShown());

    // The options opened from the start menu return to it.
    game->ShowSelectSlot();
    game->ShowOptions();
    Answer(Game::kSlotOptions, "cancel");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenSlots);
}

TEST_F(GameDialogsTest, TheCharacterWindowGivesTheHudItsSelectionBack)
{
    // The HUD is handed the address of this local object, so the selection must be cleared again
    // before the test ends.
    GameObject dwarf(false, false);
    FastPanelDialog* hud = game->GetHud();
    hud->SelectCharacter(&dwarf);
    game->ToggleCharacterInfo();
    // While the character window is up the HUD has no selection. The game has to remember the
    // dwarf in the meantime, because closing the window must select the same one again.
    EXPECT_EQ(hud->GetSelectedCharacter(), nullptr);
    EXPECT_EQ(hud->GetPanelsVisible(), (std::array<bool, 2>{true, false}));
    Answer(Game::kSlotCharacter, "ok");
    EXPECT_EQ(hud->GetSelectedCharacter(), &dwarf);
    EXPECT_EQ(hud->GetPanelsVisible(), (std::array<bool, 2>{true, true}));
    // The fast panel is refreshed once for the whole round of opening and closing.
    EXPECT_EQ(hud->GetRefreshCount("ShowFastPanel"), 1);
    hud->SelectCharacter(nullptr);
}

// Drives two clocks by hand: game updates, through Answer, close a window, and NotifyManager
// updates bring up the next. The second task does not appear in the frame that closes the first,
// which is why play is checked in between.
TEST_F(GameDialogsTest, CompletedTasksAreAnnouncedOneWindowASecondInTheirOrder)
{
    // In this kind an answered task window leaves its slot. In kind 1 it would stay there hidden,
    // as a later test shows.
    LevelConfig::Instance()->GetHeader()->gameKind = 2;
    game->ShowTaskComplete({});
    // A task the quests do not hold (dropped, or of a previous game) is not announced.
    Ref<QuestInstance> dropped = new QuestInstance();
    // The first task decides for the whole list. It is not among the quests here, so nothing
    // opens, and the second task, which the quests do hold, is not queued either.
    game->ShowTaskComplete({dropped, QuestsManager::Instance()->AddInstance("kept")});
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay) << "an empty list or a dropped first task opens nothing";
    EXPECT_TRUE(NotifyManager::Instance()->GetQueue().empty());

    QuestsManager* quests = QuestsManager::Instance();
    Ref<QuestInstance> a = quests->AddInstance("a"), b = quests->AddInstance("b"), c = quests->AddInstance("c");
    // Gives the task on show, or null when the slot is empty, holds another type of window or
    // holds a hidden one. A wrong window and a missing one therefore both fail the comparisons
    // below.
    const auto shownTask = [&]() {
        auto* window = dynamic_cast<TaskCompleteDialog*>(game->GetDialog(Game::kSlotTaskComplete));
        return window && window->IsShown() ? window->GetTask() : nullptr;
    };
    game->ShowTaskComplete({a, b, c});
    EXPECT_EQ(game->GetScreenState(), Game::kScreenTaskComplete);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(shownTask(), a.Get());
    EXPECT_TRUE(a->IsShown());
    // While the window is up the others wait a second at a time, in their order.
    for (int second = 0; second < 2; ++second)
    {
        // Two seconds go by while a's window is open. The waiting tasks must neither replace it
        // nor drop out of the queue, and the loop further down checks that b and c still follow in
        // that order.
        NotifyManager::Instance()->Update(1.0f);
        EXPECT_EQ(shownTask(), a.Get());
    }
    Answer(Game::kSlotTaskComplete, "ok");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FALSE(game->IsPaused());
    for (QuestInstance* next : {b.Get(), c.Get()})
    {
        NotifyManager::Instance()->Update(1.0f);
        EXPECT_EQ(shownTask(), next);
        Answer(Game::kSlotTaskComplete, "ok");
    }
    // One more second with nothing left to announce, which shows that the last task is not brought
    // up again.
    NotifyManager::Instance()->Update(1.0f);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_TRUE(NotifyManager::Instance()->GetQueue().empty());
}

TEST_F(GameDialogsTest, TheTaskWindowsButtonsFollowTheTasksFlagAndTheMarkedRecipes)
{
    struct Case
    {
        bool displayFlag;
        int marked;
        bool markedUnavailable;
        int32_t variant;
    };
    // A set display flag gives variant 1 whatever is marked. Without it, 5 marked recipes give 3
    // and 4 give 2. In the last row 5 are marked but the first is not enabled, so 4 count and the
    // variant is 2 again.
    const Case cases[] = {
        {true, 0, false, 1}, {true, 5, false, 1}, {false, 4, false, 2}, {false, 5, false, 3}, {false, 5, true, 2},
    };
    for (const Case& c : cases)
    {
        std::vector<Recipe>& recipes = game->GetWorld()->GetRecipes();
        // The list is the world's own, taken by reference, so the window reads what is written
        // here. It is rebuilt each time so that no mark is left from the case before.
        recipes.assign(6, Recipe());
        for (int i = 0; i < c.marked; ++i)
        {
            // An available recipe is an open one.
            recipes[static_cast<size_t>(i)].enabled = !(c.markedUnavailable && i == 0);
            recipes[static_cast<size_t>(i)].allowed = true;
            recipes[static_cast<size_t>(i)].bookMark = true;
        }
        // The sixth recipe is available but not marked. In the row with 4 marked, 5 recipes are
        // therefore available and the variant is still 2, so availability without a mark does not
        // count.
        recipes[5].enabled = recipes[5].allowed = true;
        Ref<QuestInstance> task = QuestsManager::Instance()->AddInstance("shown");
        task->SetDisplayFlag(c.displayFlag);
        game->ShowTaskComplete({task});
        auto* window = dynamic_cast<TaskCompleteDialog*>(game->GetDialog(Game::kSlotTaskComplete));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetDisplayVariant(), c.variant) << c.displayFlag << " " << c.marked;
        // The window is removed without an answer, so the state has to be set back by hand as
        // well, or the next opener would find the task state still current.
        game->SetDialog(Game::kSlotTaskComplete, nullptr);
        game->SetScreenState(Game::kScreenPlay);
    }
}

// Gives the same answer in two kinds of session. Kind 1 hides the window, keeps it in the slot and
// leaves the game paused; kind 2 releases it and opens the technology tree.
TEST_F(GameDialogsTest, ATaskWindowStaysInItsSlotOutsideTheSessionKindsThatReleaseIt)
{
    for (int32_t kind : {1, 2})
    {
        LevelConfig::Instance()->GetHeader()->gameKind = kind;
        // The window, its tag, the state and the pause are set by hand. In the second turn this
        // also replaces the hidden window that the first turn left in the slot.
        game->SetDialog(Game::kSlotTaskComplete, new Dialog(String("task_complete")));
        game->GetDialog(Game::kSlotTaskComplete)->SetStateTag(Game::kScreenPlay);
        // A hidden window answers nothing: the window is up as the game shows it.
        game->GetDialog(Game::kSlotTaskComplete)->SetShown(true);
        game->SetScreenState(Game::kScreenTaskComplete);
        game->SetPaused(true);
        Answer(Game::kSlotTaskComplete, "voduv_tree");
        if (kind == 1)
        {
            EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
            ASSERT_NE(game->GetDialog(Game::kSlotTaskComplete), nullptr);
            EXPECT_FALSE(game->GetDialog(Game::kSlotTaskComplete)->IsShown());
            EXPECT_TRUE(game->IsPaused());
        }
        else
        {
            EXPECT_EQ(game->GetDialog(Game::kSlotTaskComplete), nullptr);
            // voduv_tree opens the technology tree, which stays until it answers; its close gives
            // play back.
            EXPECT_EQ(game->GetScreenState(), Game::kScreenTechTree);
            ASSERT_NE(game->GetDialog(Game::kSlotTechTree), nullptr);
            EXPECT_TRUE(game->GetDialog(Game::kSlotTechTree)->IsShown());
            // The pause is still on, but now for the tree. Closing the tree is what lifts it and
            // gives back free play.
            EXPECT_TRUE(game->IsPaused());
            Answer(Game::kSlotTechTree, "cancel");
            EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
            EXPECT_EQ(game->GetDialog(Game::kSlotTechTree), nullptr);
            EXPECT_FALSE(game->IsPaused());
        }
    }
}

TEST_F(GameDialogsTest, TheEventLogsWindowsWhoseScreensAreNotBuiltCloseAtOnce)
{
    // A click of the technology entry opens the tree; its screen is not built yet, so it may not
    // leave the game paused in front of a window that draws nothing.
    const std::function<void()> opens[] = {
        [] { QuestsHost::Get().ShowTechTree(); },
    };
    // The HUD is shown on purpose beforehand, so the check at the end tells whether the window
    // that opened and closed left it visible.
    game->GetHud()->SetShown(true);
    for (const std::function<void()>& open : opens)
    {
        open();
        // Gives any opening that is queued with a short delay, as the diary's below is, time to
        // happen before the slots are checked.
        NotifyManager::Instance()->Update(0.2f);
        EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
        EXPECT_FALSE(game->IsPaused());
        EXPECT_EQ(game->GetDialog(Game::kSlotDiary), nullptr);
        EXPECT_EQ(game->GetDialog(Game::kSlotTechTree), nullptr);
        EXPECT_EQ(game->GetDialog(Game::kSlotShop), nullptr);
        EXPECT_TRUE(game->GetHud()->IsShown());
    }
}

// The diary opens after a delay and on the page that belongs to the tab number, so the test steps
// the notify clock by hand and then looks at the mode of the window.
TEST_F(GameDialogsTest, TheCreatureEntryOpensTheDiaryOnItsBestiaryAMomentLater)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    // The creature file is looked up by a path relative to the working folder, which therefore
    // stays switched until the last case is done.
    std::filesystem::current_path(dir.Path());
    dir.Write("data/beastiary.xml", R"(<beastiary><beast creature="wolf"/><beast creature="yeti"/></beastiary>)");
    // The profile must know the creatures of the file as well, because the bestiary page depends
    // on both.
    Profile::Instance()->AddBestiaryName("wolf");
    Profile::Instance()->AddBestiaryName("yeti");
    // Tab 1 is the bestiary and tab 2 the notes. Tab 0, the tasks, falls back to the notes because
    // there is no task to list.
    const struct
    {
        int32_t tab;
        DiaryDialog::DiaryPage shown;
    } cases[] = {{1, DiaryDialog::kBestiary}, {2, DiaryDialog::kNotes}, {0, DiaryDialog::kNotes}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tab);
        QuestsHost::Get().ShowDiary(c.tab, 0.1f);
        // 0.05 s is short of the 0.1 s delay, so the slot is still empty. The next update adds
        // 0.06 s, which makes 0.11 s, and the diary opens.
        NotifyManager::Instance()->Update(0.05f);
        EXPECT_EQ(game->GetDialog(Game::kSlotDiary), nullptr) << "not before 0.1 s";
        NotifyManager::Instance()->Update(0.06f);
        EXPECT_EQ(game->GetScreenState(), Game::kScreenDiary);
        EXPECT_TRUE(game->IsPaused());
        auto* diary = dynamic_cast<DiaryDialog*>(game->GetDialog(Game::kSlotDiary));
        ASSERT_NE(diary, nullptr);
        // Without tasks the tasks tab shows the notes.
        EXPECT_EQ(diary->GetMode(), c.shown);
        Answer(Game::kSlotDiary, "cancel");
        EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
        EXPECT_FALSE(game->IsPaused());
    }
    std::filesystem::current_path(previous);
}

TEST_F(GameDialogsTest, AHeroEntryOpensTheShopWhichStaysUntilItAnswers)
{
    QuestsHost::Get().ShowShop();
    EXPECT_EQ(game->GetScreenState(), Game::kScreenShop);
    EXPECT_TRUE(game->IsPaused());
    ASSERT_NE(game->GetDialog(Game::kSlotShop), nullptr);
    EXPECT_TRUE(game->GetDialog(Game::kSlotShop)->CanBeShown());
    // A frame without an answer. The character window without dwarves closes itself at this point;
    // the shop must stay.
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenShop);
}

TEST_F(GameDialogsTest, ARestartFromTheLevelChoiceStartsTheShownLevelAndClosesTheChoice)
{
    // The same choice window is kept through the question to leave the world and back, so the
    // pointer taken below stays valid until the restart closes the window.
    game->ShowChooseLevel(true, -1);
    auto* choice = static_cast<ChooseLevelDialog*>(game->GetDialog(Game::kSlotLevelChoice));
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->CanBeShown());
    ASSERT_EQ(choice->GetLevels().size(), 6u);
    game->ShowLeaveWorld();
    Answer(Game::kSlotQuestion, "ok");
    EXPECT_EQ(choice->GetLevels().size(), 6u) << "read again";
    EXPECT_EQ(game->GetScreenState(), Game::kScreenLevelChoice);
    // Entries count from 0 and levels from 1, so the first entry is level 1. The number is read
    // before the restart because that answer removes the window it comes from.
    const int32_t shown = choice->GetShownEntry()->index + 1;
    // The game's own current level is set to 5 by hand. The restart is expected to take the level
    // on show in the choice and not to rely on this value.
    game->SetCurrentLevel(5);
    game->AskRestartLevel();
    Answer(Game::kSlotQuestion, "ok");
    EXPECT_EQ(game->GetCurrentLevel(), shown);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotLevelChoice), nullptr);
}

TEST_F(GameDialogsTest, StartInTheCustomGameWindowStartsAWorldOfItsChoices)
{
    game->ShowCustomGame(4);
    auto* window = static_cast<CustomGameDialog*>(game->GetDialog(Game::kSlotCustomGame));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->CanBeShown());
    EXPECT_EQ(window->GetSlot(), 4);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenCustomGame);
    // One step up from the window's starting choices. In the header this gives difficulty 3, and
    // the step in the game mode gives the technology tree kind.
    ASSERT_TRUE(window->Step("difficulty", +1));
    ASSERT_TRUE(window->Step("game_mode", +1));
    Answer(Game::kSlotCustomGame, "start");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotCustomGame), nullptr);
    // The slot passed to ShowCustomGame travels with the window and becomes the profile's current
    // slot when the world starts, not when the window opens.
    EXPECT_EQ(Profile::Instance()->GetCurrentSlot(), 4);
    // The header is fetched after the start, so that it is the one written from the window's
    // choices.
    const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->customWorld, 1);
    EXPECT_EQ(header->gameKind, CustomGameDialog::kTechTree);
    EXPECT_EQ(header->secondValue, 1);
    EXPECT_EQ(header->difficulty, 3);
    // Without the data's sizes, humidities and world types the rows hand over empty items.
    EXPECT_EQ(header->planetTypeName, String());
    EXPECT_EQ(std::string(LevelConfig::Instance()->GetLevelId().c_str()), "levels/default.xml");
}

TEST_F(GameDialogsTest, TheNetworkQuestionsTalkToTheOlderLobby)
{
    Lobby* lobby = Lobby::CreateInstance();
    // How to open the question, the answer to give and the command that the lobby must have
    // received last.
    struct Case
    {
        std::function<void(Game&)> open;
        Game::DialogSlot slot;
        const char* answer;
        const char* command;
    };
    const Case cases[] = {
        {[](Game& g) { g.ShowBiomeEnter(); }, Game::kSlotQuestion, "ok", "start_game"},
        {[](Game& g) { g.ShowBiomeEnter(); }, Game::kSlotQuestion, "retry", "retry"},
        {[](Game& g) { g.ShowReturnHome(); }, Game::kSlotQuestion, "ok", "return_to_home"},
    };
    for (const Case& c : cases)
    {
        c.open(*game);
        Answer(c.slot, c.answer);
        // The lobby keeps its last command, so the check after each answer sees that answer's
        // command. All three cases also end in free play.
        EXPECT_EQ(lobby->GetLastCommand(), c.command) << c.answer;
        EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    }
    // Cancelling the biome leaves a lobby that is not waiting for its players.
    game->ShowBiomeEnter();
    Answer(Game::kSlotQuestion, "cancel");
    EXPECT_TRUE(lobby->IsDismissed());

    // Accepted settings make a new lobby and hand it the chosen mode.
    game->ShowMultiplayerSettings();
    auto* settings = static_cast<MultiplayerSettingsDialog*>(game->GetDialog(Game::kSlotMultiplayerSettings));
    // The window hands its options to the lobby together: with 0 and 1 both set the new lobby
    // reports game mode 3 and one opening.
    settings->SetOption(0, true);
    settings->SetOption(1, true);
    Answer(Game::kSlotMultiplayerSettings, "ok");
    // The lobby is fetched again, because the pointer from the start of the test belongs to the
    // one just dismissed, and accepting the settings makes another.
    Lobby* created = Lobby::Instance();
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->IsDismissed());
    EXPECT_EQ(created->GetGameMode(), 3);
    EXPECT_EQ(created->GetGameOpenings(), 1);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    Lobby::DestroyInstance();
}

// Starts from a live zoom of 1 so that the distance covered toward 4 can be measured, then checks
// that the zoom stops and that leaving the window puts 1 back.
TEST_F(GameDialogsTest, ThePortalPassingZoomsTowardFourAroundTheSameWorldPoint)
{
    World* world = game->GetWorld();
    world->SetScreenSize(800, 600);
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 1.0f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    game->ShowPortalPassing();
    game->GetEffectsAnimation().StopAll();
    // 360 frames are 6 s. In that time the zoom covers about 63 % of the way from 1 to 4: 1 + 3 x
    // 0.63 = 2.9, so it approaches 4 without reaching it.
    for (int frame = 0; frame < 360; ++frame)
        game->Update(kFrame);
    const float zoom = Scale::Instance()->GetCurrentZoom();
    EXPECT_NEAR(zoom, 2.9f, 0.05f);
    for (int frame = 0; frame < 30; ++frame)
        game->Update(kFrame);
    EXPECT_FLOAT_EQ(Scale::Instance()->GetCurrentZoom(), zoom) << "after 6 s the zoom stays";
    Answer(Game::kSlotPortalPassing, "cancel");
    EXPECT_FLOAT_EQ(Scale::Instance()->GetCurrentZoom(), 1.0f);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenLevelChoice);
}

// Places the camera at each end of the world and lets the menu's drift run for half a second, then
// looks at the light the same updates have left.
TEST_F(GameDialogsTest, BehindTheMenusTheCameraDriftsAndTurnsAtTheWorldsEdges)
{
    World* world = game->GetWorld();
    world->Create(200, 80);
    world->SetScreenSize(800, 600);
    world->SetGameWorld(true);
    // At 120 pixels a second 30 frames, or 0.5 s, move the camera by 60 pixels, the distance
    // checked below with a tolerance of 2.
    Config::Instance()->worldscrollspeed = 120;
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 1.0f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    // The view is updated after the screen size and the zoom are set, because the position of the
    // right edge is worked out from the view size.
    world->UpdateView();
    world->SetFogOfWar(true);
    world->SetDayPhase(World::kPhaseNight);
    Config::Instance()->nighttime = 1000.0f;
    game->ShowSelectSlot();
    // Offsets run from 0 at the left edge down to this negative value. With 40-pixel cells and an
    // 800-pixel view it is -(200 x 40 - 800) = -7200.
    const float right = -(static_cast<float>(world->GetWidth() * world->GetCellSize()) - world->GetViewSize().x);

    // At the left edge the drift turns into the world, at the right edge back.
    for (const float start : {0.0f, right})
    {
        world->SetCameraOffset(start, world->GetCameraOffset().y);
        for (int frame = 0; frame < 30; ++frame)
            game->Update(kFrame);
        const float moved = world->GetCameraOffset().x - start;
        EXPECT_NEAR(std::abs(moved), 60.0f, 2.0f) << start;
        // Moving into the world from the left edge makes the offset smaller, from the right edge
        // larger. The comparison expects a negative move for the start at 0 and a positive one for
        // the other.
        EXPECT_EQ(moved < 0.0f, start == 0.0f) << start;
        EXPECT_EQ(game->GetScreenState(), Game::kScreenSlots);
    }
    // At night the world's light falls to its minimum light, which the menus raise to 70 for
    // their update only: 70 + 70 x 185 / 255 = 120, where play's 35 gives 65.
    EXPECT_EQ(world->GetAmbientLight(), 120) << "the night behind the menus is lit from 70";
    EXPECT_EQ(world->GetMinimumLight(), 35) << "the brighter menu light is only for the menu's update";
    // Both values were changed in the shared configuration, so they are put to 0 for the tests
    // that follow.
    Config::Instance()->worldscrollspeed = 0;
    Config::Instance()->nighttime = 0.0f;
}

TEST_F(GameDialogsTest, TheHudsQuestionAnswersYesOnlyFromABuiltWindow)
{
    IHudHost* host = IHudHost::Get();
    ASSERT_NE(host, nullptr);
    // Counts the calls of the yes callback, so that a missing call and a repeated one can both be
    // seen.
    int yes = 0;
    // Without its window the question closes at once and nothing is answered.
    host->AskYesNo("mess_unknown_question", [&yes] { ++yes; });
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotQuestion), nullptr);
    EXPECT_EQ(yes, 0);

    // A question with its two answering buttons stays until it is answered.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The layout file is found through the working folder. Having a layout is what sets this
    // question apart from the unknown one above, which had none and closed at once.
    std::filesystem::current_path(dir.Path());
    dir.Write("Layouts/mess_release_soul.xml", R"(<root size="1280|720">
        <obj class="button" name="ok" var="ok" center="500|400" size="100|40" />
        <obj class="button" name="cancel" var="cancel" center="700|400" size="100|40" /></root>)");
    struct Case
    {
        const char* answer;
        int yes;
    } cases[] = {{"cancel", 0}, {"ok", 1}};
    for (const Case& c : cases)
    {
        yes = 0;
        // The question is opened over the menu so that both answers can be seen to return to the
        // window below and not to free play.
        game->ShowGameMenu();
        host->AskYesNo("mess_release_soul", [&yes] { ++yes; });
        EXPECT_EQ(game->GetScreenState(), Game::kScreenYesNo) << c.answer;
        EXPECT_EQ(yes, 0) << c.answer;
        Answer(Game::kSlotQuestion, c.answer);
        // An extra frame after the answer, which would raise the count to 2 if the callback ran
        // again.
        game->Update(kFrame);
        EXPECT_EQ(yes, c.yes) << c.answer;
        EXPECT_EQ(game->GetScreenState(), Game::kScreenGameMenu) << "back to the window below: " << c.answer;
        Answer(Game::kSlotGameMenu, "cancel");
    }
    std::filesystem::current_path(previous);
}

// Reaches the restart question in two ways, from the menu and directly, and then shows that a
// biome level does not ask it at all.
TEST_F(GameDialogsTest, TheRestartQuestionFromTheMenuStartsTheLevelAnewAndABiomeLevelAsksNothing)
{
    const int started = game->GetWorldStartedCount();
    game->ShowGameMenu();
    Answer(Game::kSlotGameMenu, "new");
    // The cast checks the type of the window: both ways must build a RestartDialog, not a plain
    // question with the same layout.
    ASSERT_NE(dynamic_cast<RestartDialog*>(game->GetDialog(Game::kSlotQuestion)), nullptr);
    Answer(Game::kSlotQuestion, "ok");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotGameMenu), nullptr);
    EXPECT_EQ(game->GetWorldStartedCount(), started + 1);
    EXPECT_FALSE(game->IsPaused());

    // From the level list the question is the same window.
    game->ShowRestart();
    EXPECT_NE(dynamic_cast<RestartDialog*>(game->GetDialog(Game::kSlotQuestion)), nullptr);
    Answer(Game::kSlotQuestion, "cancel");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);

    dir.Write("levels/biome.xml", R"(<level name="b" horizont="10"><params><isBiome value="1"/></params></level>)");
    {
        // The level description is read from the test's folder.
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        // The previous configuration has to go before the biome's is built, since there is one
        // instance and the game asks that one whether the level is a biome.
        LevelConfig::ReleaseInstance();
        new LevelConfig(String("levels/biome.xml"));
        std::filesystem::current_path(previous);
    }
    ASSERT_TRUE(game->IsBiome());
    game->ShowGameMenu();
    Answer(Game::kSlotGameMenu, "new");
    // The menu's answer has no effect here: the menu's state stays, nothing is asked and no world
    // is started.
    EXPECT_EQ(game->GetScreenState(), Game::kScreenGameMenu);
    EXPECT_EQ(game->GetDialog(Game::kSlotQuestion), nullptr);
}

TEST_F(GameDialogsTest, TheInGameMenusNetworkSettingsShowTheRunningHostedSessionOrTheExpeditionSettings)
{
    IMenuHost* host = IMenuHost::Get();
    ASSERT_NE(host, nullptr);
    game->SetScreenState(Game::kScreenPlay);
    host->ShowNetSettings(1);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenMultiplayerSettings) << "no hosted session: the expedition's";
    Answer(Game::kSlotMultiplayerSettings, "cancel");
    // The existence of a client is the one thing that changes between the two calls, so it decides
    // which of the two windows opens.
    HLK_Client::CreateInstance();
    game->SetScreenState(Game::kScreenPlay);
    host->ShowNetSettings(1);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenNetworkSetup);
    const auto* setup = dynamic_cast<const HLK_SetupDialog*>(game->GetDialog(Game::kSlotNetworkSetup));
    ASSERT_NE(setup, nullptr);
    // Opened from a running session the set-up window starts in its in-game mode and on the host
    // page.
    EXPECT_EQ(setup->GetMode(), HLK_SetupDialog::kModeInGame);
    EXPECT_EQ(setup->GetPage(), HLK_SetupDialog::kPageHost);
    Answer(Game::kSlotNetworkSetup, "cancel");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_NE(HLK_Client::Instance(), nullptr) << "the running session keeps its client";
    // Cancelling the window leaves the client alone, so the test destroys the one it created.
    HLK_Client::DestroyInstance();
}

TEST_F(GameDialogsTest, AFullLanguageReloadReadsTheTutorialTextsAgainAndDropsTheTechnologyTreesLayout)
{
    IMenuHost* host = IMenuHost::Get();
    ASSERT_NE(host, nullptr);
    // The tutorial list is shared by the whole program, so a copy is taken here and put back at
    // the end.
    const std::vector<TutorialInfo> kept = TutorialDialog::List();
    TutorialDialog::List().clear();
    TutorialInfo info;
    info.name = "first_steps";
    info.text = "old text";
    TutorialDialog::List().push_back(info);
    // The first row names the columns, and the text is taken from the one headed with the current
    // language. The row is matched to the tutorial by its name, first_steps.
    dir.Write("lang/tutorial_locale.csv", "key;" + engLocal::Instance()->GetLanguage() + "\nfirst_steps;Dig here\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // The tree's layout is shared and built ahead of any window. It is prepared here so that there
    // is something for the full reload to drop.
    TechTreeDialog::PrepareLayout();
    ASSERT_NE(TechTreeDialog::SharedLayout(), nullptr);

    // The quick reload keeps both; the full one reads the texts and lets the layout go.
    host->ReloadLanguageTexts(false);
    EXPECT_EQ(TutorialDialog::List()[0].text, "old text");
    EXPECT_NE(TechTreeDialog::SharedLayout(), nullptr);
    host->ReloadLanguageTexts(true);
    // The working folder is put back after the full reload and not before, because the reload
    // reads the lang folder relative to it.
    std::filesystem::current_path(previous);
    EXPECT_EQ(TutorialDialog::List()[0].text, "Dig here");
    EXPECT_EQ(TechTreeDialog::SharedLayout(), nullptr);
    TutorialDialog::List() = kept;
}

TEST_F(GameDialogsTest, TheSecretRecipesPanelOpensTheTreeWithItsRecipesMarkedOrTheInventory)
{
    IMenuHost* host = IMenuHost::Get();
    ASSERT_NE(host, nullptr);
    // Outside the technology modes the tree has no window and the game is given back.
    LevelConfig::Instance()->GetHeader()->gameKind = 0;
    // The host returns null when the tree gets no window, so a caller has to check the pointer
    // before using the tree.
    EXPECT_EQ(host->ShowTechTree(), nullptr);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FALSE(game->IsPaused());

    LevelConfig::Instance()->GetHeader()->gameKind = 2;
    dir.Write(
        "Layouts/mess_secret_recipes.xml",
        R"(<root size="400|300"><obj class="button" name="voduv_tree" var="voduv_tree" center="200|150" size="80|30"/></root>)");
    // The switch surrounds just the constructor, because that is where the panel reads its layout
    // file.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // The panel is held by this reference and not by a slot of the game, so the game's updates do
    // not reach it and the test has to update it itself.
    Ref<Dialog> panel(new Dialog(String("mess_secret_recipes"), true, false));
    std::filesystem::current_path(previous);
    (new SecretRecipesDialogBehaviour({4, 7}))->AttachTo(panel.Get());
    panel->Show();
    engLayoutObject* voduvTree = panel->FindElement("voduv_tree");
    ASSERT_NE(voduvTree, nullptr);
    // The pointer is moved onto the button before the release is queued, in the order a real click
    // would have. Queuing does nothing yet; the panel's update below delivers the request.
    const vec2f at = voduvTree->GetWorldPosition();
    panel->GetLayout()->HandleInput(engLayoutObject::kMove,
                                    vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
    panel->GetLayout()->PushRequest(voduvTree, engLayoutObject::kRequestEvent, "voduv_tree",
                                    engRequestParam::FromText("unclick"));
    panel->Update(0.0f);
    EXPECT_TRUE(panel->IsClosed());
    auto* tree = dynamic_cast<TechTreeDialog*>(game->GetDialog(Game::kSlotTechTree));
    ASSERT_NE(tree, nullptr);
    // The numbers given to the behaviour reach the tree in the same order, so the panel decides
    // which recipes are marked there.
    EXPECT_EQ(tree->GetMarkedRecipes(), (std::vector<int32_t>{4, 7}));
    EXPECT_EQ(game->GetScreenState(), Game::kScreenTechTree);
    Answer(Game::kSlotTechTree, "cancel");

    // The inventory opens, and asked again stays open.
    InventoryDialog* inventory = host->ShowInventory();
    ASSERT_NE(inventory, nullptr);
    // Here the host's opener differs from the game's own: a second ShowInventory(true) closes the
    // window, while the host hands back the one that is open.
    EXPECT_EQ(host->ShowInventory(), inventory);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenInventory);
}

// Steps the timer by hand around the 5 s delay. The two queued results differ in their number of
// rows, which tells afterwards which of them was shown.
TEST_F(GameDialogsTest, AHostedGamesEndShowsItsStatisticsAfterTheDelayOnce)
{
    HLK_EndStatisticsData data;
    data.result = true;
    data.rows = {{0, "Ann", 3, 1, 40, 2, 90}, {1, "Bo", 1, 2, 10, 0, 30}};
    IHLK_ClientHost::Get().QueueEndStatistics(data, 5.0f);
    // A second end queued meanwhile replaces the first.
    data.rows.pop_back();
    IHLK_ClientHost::Get().QueueEndStatistics(data, 5.0f);
    // 4.9 s is just short of the delay. The next 0.2 s bring the total to 5.1 s, and the table
    // opens.
    engTimerManager::Instance()->Update(4.9f);
    EXPECT_EQ(game->GetDialog(Game::kSlotNetworkEndStatistics), nullptr) << "not before the delay";
    engTimerManager::Instance()->Update(0.2f);
    auto* statistics = dynamic_cast<HLK_EndStatistic*>(game->GetDialog(Game::kSlotNetworkEndStatistics));
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenNetworkEndStatistics);
    // A single line shows that the second result was used, since the first had two rows.
    EXPECT_EQ(statistics->GetLines().size(), 1u);
    // Another end while the table is open keeps it.
    game->ShowHostedEndStatistics(data);
    EXPECT_EQ(game->GetDialog(Game::kSlotNetworkEndStatistics), statistics);
    Answer(Game::kSlotNetworkEndStatistics, "cancel");
    EXPECT_EQ(game->GetDialog(Game::kSlotNetworkEndStatistics), nullptr);
    engTimerManager::Instance()->Update(5.0f);
}

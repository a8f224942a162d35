// The game's modal windows: the openers store the state they open over, the frame hands each
// window's result to its handler, and closing a window gives the stored state back.
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/portable/Portable.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/support/TempDir.h"

#include <filesystem>

using gametest::GameTest;

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

class GameDialogsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/");
        std::filesystem::create_directories(dir / "saves/slot0");
        game = PlayingGame();
    }
    void TearDown() override
    {
        NetworkResultCode = 0;
        GameTest::TearDown();
    }
    // The window in the slot answers the result in the next frame.
    void Answer(Game::DialogSlot slot, const char* result)
    {
        ASSERT_NE(game->GetDialog(slot), nullptr) << result;
        game->GetDialog(slot)->SetResult(HashString(result));
        game->Update(kFrame);
    }
    std::string Layout(Game::DialogSlot slot) const
    {
        const Dialog* dialog = game->GetDialog(slot);
        return dialog ? std::string(dialog->GetLayoutName().c_str()) : std::string();
    }

    testsupport::TempDir dir;
    Game* game = nullptr;
};
} // namespace

TEST_F(GameDialogsTest, TheGameMenuLeadsToItsQuestionsAndBack)
{
    game->ShowGameMenu();
    EXPECT_EQ(game->GetScreenState(), Game::kScreenGameMenu);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(game->GetDialog(Game::kSlotGameMenu)->IsShown());

    struct Step
    {
        Game::DialogSlot slot;
        const char* result;
        int32_t state;
        const char* question;
    };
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
    game->SetDialog(Game::kSlotInventory, new Dialog(String("inventory")));
    game->GetDialog(Game::kSlotInventory)->SetStateTag(Game::kScreenPlay);
    game->SetScreenState(Game::kScreenInventory);
    game->ShowGameMenu();
    EXPECT_EQ(game->GetDialog(Game::kSlotInventory), nullptr);
    EXPECT_EQ(game->GetDialog(Game::kSlotGameMenu)->GetStateTag(), Game::kScreenPlay);
    Answer(Game::kSlotGameMenu, "cancel");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FALSE(game->IsPaused());
}

TEST_F(GameDialogsTest, QuittingSavesLeavesTheNetworkGameAndShowsTheStartMenu)
{
    game->ShowGameMenu();
    Answer(Game::kSlotGameMenu, "quit");
    game->SetNetworkMode(Game::kNetworkAlone);
    NetworkResultCode = 1;
    // The frames before may have auto-saved; the quit writes the world again.
    std::filesystem::remove(dir / "saves/slot0/game1.sav");
    Answer(Game::kSlotQuestion, "ok");
    EXPECT_TRUE(std::filesystem::exists(dir / "saves/slot0/game1.sav"));
    EXPECT_EQ(game->GetScreenState(), Game::kScreenStartDialog);
    EXPECT_EQ(game->GetDialog(Game::kSlotQuestion), nullptr);
    EXPECT_EQ(game->GetDialog(Game::kSlotGameMenu), nullptr);
    EXPECT_EQ(game->GetNetworkMode(), Game::kNetworkAlone);
    EXPECT_EQ(NetworkResultCode, 3);
    EXPECT_TRUE(HLK_Client::IsReleaseRequested());
}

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

TEST_F(GameDialogsTest, OpenersInTheirOwnStateDoNothing)
{
    game->ShowOptions();
    Dialog* options = game->GetDialog(Game::kSlotOptions);
    game->ShowOptions();
    EXPECT_EQ(game->GetDialog(Game::kSlotOptions), options);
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

TEST_F(GameDialogsTest, ThePortalExitSavesAndIsRefusedInACustomWorld)
{
    GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    header->customWorld = 1;
    game->ShowPortalExit();
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotQuestion), nullptr);

    header->customWorld = 0;
    header->levelNumber = 2;
    game->ShowPortalExit();
    EXPECT_EQ(Layout(Game::kSlotQuestion), "mess_portal_exit");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPortalExit);
    Answer(Game::kSlotQuestion, "ok");
    EXPECT_TRUE(std::filesystem::exists(dir / "saves/slot0/game2.sav"));
    EXPECT_EQ(game->GetWindowRequests(), (std::vector<std::string>{"portal passing"}));
}

// The play-throughs' player: the colony's level-up window, which the game opens on its own during
// a run and which pauses it, gets the answer a player gives it, and the game runs on; the main
// menu that waits after the loading is left into play. Here, with
// the game in this process: the play-through program forks its runs from its own process, which
// must hold no game of its own.
#include "Source/Game/app/Game.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/Game/playthrough/WindowAnswers.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kAnswerFrame = 0.05f;

class PlayWindowAnswersTest : public gametest::GameTest
{
};
} // namespace

TEST_F(PlayWindowAnswersTest, ALevelUpWindowGetsItsOkAndTheGameRunsOn)
{
    Game* game = PlayingGame();
    // Nothing to answer in free play.
    EXPECT_FALSE(playsupport::AnswerLevelUp(*game));
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);

    game->ShowLevelUp();
    ASSERT_EQ(game->GetScreenState(), Game::kScreenLevelUp);
    ASSERT_TRUE(game->IsPaused());
    // Left alone the window holds the game paused, frame after frame.
    for (int frame = 0; frame < 20; ++frame)
        game->Update(kAnswerFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenLevelUp);
    EXPECT_TRUE(game->IsPaused());

    // Answered, it closes in the next frame and the game plays again.
    EXPECT_TRUE(playsupport::AnswerLevelUp(*game));
    game->Update(kAnswerFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(game->GetDialog(Game::kSlotLevelUp), nullptr);
    EXPECT_FALSE(playsupport::AnswerLevelUp(*game));
}

TEST_F(PlayWindowAnswersTest, TheMainMenuWaitsUntilTheRunsPlayerGoesOnIntoPlay)
{
    Game* game = PlayingGame();
    EXPECT_FALSE(playsupport::AnswerStartMenu(*game)) << "no menu in free play";
    game->ShowStartMenu();
    ASSERT_EQ(game->GetScreenState(), Game::kScreenStartDialog);
    // Left alone the menu stays.
    for (int frame = 0; frame < 20; ++frame)
        game->Update(kAnswerFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenStartDialog);

    EXPECT_TRUE(playsupport::AnswerStartMenu(*game));
    game->Update(kAnswerFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetStartDialog(), nullptr);
    EXPECT_FALSE(playsupport::AnswerStartMenu(*game));
}

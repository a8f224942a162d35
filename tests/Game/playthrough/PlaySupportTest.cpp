// The play-throughs' player: the colony's level-up window, which the game opens on its own during
// a run and which pauses it, gets the answer a player gives it, and the game runs on.
#include "Source/Game/app/Game.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/Game/playthrough/PlaySupport.h"

#include <gtest/gtest.h>

namespace
{
class PlaySupportTest : public gametest::GameTest
{
};
} // namespace

TEST_F(PlaySupportTest, ALevelUpWindowGetsItsOkAndTheGameRunsOn)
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
        game->Update(playsupport::kStep);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenLevelUp);
    EXPECT_TRUE(game->IsPaused());

    // Answered, it closes in the next frame and the game plays again.
    EXPECT_TRUE(playsupport::AnswerLevelUp(*game));
    game->Update(playsupport::kStep);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(game->GetDialog(Game::kSlotLevelUp), nullptr);
    EXPECT_FALSE(playsupport::AnswerLevelUp(*game));
}

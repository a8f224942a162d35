// The running game shows the dwarves' floating texts among its own.
#include "Source/Game/dwarves/IWorkerTexts.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "tests/Game/app/PaintedGameTest.h"

namespace
{
using WorkerTextsLinkTest = gametest::PaintedGameTest;

// Follows a dwarf's floating text from the IWorkerTexts interface into the running game's own
// list. ShowRisingText() hands back a counted reference, which the caller later passes to
// FollowText() to move the same text while it is still rising. Painting a game comes first, as the
// interface is reached through it.
TEST_F(WorkerTextsLinkTest, ARisingTextJoinsTheGamesFloatingTexts)
{
    Game* game = Paint({"."});
    ASSERT_NE(IWorkerTexts::Get(), nullptr);
    const Ref<ReferenceCount> shown =
        IWorkerTexts::Get()->ShowRisingText(vec2f(30.0f, 40.0f), u"Miner +1", Color4i(0, 255, 0, 255));
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 1u);
    const FlyAwayer& text = *game->GetFlyAwayTexts()[0];
    // Compares addresses: the handle is the very object in the game's list, not a copy.
    EXPECT_EQ(shown.Get(), static_cast<const ReferenceCount*>(&text));
    EXPECT_EQ(text.GetText(), "Miner +1");
    EXPECT_EQ(text.GetPosition(), vec2f(30.0f, 40.0f));
    EXPECT_TRUE(text.IsGain());
    EXPECT_TRUE(text.IsWorldPoint());
    EXPECT_EQ(text.GetColour(), Color4i(0, 255, 0, 255));
}

TEST_F(WorkerTextsLinkTest, AShownTextFollowsItsDwarfUntilItHasFinished)
{
    Game* game = Paint({"."});
    const Ref<ReferenceCount> shown =
        IWorkerTexts::Get()->ShowRisingText(vec2f(30.0f, 40.0f), u"Miner +1", Color4i(0, 255, 0, 255));
    FlyAwayer& text = *game->GetFlyAwayTexts()[0];
    text.Update(0.5f);
    EXPECT_TRUE(IWorkerTexts::Get()->FollowText(*shown, vec2f(90.0f, 20.0f)));
    EXPECT_EQ(text.GetPosition(), vec2f(90.0f, 20.0f));
    EXPECT_FLOAT_EQ(text.GetAge(), 0.5f) << "it goes on rising from where it is";
    EXPECT_TRUE(text.IsGain());
    // The age is now 0.5 + 0.6 = 1.1 and the text has finished. FollowText() then returns false
    // and leaves the position at (90, 20), which tells the caller to stop following.
    text.Update(0.6f);
    EXPECT_FALSE(IWorkerTexts::Get()->FollowText(*shown, vec2f(0.0f, 0.0f)));
    EXPECT_EQ(text.GetPosition(), vec2f(90.0f, 20.0f));
}
} // namespace

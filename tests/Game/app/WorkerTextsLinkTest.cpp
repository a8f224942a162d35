// The running game shows the dwarves' floating texts among its own.
#include "Source/Game/dwarves/IWorkerTexts.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "tests/Game/app/PaintedGameTest.h"

namespace
{
using WorkerTextsLinkTest = gametest::PaintedGameTest;

TEST_F(WorkerTextsLinkTest, ARisingTextJoinsTheGamesFloatingTexts)
{
    Game* game = Paint({"."});
    ASSERT_NE(IWorkerTexts::Get(), nullptr);
    const Ref<ReferenceCount> shown =
        IWorkerTexts::Get()->ShowRisingText(vec2f(30.0f, 40.0f), u"Miner +1", Color4i(0, 255, 0, 255));
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 1u);
    const FlyAwayer& text = *game->GetFlyAwayTexts()[0];
    EXPECT_EQ(shown.Get(), static_cast<const ReferenceCount*>(&text));
    EXPECT_EQ(text.GetText(), "Miner +1");
    EXPECT_EQ(text.GetPosition(), vec2f(30.0f, 40.0f));
    EXPECT_TRUE(text.IsGain());
    EXPECT_TRUE(text.IsWorldPoint());
    EXPECT_EQ(text.GetColour(), Color4i(0, 255, 0, 255));
}
} // namespace

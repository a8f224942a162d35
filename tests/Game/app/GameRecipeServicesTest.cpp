// The running game's answers to the recipe book: the crafts its job manager still has queued.
#include "Source/Game/items/Reciper.h"
#include "tests/Game/app/PaintedGameTest.h"

namespace
{
using GameRecipeServicesTest = gametest::PaintedGameTest;

TEST_F(GameRecipeServicesTest, TheQueuedCraftsAreTheJobManagersOrdersNotStartedYet)
{
    Paint({"."});
    std::vector<AIManager::CraftingOrder>& queue = AIManager::Instance()->GetCraftingOrders();
    queue.push_back({12, 3, 1, 0});
    queue.push_back({12, 3, 2, 1});
    queue.push_back({12, 3, 3, 0});
    queue.push_back({12, 4, 4, 0});
    EXPECT_EQ(Reciper::Services().CountQueuedCrafts(3), 2) << "the started one is being crafted";
    EXPECT_EQ(Reciper::Services().CountQueuedCrafts(4), 1);
    EXPECT_EQ(Reciper::Services().CountQueuedCrafts(5), 0);
    queue.clear();
}
} // namespace

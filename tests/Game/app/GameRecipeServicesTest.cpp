// The running game's answers to the recipe book: the crafts its job manager still has queued.
#include "Source/Game/items/Reciper.h"
#include "tests/Game/app/PaintedGameTest.h"

namespace
{
using GameRecipeServicesTest = gametest::PaintedGameTest;

TEST_F(GameRecipeServicesTest, TheQueuedCraftsAreTheJobManagersOrdersNotStartedYet)
{
    Paint({"."});
    // The crafting queue, the one the assignment pass serves.
    std::vector<AIManager::VoduvOrder>& queue = AIManager::Instance()->GetVoduvOrders();
    queue.push_back({.workplace = 12, .resource = 3, .group = 1});
    queue.push_back({.workplace = 12, .resource = 3, .group = 2, .started = 1});
    queue.push_back({.workplace = 12, .resource = 3, .group = 3});
    queue.push_back({.workplace = 12, .resource = 4, .group = 4});
    EXPECT_EQ(Reciper::Services().CountQueuedCrafts(3), 2) << "the started one is being crafted";
    EXPECT_EQ(Reciper::Services().CountQueuedCrafts(4), 1);
    EXPECT_EQ(Reciper::Services().CountQueuedCrafts(5), 0);
    queue.clear();
}
} // namespace

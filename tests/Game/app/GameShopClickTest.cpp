// World clicks near the shop and on cells whose handlers take clicks: the square of cells around
// the one above the shop offers to enter it, and a cell handler is offered the chosen resource
// before the click becomes an order. What the shop sold falls at the shop when its window closes.
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IClickCellHandler.h"
#include "tests/Game/app/PaintedGameTest.h"

#include <string>
#include <vector>

namespace
{
// Keeps every cell it is offered but takes just the one at (1, 1), so a single handler shows both
// a click that stops with it and one that goes on.
class CellCatcher : public GameBehaviour, public IClickCellHandler
{
public:
    bool OnClickCell(const CellPos& cell, int32_t resource) override
    {
        // Recorded before the answer is chosen, so refused clicks are listed too.
        clicks.push_back({cell.x, cell.y, resource});
        return cell.x == 1 && cell.y == 1;
    }
    std::vector<std::vector<int32_t>> clicks;
};

class GameShopClickTest : public gametest::PaintedGameTest
{
protected:
    bool Click(Game* game, int32_t x, int32_t y)
    {
        const vec2i p = Centre(x, y);
        return game->OnWorldClick(static_cast<float>(p.x), static_cast<float>(p.y), true);
    }
    // No open menu counts as no offer, so callers can ask after any click without checking for a
    // menu first.
    static bool OffersShop(const Game* game)
    {
        const ActionMenu* menu = game->GetActionMenu();
        if (!menu)
            return false;
        for (const ActionMenu::Item& item : menu->GetItems())
            if (item.kind == ActionMenu::kEnterShop)
                return true;
        return false;
    }
};

TEST_F(GameShopClickTest, TheSquareAroundTheCellAboveTheShopOffersToEnterIt)
{
    dir.Write("data/items.xml", R"(<items><item name="shop" properties="shop"/></items>)");
    Game* game = Paint({"xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx"});
    World* world = game->GetWorld();
    // Without a shop in the world its shop cell offers nothing.
    EXPECT_TRUE(Click(game, 0, 0));
    EXPECT_FALSE(OffersShop(game));
    ASSERT_NE(world->CreateItemEntity(world->FindItem(HashString("shop")), CellPos{3, 3}, nullptr, -1), nullptr);
    // The shop cell is set apart from the shop entity, and the offer is centred one cell above it:
    // for (3, 3) the middle is (3, 2).
    world->SetShopCell(CellPos{3, 3});
    // One string per row and one character per column, so the result reads like the painted map.
    // The marks expected are x 2 to 4 and y 1 to 3: the shop's own cell lies in the bottom row of
    // the square, and the cell under it at (3, 4) is already outside.
    std::vector<std::string> offered(6, std::string(7, '.'));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 7; ++x)
        {
            EXPECT_TRUE(Click(game, x, y));
            // Judged right after each click, so a shop offer left over from the previous cell
            // would show up here as a wrong mark, for instance at (5, 1) after (4, 1).
            if (OffersShop(game))
                offered[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'S';
        }
    EXPECT_EQ(offered, (std::vector<std::string>{".......", "..SSS..", "..SSS..", "..SSS..", ".......", "......."}));
}

TEST_F(GameShopClickTest, ACellHandlerIsOfferedTheChosenResourceAndMayTakeTheClick)
{
    Game* game = Paint({"....", "....", "####"});
    GameObjectManager* manager = GameObjectManager::Instance();
    auto* object = new GameObject(String("table"), true, false);
    auto* catcher = new CellCatcher();
    object->AddComponent(catcher);
    manager->Update(0.01f);
    EXPECT_TRUE(Click(game, 1, 1)) << "the handler took the click";
    EXPECT_EQ(game->GetActionMenu(), nullptr);
    Click(game, 2, 2);
    // No resource was chosen, so both offers carry -1. The second cell is listed although the
    // handler refused it.
    EXPECT_EQ(catcher->clicks, (std::vector<std::vector<int32_t>>{{1, 1, -1}, {2, 2, -1}}));
    EXPECT_EQ(GameInput::CollectClickCellHandlers(), (std::vector<IClickCellHandler*>{catcher}));
}
} // namespace

TEST_F(GameShopClickTest, TheGoodsBoughtFallAtTheShopWhenTheWindowCloses)
{
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="stone" application="block" build="rock"/>
        <resource name="gold" application="money" properties="money"/>
        <resource name="ore" application="mining" shop_count="3" shop_cost="2"/></resources>)");
    Game* game = Paint({".......", ".......", ".......", ".......", "xxxxxxx"});
    World* world = game->GetWorld();
    // There is no shop entity in this world; the shop cell alone decides where the goods land.
    world->SetShopCell(CellPos{3, 2});
    const int32_t gold = world->FindResourceIndex(HashString("gold"));
    world->GetResource(gold)->SetStockCount(10);
    game->ShowShop();
    auto* shop = dynamic_cast<ShopDialog*>(game->GetDialog(Game::kSlotShop));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenShop);
    EXPECT_EQ(shop->GetCurrentCategory(), 1);
    ASSERT_TRUE(shop->Buy(0));
    // One purchase costs shop_cost once for the whole lot: 10 - 2 = 8, not 2 for each of the three
    // pieces.
    EXPECT_EQ(world->GetStockCount(gold), 8);
    EXPECT_TRUE(world->GetDroppedEntities().empty()) << "nothing falls while the window is open";
    // Cancelling closes the window but does not undo the purchase: the gold stays spent and the
    // goods still arrive.
    shop->SetResult(HashString("cancel"));
    game->Update(1.0f / 60.0f);
    EXPECT_EQ(game->GetDialog(Game::kSlotShop), nullptr);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    // The lot of shop_count="3" falls as three separate entities, not as one stack.
    ASSERT_EQ(world->GetDroppedEntities().size(), 3u);
    const float side = static_cast<float>(world->GetCellSize());
    for (const Ref<DynamicEntity>& entity : world->GetDroppedEntities())
    {
        EXPECT_EQ(entity->GetResource(), world->FindResourceIndex(HashString("ore")));
        // The middle of column 3 is at 3.5 cell sides. The tolerance of one side lets the pieces
        // scatter between 2.5 and 4.5.
        EXPECT_NEAR(entity->GetTransform()->GetPosition().x, 3.5f * side, side);
    }
}

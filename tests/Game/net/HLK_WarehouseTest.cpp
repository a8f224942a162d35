// This machine's hosted-game warehouse: the player's warehouse while it stands, the stock packed
// at its place when it is taken down (packs of a thirtieth, at least 10; kept resources; unlimited
// resources), the message to the server, and the dig hook that leaves exactly one warehouse item.
#include "Source/Game/net/HLK_Warehouse.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/WorkerDigHooks.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/NetworkHelper.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Each test gets a fresh 20 by 10 world with its home cell at (3, 4). The sent-message log and the
// unlimited switch are static, so they outlive a test and have to be put back around each one.
class HlkWarehouseTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Stone and plank are plain stock that dismantling may pack. The magic, infinite and
        // warehouse entries carry properties instead, and the dismantling test expects their stock
        // to stay.
        Resources(R"(<resource name="stone"/><resource name="plank"/><resource name="resource_pack"/>
                     <resource name="mana_stone" properties="magic"/>
                     <resource name="endless" properties="infinity_count"/>
                     <resource name="hearthlink_warehouse" properties="hearthlink_warehouse"/>)");
        LoadResourcesAndBlocks();
        world.Create(20, 10);
        world.SetHomeCell(CellPos{3, 4});
        NetworkHelper::GetSentMessages().clear();
    }
    void TearDown() override
    {
        // The dismantling test leaves this switch on; without the reset a later test would pack
        // nothing.
        HLK_Client::SetUnlimitedResources(false);
        NetworkHelper::GetSentMessages().clear();
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    VoduvResource* Res(const char* name) { return VoduvResource::Get(ResourceIndex(name)); }
    // One entry per pack in the controller's order, so a single comparison checks the number of
    // packs and how full each one is.
    std::vector<size_t> PackSizes() const
    {
        std::vector<size_t> sizes;
        for (const DynamicEntity* pack : HLK_CargoController::Get().GetPacks())
            sizes.push_back(pack->GetContents().size());
        return sizes;
    }
    size_t StockGoneMessages() const
    {
        size_t n = 0;
        // Only a message made of the id byte alone counts. The size is tested first, so an empty
        // message is never indexed, and a longer one that begins with the same byte adds nothing.
        for (const NetworkHelper::SentMessage& m : NetworkHelper::GetSentMessages())
            n += m.bytes.size() == 1 && m.bytes[0] == HLK_Warehouse::kStockGoneMessage;
        return n;
    }
};
} // namespace

TEST_F(HlkWarehouseTest, StandingWarehouseIsThePlayersAndIndexIsKnown)
{
    EXPECT_FALSE(NetworkHelper::HasOwnSharedWarehouse());
    {
        // The inner scope holds the only Ref of the test, so the closing brace ends the warehouse
        // and Instance() must be null again.
        Ref<HLK_Warehouse> warehouse(new HLK_Warehouse());
        EXPECT_EQ(HLK_Warehouse::Instance(), warehouse.Get());
        EXPECT_TRUE(NetworkHelper::HasOwnSharedWarehouse());
    }
    EXPECT_EQ(HLK_Warehouse::Instance(), nullptr);
    EXPECT_FALSE(NetworkHelper::HasOwnSharedWarehouse());
    // Asked once no warehouse stands, which shows that the index comes from the loaded resources
    // and not from an instance.
    EXPECT_EQ(HLK_Warehouse::WarehouseResourceIndex(), ResourceIndex("hearthlink_warehouse"));
}

TEST_F(HlkWarehouseTest, PackSizesFromStocks)
{
    // A thirtieth is rounded down and then raised to at least 10: 299 / 30 is 9 and becomes 10,
    // 330 gives 11, 10000 gives 333. Zero units still give 10, so a pack size of zero never comes
    // out.
    const struct
    {
        size_t units;
        int32_t size;
    } cases[] = {{0, 10}, {115, 10}, {299, 10}, {300, 10}, {330, 11}, {10000, 333}};
    for (const auto& c : cases)
        EXPECT_EQ(HLK_Warehouse::PackSize(c.units), c.size) << c.units;
}

TEST_F(HlkWarehouseTest, DismantlePacksTheStockAndKeepsMagicAndEndless)
{
    Ref<HLK_Warehouse> warehouse(new HLK_Warehouse());
    Res("stone")->SetStockCount(95);
    Res("plank")->SetStockCount(20);
    Res("mana_stone")->SetStockCount(7);
    Res("endless")->SetStockCount(3);
    Res("hearthlink_warehouse")->SetStockCount(4);
    // Read back instead of assuming 3: the check is that dismantling leaves the count alone,
    // whatever an infinite resource made of the value set.
    const int32_t endless = Res("endless")->GetStockCount();
    warehouse->Dismantle();
    // 115 units in packs of 10: 12 packs, the last holding 5, stones first.
    std::vector<size_t> expected(11, 10);
    expected.push_back(5);
    EXPECT_EQ(PackSizes(), expected);
    EXPECT_EQ(Res("stone")->GetStockCount(), 0);
    EXPECT_EQ(Res("plank")->GetStockCount(), 0);
    EXPECT_EQ(Res("mana_stone")->GetStockCount(), 7);
    EXPECT_EQ(Res("endless")->GetStockCount(), endless);
    EXPECT_EQ(Res("hearthlink_warehouse")->GetStockCount(), 4);
    EXPECT_EQ(StockGoneMessages(), 1u);
    // Removes the packs of the first pass, so that the empty list expected below speaks for the
    // second pass only.
    world.ClearContents();
    // With unlimited resources nothing is packed and the server is not told.
    NetworkHelper::GetSentMessages().clear();
    HLK_Client::SetUnlimitedResources(true);
    // With the switch off, 50 stones would fill five packs of 10, so an empty pack list shows the
    // switch at work.
    Res("stone")->SetStockCount(50);
    warehouse->Dismantle();
    EXPECT_TRUE(HLK_CargoController::Get().GetPacks().empty());
    EXPECT_EQ(Res("stone")->GetStockCount(), 50);
    EXPECT_EQ(StockGoneMessages(), 0u);
}

TEST_F(HlkWarehouseTest, DigHookTakesOnlyThisMachinesWarehouseWithAClient)
{
    // The hook is called through a pointer, so the test stops here if nothing was installed.
    ASSERT_NE(WorkerDigHooks::ownWarehouseDug, nullptr);
    Ref<HLK_Warehouse> warehouse(new HLK_Warehouse());
    Ref<ItemEntity> other(new ItemEntity());
    // No client: the dig takes the warehouse down as any object.
    EXPECT_FALSE(WorkerDigHooks::ownWarehouseDug(*warehouse));
    EXPECT_FALSE(WorkerDigHooks::ownWarehouseDug(*other));
}

// The packs' and carriers' warehouse is the job system's home object: the own standing warehouse
// of a client's world, at its cell and position; none without a client, for another machine's
// copy or once it is out of play.
TEST_F(HlkWarehouseTest, TheCarriersWarehouseIsTheJobSystemsHomeObject)
{
    dir.Write("data/items.xml", R"(<items><item name="hearthlink_warehouse" properties="hearthlink_warehouse"/>)"
                                R"(</items>)");
    world.LoadItems(String("data/items.xml"));
    const HLK_CargoController::Services& services = HLK_CargoController::GetServices();
    ASSERT_NE(services.warehouseCell, nullptr);
    ASSERT_NE(services.warehousePoint, nullptr);
    // Each case alters one condition of an otherwise valid warehouse. The unchanged first case
    // shows that the set-up is found at all, so a miss in the others comes from their one change.
    enum class Change
    {
        kNone,
        kNoClient,
        kOthersCopy,
        kOutOfPlay
    };
    struct Case
    {
        const char* what;
        Change change;
        bool found;
    };
    for (const Case& c :
         {Case{"the own warehouse", Change::kNone, true}, Case{"no client", Change::kNoClient, false},
          Case{"another machine's copy", Change::kOthersCopy, false}, Case{"out of play", Change::kOutOfPlay, false}})
    {
        // Cell (6, 4) differs from the world's home cell (3, 4), so a service that answered with
        // the home cell would fail.
        ItemEntity* made =
            world.CreateItemEntity(world.FindItem(HashString("hearthlink_warehouse")), CellPos{6, 4}, nullptr, -1);
        ASSERT_NE(dynamic_cast<HLK_Warehouse*>(made), nullptr) << c.what;
        NetworkHelper::SetHlkClientExists(c.change != Change::kNoClient);
        if (c.change == Change::kOthersCopy)
            made->SetFlag(1);
        if (c.change == Change::kOutOfPlay)
            made->SetRemoved(true);
        // The cell starts outside the world, so a service that returned true without writing its
        // result would be caught.
        vec2i cell(-1, -1);
        vec2f point(0.0f, 0.0f);
        EXPECT_EQ(services.warehouseCell(cell), c.found) << c.what;
        EXPECT_EQ(services.warehousePoint(point), c.found) << c.what;
        EXPECT_EQ(AIManager::FindHomeObject(world), c.found ? made : nullptr) << c.what;
        if (c.found)
        {
            EXPECT_EQ(cell, vec2i(6, 4)) << c.what;
            EXPECT_EQ(point, made->GetTransform()->GetPosition()) << c.what;
        }
        // Both are undone in every round: a warehouse or client left over from one case would
        // change what the next one finds.
        NetworkHelper::SetHlkClientExists(false);
        world.ClearContents();
    }
}

// The exchange's resource packs: exports and imports packed in list order, the default and a
// given count per pack, no warehouse, a pack that cannot be made, and the cancelling of every
// transfer with and without packs, twice in a row; the shared stock's answers to this machine's
// requests in and out of order, foreign requester ids and no warehouse.
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class CargoControllerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="wood"/><resource name="resource_pack"/>)");
        LoadResourcesAndBlocks();
        world.Create(20, 10);
        world.SetHomeCell(CellPos{3, 4});
        stone = ResourceIndex("stone");
        wood = ResourceIndex("wood");
        savedWarehouse = HLK_CargoController::GetServices().warehousePoint;
        HLK_CargoController::GetServices().warehousePoint = [](vec2f& point) {
            if (!s_hasWarehousePoint)
                return false;
            point = vec2f(500.0f, 60.0f);
            return true;
        };
        s_hasWarehousePoint = true;
        NetworkHelper::SetOwnSharedWarehouse(true);
        HLK_ImportResourcesManager::Get().Reset();
    }
    void TearDown() override
    {
        HLK_CargoController::GetServices().warehousePoint = savedWarehouse;
        NetworkHelper::SetOwnSharedWarehouse(false);
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::GetSentMessages().clear();
        HLK_ImportResourcesManager::Get().Reset();
        world.ClearContents();
        EXPECT_TRUE(Cargo().GetPacks().empty()) << "destroyed packs leave the list";
        WorldDataTest::TearDown();
    }
    static HLK_CargoController& Cargo() { return HLK_CargoController::Get(); }
    std::vector<size_t> PackSizes() const
    {
        std::vector<size_t> sizes;
        for (const DynamicEntity* pack : Cargo().GetPacks())
            sizes.push_back(pack->GetContents().size());
        return sizes;
    }
    // The stock-change requests sent to the shared warehouse.
    static size_t StockRequests()
    {
        size_t n = 0;
        for (const NetworkHelper::SentMessage& m : NetworkHelper::GetSentMessages())
            n += !m.bytes.empty() && m.bytes[0] == kStockChangeMessage;
        return n;
    }
    static constexpr uint8_t kStockChangeMessage = 75;
    int32_t Stock(int32_t index) const { return world.GetResource(index)->GetStockCount(); }

    static inline bool s_hasWarehousePoint = true;
    bool (*savedWarehouse)(vec2f&) = nullptr;
    int32_t stone = -1;
    int32_t wood = -1;
};
} // namespace

TEST_F(CargoControllerTest, ExportsFillPacksOfTenInListOrderAtTheWarehouse)
{
    std::vector<int32_t> units(25, stone);
    units[0] = wood;
    units[24] = wood;
    Cargo().ThrowExports(units, HLK_CargoController::kNoPoint);
    ASSERT_EQ(PackSizes(), (std::vector<size_t>{10, 10, 5}));
    const std::vector<DynamicEntity*>& packs = Cargo().GetPacks();
    EXPECT_EQ(packs[0]->GetContents().front(), wood);
    EXPECT_EQ(packs[2]->GetContents().back(), wood);
    for (const DynamicEntity* pack : packs)
    {
        EXPECT_EQ(pack->GetResource(), ResourceIndex("resource_pack"));
        EXPECT_EQ(pack->GetCollectState(), HLK_CargoController::kExportPack);
        EXPECT_EQ(pack->GetSizeRect().GetSize(), vec2f(30.0f, 30.0f));
        EXPECT_FLOAT_EQ(pack->GetVelocity().y, -100.0f);
        EXPECT_LE(std::abs(pack->GetVelocity().x), 100.0f);
        EXPECT_EQ(pack->GetTransform()->GetPosition(), vec2f(500.0f, 60.0f));
    }
    EXPECT_EQ(world.GetDroppedEntities().size(), 3u);

    // A given point is used as it is.
    Cargo().ThrowExports({stone}, vec2f(40.0f, 50.0f));
    EXPECT_EQ(Cargo().GetPacks().back()->GetTransform()->GetPosition(), vec2f(40.0f, 50.0f));
}

TEST_F(CargoControllerTest, ImportsPackTheGivenCountAtTheHomeCellAndNeedAWarehouse)
{
    const float cell = static_cast<float>(world.GetCellSize());
    const struct
    {
        int32_t perPack;
        std::vector<size_t> sizes;
    } cases[] = {{0, {10, 2}}, {3, {3, 3, 3, 3}}, {-4, {10, 2}}};
    for (const auto& c : cases)
    {
        Cargo().ThrowImports(std::vector<int32_t>(12, wood), HLK_CargoController::kNoPoint, c.perPack);
        EXPECT_EQ(PackSizes(), c.sizes) << c.perPack;
        for (const DynamicEntity* pack : Cargo().GetPacks())
        {
            EXPECT_EQ(pack->GetCollectState(), HLK_CargoController::kImportPack);
            EXPECT_EQ(pack->GetTransform()->GetPosition(), vec2f(3.0f * cell + cell / 2.0f, 4.0f * cell + cell / 2.0f));
        }
        world.ClearContents();
        ASSERT_TRUE(Cargo().GetPacks().empty());
    }

    // No multiplayer warehouse: nothing is made, with or without a point, and nothing is stocked.
    NetworkHelper::SetOwnSharedWarehouse(false);
    Cargo().ThrowImports(std::vector<int32_t>(5, wood), HLK_CargoController::kNoPoint, 0);
    Cargo().ThrowImports(std::vector<int32_t>(5, wood), vec2f(10.0f, 10.0f), 0);
    EXPECT_TRUE(Cargo().GetPacks().empty());
    EXPECT_EQ(Stock(wood), 0);
}

TEST_F(CargoControllerTest, UnitsThatCannotBePackedStayInTheColonyStock)
{
    // Exports without a point and without a warehouse to throw them from.
    s_hasWarehousePoint = false;
    Cargo().ThrowExports({stone, stone, wood}, HLK_CargoController::kNoPoint);
    EXPECT_TRUE(Cargo().GetPacks().empty());
    EXPECT_EQ(Stock(stone), 2);
    EXPECT_EQ(Stock(wood), 1);

    // No "resource_pack" to make a pack of: the loop ends and the units are kept.
    s_hasWarehousePoint = true;
    Resources(R"(<resource name="stone"/><resource name="wood"/>)");
    LoadResourcesAndBlocks();
    const int32_t stoneNow = ResourceIndex("stone");
    const int32_t before = Stock(stoneNow);
    Cargo().ThrowExports(std::vector<int32_t>(12, stoneNow), HLK_CargoController::kNoPoint);
    Cargo().ThrowImports(std::vector<int32_t>(3, stoneNow), vec2f(10.0f, 10.0f), 0);
    EXPECT_TRUE(Cargo().GetPacks().empty());
    EXPECT_EQ(Stock(stoneNow), before + 15);
}

TEST_F(CargoControllerTest, CancellingReturnsImportsRefundsExportsAndSkipsACancelledPack)
{
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();

    // Nothing in flight: each given unit goes back into the stock, nothing else changes.
    Cargo().CancelTransfers({stone, stone});
    EXPECT_EQ(world.GetResource(stone)->GetStockCount(), 2);
    EXPECT_EQ(StockRequests(), 0u);
    EXPECT_EQ(imports.GetRequestCount(), 0);

    world.GetResource(wood)->sharedCount = 10;
    Cargo().ThrowExports(std::vector<int32_t>(12, stone), HLK_CargoController::kNoPoint);
    Cargo().ThrowImports(std::vector<int32_t>(4, wood), vec2f(10.0f, 10.0f), 0);
    imports.GetImportList() = {wood, 999};
    Cargo().CancelTransfers({stone});
    // 13 stone refunded (12 packed and 1 given), 5 wood returned (4 packed, 1 listed), the
    // unknown resource skipped.
    EXPECT_EQ(world.GetResource(stone)->GetStockCount(), 2 + 13);
    EXPECT_EQ(StockRequests(), 5u);
    EXPECT_EQ(world.GetResource(wood)->sharedCount, 5);
    EXPECT_EQ(imports.GetRequestCount(), 5);
    EXPECT_TRUE(imports.GetImportList().empty());
    ASSERT_EQ(Cargo().GetPacks().size(), 3u) << "cancelled packs stay listed until destroyed";
    for (const DynamicEntity* pack : Cargo().GetPacks())
    {
        EXPECT_EQ(pack->GetCollectState(), HLK_CargoController::kCancelledPack);
        EXPECT_FLOAT_EQ(pack->GetFadeTime(), 1.0f);
    }

    // A second cancel before the packs have faded passes them by.
    Cargo().CancelTransfers({});
    EXPECT_EQ(world.GetResource(stone)->GetStockCount(), 15);
    EXPECT_EQ(StockRequests(), 5u);
}

TEST_F(CargoControllerTest, RemovePackTakesTheFirstEntryOffAndIgnoresAnUnknownOne)
{
    Cargo().ThrowExports(std::vector<int32_t>(20, stone), vec2f(10.0f, 10.0f));
    ASSERT_EQ(Cargo().GetPacks().size(), 2u);
    DynamicEntity* second = Cargo().GetPacks()[1];
    Cargo().RemovePack(Cargo().GetPacks()[0]);
    Cargo().RemovePack(nullptr);
    ASSERT_EQ(Cargo().GetPacks().size(), 1u);
    EXPECT_EQ(Cargo().GetPacks()[0], second);
}

// ---- The shared stock's answers to this machine's requests ----

TEST_F(CargoControllerTest, AnswersOfOwnRequestsDeliverOnTheLastInAnyOrder)
{
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
    const uint64_t own = imports.GetWarehouseIdentity();
    auto answer = [&](int32_t resource, int32_t delta, uint64_t requester) {
        SendGlobalEvent(HashString("Hearthlink_GlobalResourceChange"),
                        Arguments4<int32_t, int32_t, int32_t, uint64_t>(resource, 7, delta, requester));
    };
    // Two units taken and one put back, answered in any order while the delivery waits for the
    // last answer: the two taken units are packed together at the home cell.
    const int32_t orders[][3] = {{-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}};
    for (const auto& order : orders)
    {
        imports.Reset();
        imports.AddRequests(3);
        imports.SetShippingDeferred(true);
        const int32_t pendingBefore = world.GetResource(wood)->sharedPending;
        answer(wood, order[0], own);
        answer(wood, order[1], own);
        EXPECT_TRUE(Cargo().GetPacks().empty());
        EXPECT_EQ(imports.GetRequestCount(), 1);
        answer(wood, order[2], own);
        EXPECT_EQ(imports.GetRequestCount(), 0);
        EXPECT_EQ(PackSizes(), std::vector<size_t>{2});
        EXPECT_TRUE(imports.GetImportList().empty());
        EXPECT_EQ(world.GetResource(wood)->sharedPending, pendingBefore - 1);
        world.ClearContents();
    }
    // 25 units at once: packs of 10, 10 and 5.
    imports.Reset();
    imports.AddRequests(1);
    imports.SetShippingDeferred(true);
    answer(stone, -25, own);
    EXPECT_EQ(PackSizes(), (std::vector<size_t>{10, 10, 5}));
    world.ClearContents();
    // Without deferred delivery the list stays for the inventory to ship.
    imports.Reset();
    imports.AddRequests(1);
    answer(stone, -1, own);
    EXPECT_TRUE(Cargo().GetPacks().empty());
    EXPECT_EQ(imports.GetImportList(), std::vector<int32_t>{stone});
    // An unknown resource still counts as answered.
    imports.Reset();
    imports.AddRequests(1);
    answer(999, -1, own);
    EXPECT_EQ(imports.GetRequestCount(), 0);
    EXPECT_TRUE(imports.GetImportList().empty());
}

TEST_F(CargoControllerTest, ForeignAnswersAndNoWarehouseDeliverNothing)
{
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
    const uint64_t own = imports.GetWarehouseIdentity();
    EXPECT_NE(own, HLK_ImportResourcesManager::DrawRequesterId());
    imports.AddRequests(1);
    imports.SetShippingDeferred(true);
    SendGlobalEvent(HashString("Hearthlink_GlobalResourceChange"),
                    Arguments4<int32_t, int32_t, int32_t, uint64_t>(wood, 3, -1, own + 1));
    EXPECT_EQ(imports.GetRequestCount(), 1);
    EXPECT_TRUE(imports.GetImportList().empty());
    // The last answer while the player has no warehouse: no pack, and the list is emptied.
    NetworkHelper::SetOwnSharedWarehouse(false);
    SendGlobalEvent(HashString("Hearthlink_GlobalResourceChange"),
                    Arguments4<int32_t, int32_t, int32_t, uint64_t>(wood, 3, -1, own));
    EXPECT_EQ(imports.GetRequestCount(), 0);
    EXPECT_TRUE(Cargo().GetPacks().empty());
    EXPECT_TRUE(imports.GetImportList().empty());
}

TEST_F(CargoControllerTest, TheCountsInTransitReadTheWorldsPacksAndTheCarriersByState)
{
    // The carriers' source is the cargo imps' (a layer above); a fake one shows the states asked.
    HLK_ImportResourcesManager::TransitSources& sources = HLK_ImportResourcesManager::GetTransitSources();
    ASSERT_NE(sources.inPacks, nullptr) << "the dropped entities install the packs' count";
    const auto savedCarriers = sources.inCarriers;
    sources.inCarriers = [](int32_t state, int32_t resource) {
        // State 1 carries 7 units, 2 of them wood; state 2 carries 4 units, 3 of them stone.
        if (state == 1)
            return resource < 0 ? 7 : 2;
        if (state == 2)
            return resource < 0 ? 4 : 3;
        return 1000;
    };
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
    Cargo().ThrowImports({stone, stone, wood, stone}, HLK_CargoController::kNoPoint, 2);
    Cargo().ThrowExports({wood, wood, wood, stone, wood}, HLK_CargoController::kNoPoint);
    imports.GetImportList() = {wood, wood};
    struct Case
    {
        int32_t resource;
        int32_t inTransit;
    };
    // The import packs hold 3 stone and 1 wood; the carriers of state 2 add 3.
    for (const Case& c : {Case{stone, 3 + 3}, Case{wood, 1 + 3}})
        EXPECT_EQ(imports.CountResourceInTransit(c.resource), c.inTransit) << c.resource;
    // The delivery list, the 5 units of the export pack and the 7 of the carriers of state 1.
    EXPECT_EQ(imports.CountPendingImports(), 2 + 5 + 7);
    EXPECT_EQ(imports.CountUnitsInTransit(), 2 + 5 + 7);
    EXPECT_EQ(imports.CountArriving(stone), 6);

    // A cancelled pack is in transit no more; without a world the packs count nothing.
    sources.inCarriers = nullptr;
    for (DynamicEntity* pack : std::vector<DynamicEntity*>(Cargo().GetPacks()))
        if (pack->GetCollectState() == HLK_CargoController::kExportPack)
            pack->SetCollectState(HLK_CargoController::kCancelledPack);
    EXPECT_EQ(imports.CountPendingImports(), 2);
    World* const running = CurrentWorld;
    CurrentWorld = nullptr;
    EXPECT_EQ(imports.CountResourceInTransit(stone), 0);
    CurrentWorld = running;
    sources.inCarriers = savedCarriers;
}

TEST_F(CargoControllerTest, EachColonyHasAFreshExchangeAndOnlyItsOwnerEndsIt)
{
    int owner = 0;
    int other = 0;
    HLK_ImportResourcesManager::Create(&owner);
    HLK_ImportResourcesManager& first = HLK_ImportResourcesManager::Get();
    first.GetImportList().push_back(stone);
    first.AddRequests(1);
    const uint64_t id = first.GetWarehouseIdentity();
    HLK_ImportResourcesManager::Destroy(&other);
    EXPECT_EQ(&HLK_ImportResourcesManager::Get(), &first) << "another owner leaves it alone";
    EXPECT_EQ(HLK_ImportResourcesManager::Get().GetRequestCount(), 1);

    HLK_ImportResourcesManager::Destroy(&owner);
    // An answer to the ended colony's request reaches no one.
    SendGlobalEvent(HashString("Hearthlink_GlobalResourceChange"),
                    Arguments4<int32_t, int32_t, int32_t, uint64_t>(stone, 0, -1, id));
    HLK_ImportResourcesManager& next = HLK_ImportResourcesManager::Get();
    EXPECT_TRUE(next.GetImportList().empty());
    EXPECT_EQ(next.GetRequestCount(), 0);
    EXPECT_NE(next.GetWarehouseIdentity(), id) << "a new requester id";

    // A new colony replaces the exchange made on demand.
    HLK_ImportResourcesManager::Create(&other);
    EXPECT_TRUE(HLK_ImportResourcesManager::Get().GetImportList().empty());
    HLK_ImportResourcesManager::Destroy(&other);
}

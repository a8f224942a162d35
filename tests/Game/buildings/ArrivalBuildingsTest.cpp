// The buildings that bring new colony members: the main warehouse's arrival requests and the
// temples' count, choice and monks.
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/world/WorldTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Arrival
{
    std::string kind;
    CellPos cell;
};
std::vector<Arrival> s_arrivals;
std::vector<std::pair<int32_t, CellPos>> s_monks;

bool RecordArrival(const std::string& kind, const CellPos& cell)
{
    s_arrivals.push_back({kind, cell});
    return true;
}

uint64_t RecordMonk(int32_t kind, const CellPos& cell)
{
    s_monks.emplace_back(kind, cell);
    return 77;
}

class ArrivalBuildingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_arrivals.clear();
        s_monks.clear();
        MainWarehouseEntity::SetArrivalHandler(&RecordArrival);
        TempleEntity::SetMonkHandler(&RecordMonk);
    }
    void TearDown() override
    {
        // The handlers of these tests go with them.
        MainWarehouseEntity::SetArrivalHandler(nullptr);
        TempleEntity::SetMonkHandler(nullptr);
    }
};
} // namespace

TEST_F(ArrivalBuildingsTest, TheWarehouseTakesOneArrivalAtATime)
{
    {
        Ref<MainWarehouseEntity> warehouse(new MainWarehouseEntity());
        warehouse->SetCellXY(6, 3);
        EXPECT_EQ(MainWarehouseEntity::GetMain(), nullptr) << "claimed by its update";
        EXPECT_FALSE(warehouse->HasArrived());
        EXPECT_TRUE(warehouse->RequestArrival("worker"));
        EXPECT_TRUE(warehouse->HasArrived());
        EXPECT_FALSE(warehouse->RequestArrival("worker_female")) << "one is pending";
        EXPECT_EQ(warehouse->GetPendingKind(), "worker");
        warehouse->Update(0.0f);
        EXPECT_EQ(MainWarehouseEntity::GetMain(), warehouse.Get());
        ASSERT_EQ(s_arrivals.size(), 1u);
        EXPECT_EQ(s_arrivals[0].kind, "worker");
        EXPECT_EQ(s_arrivals[0].cell, (CellPos{6, 3}));
        EXPECT_FALSE(warehouse->IsBusy());
        warehouse->SpawnArrival();
        EXPECT_EQ(s_arrivals.size(), 1u) << "nothing pending";
        EXPECT_TRUE(warehouse->RequestArrival("worker_female"));
    }
    EXPECT_EQ(MainWarehouseEntity::GetMain(), nullptr) << "a destroyed warehouse is no main one";
}

TEST_F(ArrivalBuildingsTest, TemplesAreCountedAndChosenByActiveAndFree)
{
    Ref<TempleEntity> first(new TempleEntity()), second(new TempleEntity()), third(new TempleEntity());
    second->SetActive(true);
    second->SetMonkId(5);
    third->SetActive(true);
    third->SetMonkKind(3);
    third->SetCellXY(2, 9);
    EXPECT_EQ(TempleEntity::CountActive(), 2);
    EXPECT_EQ(TempleEntity::FindFreeActive(), third.Get());
    third->SpawnMonk();
    EXPECT_EQ(s_monks, (std::vector<std::pair<int32_t, CellPos>>{{3, CellPos{2, 9}}}));
    EXPECT_EQ(third->GetMonkId(), 77u);
    EXPECT_EQ(TempleEntity::FindFreeActive(), nullptr);
    third.Reset();
    EXPECT_EQ(TempleEntity::CountActive(), 1);
}

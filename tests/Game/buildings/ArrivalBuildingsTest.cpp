// The buildings that bring new colony members: the temples' count, choice and monks.
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/world/WorldTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
std::vector<std::tuple<int32_t, CellPos, uint64_t>> s_monks;

uint64_t RecordMonk(int32_t kind, const CellPos& cell, uint64_t templeId)
{
    s_monks.emplace_back(kind, cell, templeId);
    return 77;
}

class ArrivalBuildingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_monks.clear();
        TempleEntity::SetMonkHandler(&RecordMonk);
    }
    void TearDown() override
    {
        // The handlers of these tests go with them.
        TempleEntity::SetMonkHandler(nullptr);
    }
};
} // namespace

TEST_F(ArrivalBuildingsTest, TemplesAreCountedAndChosenByActiveAndFree)
{
    Ref<TempleEntity> first(new TempleEntity()), second(new TempleEntity()), third(new TempleEntity());
    second->SetActivated(true);
    second->SetMonkId(5);
    third->SetActivated(true);
    third->SetElement(TempleEntity::kWater);
    third->SetCellXY(2, 9);
    third->SetIdentifier(31);
    EXPECT_EQ(TempleEntity::CountActivated(), 2);
    EXPECT_EQ(TempleEntity::FindWithoutMonk(), third.Get());
    EXPECT_TRUE(third->SpawnMonk());
    EXPECT_EQ(s_monks, (std::vector<std::tuple<int32_t, CellPos, uint64_t>>{{3, CellPos{2, 9}, 31}}));
    EXPECT_EQ(third->GetMonkId(), 77u);
    EXPECT_EQ(TempleEntity::FindWithoutMonk(), nullptr);
    // The monk's death frees the temple; another dwarf's death does not.
    TempleEntity::OnMonkDied(31, 78);
    EXPECT_EQ(third->GetMonkId(), 77u);
    TempleEntity::OnMonkDied(31, 77);
    EXPECT_EQ(TempleEntity::FindWithoutMonk(), third.Get());
    third.Reset();
    EXPECT_EQ(TempleEntity::CountActivated(), 1);
}

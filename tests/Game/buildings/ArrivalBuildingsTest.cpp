// The buildings that bring new colony members: the temples' count, choice and monks.
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/world/WorldTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::pair<int32_t, CellPos>> s_monks;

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

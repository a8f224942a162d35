// The predator plant: its making without a skeleton, its snapping at the dwarves and the cells it
// may spread to.
#include "Source/Game/races/PredatorPlant.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A dwarf with a given attack ("params/attack").
class StrikingDwarf : public Worker
{
public:
    explicit StrikingDwarf(float attack)
    {
        m_record.baseAttack = attack;
        SetTypeCode(1);
    }
};

// Another attacker: any attackable that is no dwarf.
class OtherAttacker : public IEnemyBase
{
};

class PredatorPlantTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        level = new LevelConfig();
    }
    void TearDown() override
    {
        LevelConfig::ReleaseInstance();
        GridTableTest::TearDown();
    }
    Ref<PredatorPlant> Plant(const CellPos& cell)
    {
        return Ref<PredatorPlant>(new PredatorPlant(&world, cell, Index("moss")));
    }
    LevelConfig* level = nullptr;
};
} // namespace

TEST_F(PredatorPlantTest, ABlockTypeWithoutSkeletonsGivesAPlainLeaningPlantThatStaysIdle)
{
    Paint({"www", "www", "www"});
    Ref<PredatorPlant> plant = Plant(CellPos{1, 1});
    EXPECT_EQ(plant->GetSkeleton(), nullptr);
    EXPECT_TRUE(plant->BlockList(Prop_param1).empty());
    EXPECT_GT(plant->GetAngle(), -30.0f - 1e-4f);
    EXPECT_LE(plant->GetAngle(), 30.0f);
    plant->Animate(1.0f);
    EXPECT_EQ(plant->GetAnimationMode(), PredatorPlant::kModeIdle);
    EXPECT_TRUE(plant->OccupiesCell(CellPos{1, 1}, 0));
    EXPECT_FALSE(plant->OccupiesCell(CellPos{1, 0}, 0));
}

TEST_F(PredatorPlantTest, ADwarfsStrikeHurtsItButNeverDownToTheFloorAndOthersChangeNothing)
{
    Paint({"www", "www", "www"});
    Ref<PredatorPlant> plant = Plant(CellPos{1, 1});
    // damage = attack x 0.03 x the level's setting; taken only when health > damage + 0.2.
    const struct
    {
        float setting;
        float attack;
        float health;
        bool hurt;
    } cases[] = {
        {0.0f, 10.0f, 50.0f, false}, // the default setting snaps without hurting
        {100.0f, 10.0f, 50.0f, true},
        {1.0f, 400.0f / 3.0f, 0.5f, false}, // 0.4: 0.5 is not above 0.6
        {1.9f, 20.0f / 3.0f, 0.5f, true},   // 0.2: 0.5 is above 0.4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.attack << " " << c.health);
        level->SetFloat("params/plantPredatorAttack", c.setting);
        StrikingDwarf dwarf(c.attack);
        dwarf.SetHealth(c.health, 100.0f);
        plant->PlayAnimation(PredatorPlant::kModeIdle);
        plant->OnAttack(&dwarf);
        EXPECT_EQ(dwarf.GetHealth() < c.health, c.hurt);
        EXPECT_GE(dwarf.GetHealth(), std::min(c.health, PredatorPlant::kHealthFloor));
        EXPECT_EQ(plant->GetAnimationMode(), PredatorPlant::kModeAttack);
    }
    level->SetFloat("params/plantPredatorAttack", 100.0f);
    OtherAttacker other;
    plant->PlayAnimation(PredatorPlant::kModeIdle);
    const float before = other.GetHealth();
    plant->OnAttack(&other);
    plant->OnAttack(nullptr);
    EXPECT_EQ(other.GetHealth(), before);
    EXPECT_EQ(plant->GetAnimationMode(), PredatorPlant::kModeIdle);
}

TEST_F(PredatorPlantTest, ItSpreadsOnlyIntoFreeWalledUnmarkedCellsBelowTheHorizon)
{
    // The plant sits at (2, 4), two rows below the horizon row. Left: a wall and no block; right:
    // rock; above: free; below: no wall.
    std::vector<std::string> rows(9, "wwwww");
    rows.back() = "#####";
    Paint(rows);
    const int32_t h = world.GetHorizonRow();
    ASSERT_LT(h + 3, 8);
    rows[static_cast<size_t>(h + 2)] = "ww.#w";
    rows[static_cast<size_t>(h + 3)] = "ww..w";
    Paint(rows);
    ASSERT_EQ(h, world.GetHorizonRow());
    Ref<PredatorPlant> plant = Plant(CellPos{2, h + 2});
    std::vector<CellPos> cells{CellPos{9, 9}};
    plant->GrowthCandidates(cells);
    std::vector<CellPos> expected{CellPos{1, h + 2}, CellPos{2, h + 1}};
    EXPECT_EQ(cells, expected);
    // A marked cell is refused.
    world.GetCell(1, h + 2)->flags |= 0x100;
    plant->GrowthCandidates(cells);
    const std::vector<CellPos> above{CellPos{2, h + 1}};
    EXPECT_EQ(cells, above);
}

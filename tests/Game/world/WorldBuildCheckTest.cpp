// Work status of cells and the build check with its status codes and check cell.
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

using worldtest::GridTableTest;

namespace
{
// Checks what a cell allows: whether it can be worked on, and whether a block may be built there.
// The tests paint small grids from rows of letters and then query the world. CheckBuild gives its
// answer in two ways, as a return value and as a status and cell kept in the world until a later
// check replaces them, so the order of calls inside a test matters. The extra blocks each carry
// one property that changes an answer.
class WorldBuildCheckTest : public GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Blocks(std::string(worldtest::kGridBlocks) + R"(
            <block name="slab" nodigunder="true"/>
            <block name="torch" backneed="true" through="true"/>
            <block name="crate" properties="max_height=3"/>
            <block name="bush" through="true" properties="plant"/>
            <block name="bedrock" properties="no_break"/>
            <block name="statue"><collumn><block name="top" nodigunder="true"/><block name="pillar"/></collumn></block>)");
        // The letters are bound after loading, because Index can look up only names already in the
        // block table. Pieces of a column are named by piece and block together, so the top of
        // statue is topstatue.
        LoadResourcesAndBlocks();
        legendFront['s'] = Index("slab");
        legendFront['c'] = Index("crate");
        legendFront['p'] = Index("bush");
        legendFront['B'] = Index("bedrock");
        legendFront['T'] = Index("topstatue");
        legendFront['P'] = Index("pillarstatue");
    }
};

// One painted grid and one question about it. kinds selects the work asked about: 1 in the digging
// rows, 2 in the water rows.
struct WorkCase
{
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> flags;
    int32_t x, y, kinds;
    bool ignoreHidden;
    uint8_t extraFlags;
    uint8_t water;
    int32_t status;
};

TEST_F(WorldBuildCheckTest, WorkStatusOfCells)
{
    // Ripeness is no plain threshold on extraFlags: 32 and 160 are ripe, while 31 and 100 are not.
    // A front block also hides a lock on the back layer, because the front is what would be dug
    // first.
    const WorkCase cases[] = {
        {"rock", {"#"}, {}, 0, 0, 1, false, 0, 0, World::kWorkable},
        {"empty cell", {"."}, {}, 0, 0, 1, false, 0, 0, World::kWorkNothing},
        {"hidden empty cell", {"."}, {"H"}, 0, 0, 1, false, 0, 0, World::kWorkable},
        {"hidden cell, hidden ignored", {"."}, {"H"}, 0, 0, 1, true, 0, 0, World::kWorkNothing},
        {"unbreakable", {"B"}, {}, 0, 0, 1, false, 0, 0, World::kWorkNothing},
        {"locked front layer", {"#"}, {"L"}, 0, 0, 1, false, 0, 0, World::kWorkNothing},
        {"locked back layer under a front block", {"x"}, {"K"}, 0, 0, 1, false, 0, 0, World::kWorkable},
        {"locked back layer", {"w"}, {"K"}, 0, 0, 1, false, 0, 0, World::kWorkNothing},
        {"under a slab", {"s", "#"}, {}, 0, 1, 1, false, 0, 0, World::kWorkBlocked},
        {"under a statue's top, its own pillar", {"T", "P"}, {}, 0, 1, 1, false, 0, 0, World::kWorkable},
        {"rock under a statue's top", {"T", "#"}, {}, 0, 1, 1, false, 0, 0, World::kWorkBlocked},
        {"water asked for", {"."}, {}, 0, 0, 2, false, 0, 0x01, World::kWorkable},
        {"no water, only water asked", {"#"}, {}, 0, 0, 2, false, 0, 0, World::kWorkNothing},
        {"young plant", {"p"}, {}, 0, 0, 1, false, 31, 0, World::kWorkable},
        {"ripe plant", {"p"}, {}, 0, 0, 1, false, 32, 0, World::kWorkRipePlant},
        {"plant past ripeness", {"p"}, {}, 0, 0, 1, false, 100, 0, World::kWorkable},
        {"plant ripe again", {"p"}, {}, 0, 0, 1, false, 160, 0, World::kWorkRipePlant},
    };
    for (const WorkCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(c.rows, c.flags);
        // L and K are turned into lock flags here, after painting. The assignment replaces all
        // flags of cell (0, 0), the cell that every row using these letters asks about.
        if (!c.flags.empty() && c.flags[0][0] == 'L')
            world.GetCell(0, 0)->flags = CellFlags::kFrontLocked;
        if (!c.flags.empty() && c.flags[0][0] == 'K')
            world.GetCell(0, 0)->flags = CellFlags::kBackLocked;
        // Written after Paint, so the values of the case are the ones in the cell when it is
        // queried.
        world.GetCell(c.x, c.y)->extraFlags = c.extraFlags;
        world.GetCell(c.x, c.y)->water = c.water;
        EXPECT_EQ(world.GetCellWorkStatus(CellPos{c.x, c.y}, c.kinds, c.ignoreHidden), c.status);
    }
    // A position outside the grid reports nothing to do, so callers need no range check of their
    // own.
    EXPECT_EQ(world.GetCellWorkStatusAt(-1, 0, 1), World::kWorkNothing);
    // A dig job and the dig placement check wait under a block that keeps what is under it.
    Paint({"s", "#"}, {});
    EXPECT_EQ(world.GetJobReadiness(CellPos{0, 1}, 1, world.GetCell(0, 1)->front, false), World::kJobBlocked);
    EXPECT_EQ(world.CheckPlacement(CellPos{0, 1}, true, true), World::kJobBlocked);
    Paint({"T", "P"}, {});
    // The pillar belongs to the statue whose top is above it, so the top does not hold it back,
    // although it does hold back plain rock.
    EXPECT_EQ(world.CheckPlacement(CellPos{0, 1}, true, true), World::kJobReady) << "a statue's own pillar";
}

TEST_F(WorldBuildCheckTest, AnObjectThatBlocksDiggingKeepsTheCellBelowIt)
{
    Paint({".", "#", "#"}, {});
    GameObjectManager* objects = GameObjectManager::Instance();
    auto* gate = new GameObject(true, false);
    const float size = static_cast<float>(world.GetCellSize());
    // One cell large with its pivot in the middle, so the position at half a cell centres the gate
    // on cell (0, 0) and it covers that cell alone.
    gate->GetSizeRect().SetSize(size, size);
    gate->GetSizeRect().SetPivot(0.5f, 0.5f);
    gate->GetTransform()->SetPosition(size * 0.5f, size * 0.5f);
    objects->Update(0.0f);
    EXPECT_EQ(world.GetCellWorkStatus(CellPos{0, 1}, 1, false), World::kWorkable) << "an object without the tag";
    // The tag alone changes the answer: no update runs between adding it and the next query.
    gate->AddTag(HashString("dig_obstacle"));
    EXPECT_EQ(world.GetCellWorkStatus(CellPos{0, 1}, 1, false), World::kWorkBlocked);
    // Only the cell directly below the object is kept.
    EXPECT_EQ(world.GetCellWorkStatus(CellPos{0, 2}, 1, false), World::kWorkable) << "two cells below it";
    // The gate is destroyed before its manager is deleted, and the manager does not carry over
    // into the next test.
    GameObject::Destroy(gate);
    delete GameObjectManager::InstanceIfExists();
}

TEST_F(WorldBuildCheckTest, ATorchNeedsAWallOrBackground)
{
    Paint({"..", "##"});
    EXPECT_FALSE(world.CheckBuild(0, 0, Index("torch"), -1));
    EXPECT_EQ(world.GetFloorCheckStatus(), World::kBuildNeedsBacking);
    EXPECT_EQ(world.GetFloorCheckCell(), (CellPos{0, 0}));
    // Closing the background behind the cell is enough to hold the torch, with no wall in the cell
    // itself.
    world.GetBackgroundCell(0, 0)->open = 0;
    EXPECT_TRUE(world.CheckBuild(0, 0, Index("torch"), -1));
    EXPECT_EQ(world.GetFloorCheckStatus(), World::kBuildOk);
    Paint({"w.", "##"});
    EXPECT_TRUE(world.CheckBuild(0, 0, Index("torch"), -1));
}

TEST_F(WorldBuildCheckTest, MaxHeightStacks)
{
    // Three crates already stand below the cell, so a fourth would exceed max_height=3.
    Paint({".", "c", "c", "c", "#"});
    EXPECT_FALSE(world.CheckBuild(0, 0, Index("crate"), -1));
    EXPECT_EQ(world.GetFloorCheckStatus(), World::kBuildRefused);
    // Rock in place of the lowest crate leaves two in the run, and the new one makes three, which
    // is just allowed. The count stops at the first other block.
    world.GetCell(0, 3)->front = Index("rock");
    EXPECT_TRUE(world.CheckBuild(0, 0, Index("crate"), -1));
}

TEST_F(WorldBuildCheckTest, StatusCodesOfPlainBlocks)
{
    // From left to right: an empty cell, rock, a wall alone and a door.
    Paint({".#w<", "####"});
    EXPECT_TRUE(world.CheckBuild(0, 0, Index("rock"), -1));
    EXPECT_EQ(world.GetFloorCheckStatus(), World::kBuildOk);
    EXPECT_FALSE(world.CheckBuild(1, 0, Index("rock"), -1)); // taken
    EXPECT_EQ(world.GetFloorCheckStatus(), World::kBuildRefused);
    // The cell is recorded on a refusal too, so a caller can tell which position the status
    // belongs to.
    EXPECT_EQ(world.GetFloorCheckCell(), (CellPos{1, 0}));
    EXPECT_TRUE(world.CheckBuild(2, 0, Index("rock"), -1));             // in front of a wall
    EXPECT_FALSE(world.CheckBuild(2, 0, Index("rock"), Index("wall"))); // a second wall
    EXPECT_TRUE(world.CheckBuild(3, 0, Index("rock"), -1));             // a door may be built over
    EXPECT_FALSE(world.CheckBuild(-1, 0, Index("rock"), -1));
    // An index outside the block table is refused even though the cell is free.
    EXPECT_FALSE(world.CheckBuild(0, 0, 999, -1));
}

TEST_F(WorldBuildCheckTest, MarkedCellsAndTheTopRowsKeepTheStatus)
{
    world.Create(4, 30);
    world.SetHorizonRow(11);
    // Sets a known refusal at (0, 20) as a marker. The refusals that follow would have the same
    // status, so only the cell can show whether they recorded anything.
    EXPECT_FALSE(world.CheckBuild(0, 20, 999, -1));
    ASSERT_EQ(world.GetFloorCheckStatus(), World::kBuildRefused);
    // With the horizon at row 11, the five top rows refuse before either the status or the cell is
    // written.
    for (int32_t y = 0; y < 5; ++y)
        EXPECT_FALSE(world.CheckBuild(1, y, Index("rock"), -1));
    EXPECT_EQ(world.GetFloorCheckCell(), (CellPos{0, 20}));
    // One row less and the top row can be built on again, as the accepted check at (0, 0) shows.
    world.SetHorizonRow(10);
    world.GetCell(1, 0)->flags = CellFlags::kMarked;
    world.CheckBuild(0, 0, Index("rock"), -1);
    ASSERT_EQ(world.GetFloorCheckStatus(), World::kBuildOk);
    // A marked cell is refused with the status still reading kBuildOk from the check before,
    // though the cell does move to (1, 0). The return value, not the status, decides whether
    // building is allowed.
    EXPECT_FALSE(world.CheckBuild(1, 0, Index("rock"), -1));
    EXPECT_EQ(world.GetFloorCheckStatus(), World::kBuildOk);
    EXPECT_EQ(world.GetFloorCheckCell(), (CellPos{1, 0}));
}
} // namespace

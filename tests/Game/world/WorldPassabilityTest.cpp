// Passability of cells: blocking by blocks, doors and closed sides, the passage between two
// neighbouring cells, and the small tests on a cell's layers and background.
#include "Source/Game/objects/CollisionManager.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

using worldtest::GridTableTest;

namespace
{
class WorldPassabilityTest : public GridTableTest
{
};

// Moving into the middle cell of a 3 x 3 table, from the neighbour at (dx, dy) (0, 0: no source).
struct BlockedCase
{
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> flags;
    int32_t dx, dy;
    bool doorsOpen, doorsClosed;
    bool blocked;
};

TEST_F(WorldPassabilityTest, IsCellBlockedOnThreeByThreeTables)
{
    // clang-format off
    const BlockedCase cases[] = {
        {"empty cell", {"...", "...", "..."}, {}, 0, 0, false, false, false},
        {"rock, doors open", {"...", ".#.", "..."}, {}, 0, 0, true, false, true},
        {"rock, doors closed", {"...", ".#.", "..."}, {}, -1, 0, false, true, true},
        {"through block", {"...", ".l.", "..."}, {}, 0, 0, false, false, false},
        {"door, doors open", {"...", ".<.", "..."}, {}, 0, 0, true, false, false},
        {"door, doors closed, no source", {"...", ".<.", "..."}, {}, 0, 0, false, true, true},
        {"shut door, no source", {"...", ".<.", "..."}, {}, 0, 0, false, false, true},
        {"open door, no source", {"...", ".<.", "..."}, {"...", ".o.", "..."}, 0, 0, false, false, false},
        {"shut door entered on its closed left side", {"...", ".<.", "..."}, {}, -1, 0, false, false, true},
        {"shut door entered from the right", {"...", ".<.", "..."}, {}, 1, 0, false, false, false},
        {"open door entered from the left", {"...", ".<.", "..."}, {"...", ".o.", "..."}, -1, 0, false, false, false},
        {"open door counted closed", {"...", ".<.", "..."}, {"...", ".o.", "..."}, -1, 0, false, true, true},
        {"mirrored door from the left", {"...", ".<.", "..."}, {"...", ".m.", "..."}, -1, 0, false, false, false},
        {"mirrored door from the right", {"...", ".<.", "..."}, {"...", ".m.", "..."}, 1, 0, false, false, true},
        {"right-opening door from the right", {"...", ".>.", "..."}, {}, 1, 0, false, false, true},
        {"fence entered on its closed side", {"...", ".|.", "..."}, {}, -1, 0, false, false, true},
        {"fence stays closed when flagged open", {"...", ".|.", "..."}, {"...", ".o.", "..."}, -1, 0, false, false, true},
        {"fence entered from the right", {"...", ".|.", "..."}, {}, 1, 0, false, false, false},
        {"mirrored fence from the right", {"...", ".|.", "..."}, {"...", ".m.", "..."}, 1, 0, false, false, true},
        {"mirrored two-sided gate keeps both sides", {"...", ".g.", "..."}, {"...", ".m.", "..."}, -1, 0, false, false, true},
        {"hatch entered from below", {"...", ".h.", "..."}, {}, 0, 1, false, false, true},
        {"hatch entered from above", {"...", ".h.", "..."}, {}, 0, -1, false, false, false},
        {"hatch entered from the side", {"...", ".h.", "..."}, {}, -1, 0, false, false, false},
        {"leaving a hatch downwards", {".h.", "...", "..."}, {}, 0, -1, false, false, true},
        {"leaving a fence through its closed side", {"...", "..|", "..."}, {}, 1, 0, false, false, true},
        {"leaving a fence through its open side", {"...", "|..", "..."}, {}, -1, 0, false, false, false},
        {"leaving an open door, doors not counted", {".<.", "...", "..."}, {".o.", "...", "..."}, 0, -1, false, false, false},
    };
    // clang-format on
    for (const BlockedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A margin keeps every source away from the cell (0, 0), which means "no source".
        Paint(c.rows, c.flags, 2);
        const CellPos target = At(1, 1);
        const CellPos from = (c.dx == 0 && c.dy == 0) ? InvalidCellPosition : At(1 + c.dx, 1 + c.dy);
        EXPECT_EQ(world.IsCellBlocked(target, c.doorsOpen, c.doorsClosed, from), c.blocked);
    }
}

TEST_F(WorldPassabilityTest, TheOriginAsSourceMeansNoSource)
{
    Paint({"#<", ".."});
    // From (0, 0) on the door's closed left side: treated as no source, so the shut door blocks
    // by itself and the closed-door switch blocks at once.
    EXPECT_TRUE(world.IsCellBlocked(1, 0, false, true, CellPos{0, 0}));
    EXPECT_FALSE(world.IsCellBlocked(1, 0, true, false, CellPos{0, 0}));
    EXPECT_TRUE(world.IsCellBlockedAt(0, 0));
    EXPECT_FALSE(world.IsCellBlockedAt(0, 1));
}

TEST_F(WorldPassabilityTest, AColliderTakingTheCellBlocksIt)
{
    struct Barrier : CollisionObject
    {
        CollisionHit Query(const vec2i& cell) const override
        {
            return cell == vec2i(2, 1)   ? CollisionHit{CollisionHit::kCellTaken}
                   : cell == vec2i(1, 1) ? CollisionHit{CollisionHit::kFloor}
                                         : CollisionHit{};
        }
    } barrier;
    Paint({"...", "...", "..."});
    CollisionManager::Add(&barrier);
    EXPECT_TRUE(world.IsCellBlockedAt(2, 1));
    EXPECT_FALSE(world.IsCellBlockedAt(1, 1));
    CollisionManager::Remove(&barrier);
    EXPECT_FALSE(world.IsCellBlockedAt(2, 1));
}

struct PassageCase
{
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> flags;
    int32_t fromX, fromY, toX, toY;
    bool openTargetPasses, closedDoors;
    bool allowed;
};

TEST_F(WorldPassabilityTest, CanMoveBetweenNeighbours)
{
    const PassageCase cases[] = {
        {"left into a right-side door", {".>."}, {}, 2, 0, 1, 0, false, false, false},
        {"left into a left-side door", {".<."}, {}, 2, 0, 1, 0, false, false, true},
        {"left into a mirrored right-side door", {".>."}, {".m."}, 2, 0, 1, 0, false, false, true},
        {"left into a mirrored left-side door", {".<."}, {".m."}, 2, 0, 1, 0, false, false, false},
        {"right into an open left-side door", {".<."}, {".o."}, 0, 0, 1, 0, false, false, true},
        {"right into an open door counted closed", {".<."}, {".o."}, 0, 0, 1, 0, false, true, false},
        {"right into a fence flagged open", {".|."}, {".o."}, 0, 0, 1, 0, false, false, false},
        {"into a hatch from the side", {".h."}, {}, 0, 0, 1, 0, false, false, true},
        {"into a hatch from below", {"...", ".h.", "..."}, {}, 1, 2, 1, 1, false, false, false},
        {"down out of a hatch", {"...", ".h.", "..."}, {}, 1, 1, 1, 2, false, false, false},
        {"out of a fence's closed side into an empty cell", {"|."}, {}, 0, 0, 1, 0, false, false, true},
        {"left out of a fence into an empty cell", {".|"}, {}, 1, 0, 0, 0, false, false, false},
        {"left out of a fence, open target passes", {".|"}, {}, 1, 0, 0, 0, true, false, true},
        {"left out of a fence into a rock", {"#|"}, {}, 1, 0, 0, 0, true, false, true},
    };
    for (const PassageCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(c.rows, c.flags);
        EXPECT_EQ(
            world.CanMoveBetween(CellPos{c.fromX, c.fromY}, CellPos{c.toX, c.toY}, c.openTargetPasses, c.closedDoors),
            c.allowed);
    }
}

TEST_F(WorldPassabilityTest, LayerTestsOfACell)
{
    Paint({"#wx.", "l<=."}, {"....", ".o.."});
    EXPECT_TRUE(world.HasAnyBlock(1, 0));
    EXPECT_FALSE(world.HasFrontBlock(1, 0));
    EXPECT_TRUE(world.HasBackOnly(1, 0));
    EXPECT_FALSE(world.HasBackOnly(2, 0));
    // A wall with nothing in front, and a wall behind a rock.
    EXPECT_TRUE(world.HasOpenWall(1, 0, false));
    EXPECT_FALSE(world.HasOpenWall(2, 0, false));
    EXPECT_FALSE(world.HasOpenWall(3, 0, false));
    world.GetCell(0, 1)->back = Index("wall");
    world.GetCell(1, 1)->back = Index("wall");
    EXPECT_TRUE(world.HasOpenWall(0, 1, true));  // a ladder is "through"
    EXPECT_TRUE(world.HasOpenWall(1, 1, false)); // an open door
    EXPECT_FALSE(world.HasOpenWall(1, 1, true)); // doors counted closed
    EXPECT_FALSE(world.HasOpenWall(9, 9, false));
    EXPECT_TRUE(world.IsStandable(0, 0));  // rock
    EXPECT_TRUE(world.IsStandable(2, 1));  // a plank is "stayon"
    EXPECT_FALSE(world.IsStandable(3, 1)); // empty
}

TEST_F(WorldPassabilityTest, BackingAndBackgroundTiles)
{
    Paint({"....", "....", "....", "...."});
    world.SetHorizonRow(2);
    // Background records are 2 x 2 cells; 1 (open) is how a new grid starts.
    EXPECT_FALSE(world.IsCellBacked(0, 0));
    world.GetBackgroundCell(0, 0)->open = 0;
    EXPECT_TRUE(world.IsCellBacked(1, 1));
    world.GetCell(3, 3)->third = 0;
    EXPECT_TRUE(world.IsCellBacked(3, 3)); // a third-layer block backs the cell whatever the background says
    EXPECT_TRUE(world.IsCellBacked(-1, 0));
    // Background row 0 lies above the horizon (0 < 2): never a tile.
    EXPECT_FALSE(world.HasBackgroundTile(0, 0));
    world.GetBackgroundCell(0, 2)->open = 0;
    EXPECT_TRUE(world.HasBackgroundTile(0, 1));
    EXPECT_FALSE(world.HasBackgroundTile(1, 1));
    EXPECT_TRUE(world.HasBackgroundTile(5, 1)); // outside the background grid
    world.SetHorizonRow(3);
    EXPECT_FALSE(world.HasBackgroundTile(0, 1)); // 2 x 1 is one less than the horizon row
}

TEST_F(WorldPassabilityTest, ReplaceableBlocks)
{
    Paint({"d#"});
    const int32_t moss = Block("moss").id, clay = Block("clay").id;
    EXPECT_TRUE(world.CanReplaceBlock(0, 0, moss, true));
    EXPECT_FALSE(world.CanReplaceBlock(0, 0, Index("dirt"), true)); // the same type
    EXPECT_FALSE(world.CanReplaceBlock(0, 0, clay, false));         // no back block
    EXPECT_FALSE(world.CanReplaceBlock(1, 0, moss, true));          // rock cannot be replaced
    world.GetCell(1, 0)->front = static_cast<int16_t>(moss);
    EXPECT_FALSE(world.CanReplaceBlock(1, 0, clay, true)); // "crash_back" never replaces a front block
    world.GetCell(1, 0)->back = static_cast<int16_t>(moss);
    EXPECT_TRUE(world.CanReplaceBlock(1, 0, clay, false));
    EXPECT_FALSE(world.CanReplaceBlock(0, 0, clay, true)); // both are dirt
}

TEST_F(WorldPassabilityTest, OpenNeighbourInReadingOrder)
{
    Paint({"#.#", "#x#", "..."});
    CellPos found;
    ASSERT_TRUE(world.FindOpenNeighbour(CellPos{1, 1}, found));
    EXPECT_EQ(found, (CellPos{1, 0}));
    world.GetCell(1, 0)->water = 0x1F; // full of water
    ASSERT_TRUE(world.FindOpenNeighbour(CellPos{1, 1}, found));
    EXPECT_EQ(found, (CellPos{0, 2}));
    // Neighbours outside are clamped onto the grid: from the corner the cell itself is found.
    Paint({".#", "##"});
    ASSERT_TRUE(world.FindOpenNeighbour(CellPos{0, 0}, found));
    EXPECT_EQ(found, (CellPos{0, 0}));
    Paint({"##", "##"});
    EXPECT_FALSE(world.FindOpenNeighbour(CellPos{0, 0}, found));
}
} // namespace

// Shaped blocks: the segments a column, a row and a wall choose by their neighbours, and where the
// re-choosing stops.
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using worldtest::WorldDataTest;

namespace
{
const char* const kShapeBlocks = R"(
    <block name="rock"/>
    <block name="single" properties="rune"/>
    <block name="column"><collumn>
        <block name="top"/><block name="trunk"/><block name="trunk"/><block name="bottom"/></collumn></block>
    <block name="stub"><collumn><block name="top"/></collumn></block>
    <block name="shelf"><row>
        <block name="top"/><block name="bottom"/><block name="trunk"/><block name="trunk"/></row></block>
    <block name="bench" properties="sole"><row><block name="top"/><block name="bottom"/></row></block>
    <block name="rail"><row><block name="top"/><block name="bottom"/></row></block>
    <block name="fence"><wall>
        <block name="top"/><block name="bottom"/><block name="middle_left"/><block name="middle_right"/>
        <block name="trunk"/><block name="trunk"/><block name="trunk"/></wall></block>
    <block name="hedge"><wall><block name="top"/><block name="bottom"/></wall></block>)";

class WorldShapesTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        Blocks(kShapeBlocks);
        LoadResourcesAndBlocks();
        world.ClearContents();
        world.Create(8, 8);
        // Only cells the colony built join a shape.
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                world.GetCell(x, y)->flags = CellFlags::kBuilt;
    }
    int32_t Id(const char* name) { return Block(name).id; }
    int32_t At(int32_t x, int32_t y) { return world.GetFrontBlockIndex(x, y); }
};

TEST_F(WorldShapesTest, ColumnsRunTopVariantsBottom)
{
    const BlockType& column = Block("column");
    ASSERT_EQ(column.trunkIds.size(), 2u);
    // Alone: the type itself, not its top segment.
    world.PlaceBlock(2, 3, column.id, false);
    EXPECT_EQ(At(2, 3), column.id);

    // Below a column of two: top, the first numbered segment, bottom (the old segments replaced).
    world.PlaceBlock(2, 4, column.id, false);
    EXPECT_EQ(At(2, 3), column.top);
    EXPECT_EQ(At(2, 4), column.bottom);
    world.PlaceBlock(2, 5, column.id, false);
    EXPECT_EQ((std::vector<int32_t>{At(2, 3), At(2, 4), At(2, 5)}),
              (std::vector<int32_t>{column.top, column.trunkIds[0], column.bottom}));
    // Longer runs go round the numbered segments.
    world.PlaceBlock(2, 6, column.id, false);
    world.PlaceBlock(2, 7, column.id, false);
    EXPECT_EQ((std::vector<int32_t>{At(2, 4), At(2, 5), At(2, 6), At(2, 7)}),
              (std::vector<int32_t>{column.trunkIds[0], column.trunkIds[1], column.trunkIds[0], column.bottom}));

    // Without a bottom segment the last row is a middle row; without numbered segments middle rows
    // are left as they are.
    const BlockType& stub = Block("stub");
    world.PlaceBlock(5, 1, stub.id, false);
    world.PlaceBlock(5, 2, stub.id, false);
    EXPECT_EQ(At(5, 1), stub.top);
    EXPECT_EQ(At(5, 2), -1);

    // A single-cell type goes into the front layer; nothing outside the grid or for no type.
    world.PlaceBlock(0, 0, Id("single"), true);
    EXPECT_EQ(At(0, 0), Id("single"));
    world.PlaceBlock(-1, 0, Id("rock"), true);
    world.PlaceBlock(1, 0, 999, true);
    EXPECT_EQ(At(1, 0), -1);
}

TEST_F(WorldShapesTest, RowsChooseTheirEndsAndMiddles)
{
    const BlockType& shelf = Block("shelf");
    ASSERT_EQ(shelf.trunkIds.size(), 2u);
    world.PlaceBlock(2, 3, shelf.id, true);
    EXPECT_EQ(At(2, 3), shelf.id); // a one-cell row
    world.PlaceBlock(3, 3, shelf.id, true);
    world.PlaceBlock(4, 3, shelf.id, true);
    EXPECT_EQ(At(2, 3), shelf.top);
    // The middle segment by the column of the call (4 modulo 2), the right end the bottom segment.
    EXPECT_EQ(At(3, 3), shelf.trunkIds[0]);
    EXPECT_EQ(At(4, 3), shelf.bottom);
    // A segment with one of its row below it is the type itself.
    world.PlaceBlock(3, 4, shelf.id, true);
    EXPECT_EQ(At(3, 3), shelf.id);

    // A row segment outside a colony-built cell does not belong to the row: it only closes the way.
    world.GetCell(6, 6)->flags = 0;
    world.SetFrontBlock(6, 6, shelf.bottom, false);
    world.PlaceBlock(5, 6, shelf.id, true);
    EXPECT_EQ(At(5, 6), shelf.top);
    EXPECT_EQ(At(6, 6), shelf.bottom);
}

TEST_F(WorldShapesTest, ASoleRowLeavesOtherRowsAlone)
{
    const BlockType& rail = Block("rail");
    // The rail's right end beside each new segment.
    world.SetFrontBlock(1, 2, rail.bottom, false);
    world.SetFrontBlock(1, 5, rail.bottom, false);
    world.PlaceBlock(2, 2, Id("bench"), true);
    EXPECT_EQ(At(1, 2), rail.bottom);
    // A row type without "sole" re-chooses every row segment around it.
    world.PlaceBlock(2, 5, Id("rail"), true);
    EXPECT_EQ(At(1, 5), rail.top);
    EXPECT_EQ(At(2, 5), rail.bottom);
}

TEST_F(WorldShapesTest, WallsChooseByNeighboursAndStopAtAShutDoor)
{
    const BlockType& fence = Block("fence");
    ASSERT_EQ(fence.trunkIds.size(), 3u);
    world.PlaceBlock(2, 2, fence.id, true);
    EXPECT_EQ(At(2, 2), fence.id);
    world.PlaceBlock(3, 2, fence.id, true);
    world.PlaceBlock(4, 2, fence.id, true);
    EXPECT_EQ(At(2, 2), fence.top);
    EXPECT_EQ(At(3, 2), fence.trunkIds[4 % 3]);
    EXPECT_EQ(At(4, 2), fence.bottom);

    // Standing alone with a wall above: the segment by the back walls beside it.
    world.SetBackBlock(6, 5, Id("rock"));
    world.PlaceBlock(5, 4, fence.id, true);
    world.PlaceBlock(5, 5, fence.id, true);
    EXPECT_EQ(At(5, 5), fence.middleLeft);

    // A wall without numbered segments takes itself where a middle segment is due.
    const BlockType& hedge = Block("hedge");
    world.PlaceBlock(1, 6, hedge.id, true);
    world.PlaceBlock(3, 6, hedge.id, true);
    world.PlaceBlock(2, 6, hedge.id, true);
    EXPECT_EQ(At(2, 6), hedge.id);

    // The 3 x 3 cells around (2, 1) are re-chosen row by row until the shut door at (3, 0): the
    // wall at (1, 0) before it takes its right end, the wall at (1, 1) after it stays.
    world.SetFrontBlock(0, 0, fence.id, false);
    world.SetFrontBlock(1, 0, fence.id, false);
    world.SetFrontBlock(1, 1, fence.id, false);
    world.SetCellFlags(3, 0, CellFlags::kPlayerOrientation);
    world.PlaceWallBlock(2, 1, fence.id, true);
    EXPECT_EQ(At(1, 0), fence.bottom);
    EXPECT_EQ(At(1, 1), fence.id);
    EXPECT_EQ(At(2, 1), fence.id);

    // Only wall segments are re-chosen: a built rock beside a wall keeps its block.
    world.SetFrontBlock(6, 1, Id("rock"), false);
    world.PlaceBlock(7, 1, fence.id, true);
    EXPECT_EQ(At(6, 1), Id("rock"));
}
} // namespace

// The world grid: addressing and bounds, cell flags with their network queue, block and property
// queries, revealing, the tile pattern table and whole-grid copies.
#include "Source/Game/app/Game.h"
#include "core/GlobalEvents.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
// Checks the world grid from outside: tests write block ids and flags straight into cells, call
// one query or copy, and compare what the world answers. The fixture builds a fresh 10 by 6 world
// for each test, with the block definitions loaded before the grid is made and before ids are
// looked up by name. Some tests call Create again, which puts a new hidden grid in place of the
// fixture's. Teardown releases the game instance first, because one test puts that shared object
// into network mode.
class WorldGridTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        // The nested block is looked up as "lamp_lit", its parent's name and its own joined by an
        // underscore. It declares only water, so an answer of wooden for it has to come from the
        // parent.
        Blocks(R"(<block name="stone" properties="door,light"/><block name="dirt" properties="dirt"/>
            <block name="lamp" properties="wooden"><childs><block name="lit" properties="water"/></childs></block>)");
        LoadResourcesAndBlocks();
        world.Create(10, 6);
        stone = static_cast<int16_t>(world.FindBlockTypeByName(HashString("stone"))->id);
        dirt = static_cast<int16_t>(world.FindBlockTypeByName(HashString("dirt"))->id);
        lit = static_cast<int16_t>(world.FindBlockTypeByName(HashString("lamp_lit"))->id);
    }
    void TearDown() override
    {
        Game::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int16_t stone = -1, dirt = -1, lit = -1;
};

TEST_F(WorldGridTest, CreateMakesHiddenCellsBackgroundAndHorizon)
{
    // 10 x 6 gives 60 cells, 60 / 4 = 15 background records and a horizon at half the height, row
    // 3.
    EXPECT_EQ(world.GetCells().size(), 60u);
    EXPECT_EQ(world.GetBackgroundCells().size(), 15u);
    EXPECT_EQ(world.GetHorizonRow(), 3);
    for (const WorldCell& cell : world.GetCells())
    {
        // Compared as a whole and not masked, so a new cell may carry no flag besides hidden.
        EXPECT_EQ(cell.flags, CellFlags::kHidden);
        EXPECT_EQ(cell.front, -1);
        EXPECT_EQ(cell.third, -1);
        EXPECT_FLOAT_EQ(cell.burnLeft, 1.0f);
    }
    EXPECT_EQ(world.GetBackgroundCells()[0].backgroundId, -1);
    EXPECT_EQ(world.GetBackgroundCells()[0].open, 1);
}

TEST_F(WorldGridTest, BackgroundRecordsAreAddressedByRowsOfHalfTheWidth)
{
    struct Case
    {
        int width, height;
        // The saved count is width x height / 4 rounded down, not the product of the halved sides:
        // 5 x 3 gives 15 / 4 = 3, where 2 x 1 would give 2. This is why a record index can lie
        // past the count, as (4, 2) does with index 4.
        size_t records;
        // Cells and the record index each one has: (y / 2) * (width / 2) + x / 2.
        std::vector<std::pair<CellPos, size_t>> cells;
    };
    const Case cases[] = {
        {10, 6, 15, {{{0, 0}, 0}, {{9, 5}, 14}, {{4, 3}, 7}}},
        // Odd width: the last column shares the record of the next row's first block.
        {5, 3, 3, {{{4, 0}, 2}, {{0, 2}, 2}, {{3, 1}, 1}, {{4, 2}, 4}}},
        {3, 3, 2, {{{2, 0}, 1}, {{0, 2}, 1}, {{2, 2}, 2}}},
        {1, 8, 2, {{{0, 0}, 0}, {{0, 7}, 0}}},
        {7, 4, 7, {{{6, 3}, 6}, {{0, 2}, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        world.Create(c.width, c.height);
        EXPECT_EQ(world.GetBackgroundRecordCount(), c.records);
        // Taken after Create, since a new grid may move the records. An index is then the distance
        // of a record from this start, which works because a vector's elements lie side by side.
        const BackgroundCell* first = world.GetBackgroundCells().data();
        for (const auto& [cell, index] : c.cells)
        {
            const BackgroundCell* record = world.GetBackgroundCell(cell.x, cell.y);
            ASSERT_NE(record, nullptr) << cell.x << "," << cell.y;
            EXPECT_EQ(static_cast<size_t>(record - first), index) << cell.x << "," << cell.y;
        }
        // Every cell has a record, also where an odd size reaches past the saved count.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_NE(world.GetBackgroundCell(x, y), nullptr) << x << "," << y;
    }
}

TEST_F(WorldGridTest, QueriesOutsideTheGridAnswerNothingAndNeverWrap)
{
    // A query that computed y * 10 + x without checking x would find this door block when asked
    // for (10, 0).
    world.GetCell(0, 1)->front = stone;
    const std::pair<int, int> outside[] = {{-1, 0}, {10, 0}, {0, -1}, {0, 6}, {10, 0}, {-1, 2}, {10, 1}};
    for (auto [x, y] : outside)
    {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(world.GetCell(x, y), nullptr);
        EXPECT_EQ(world.GetFrontBlockIndex(x, y), -1);
        // All sixteen bits are asked for, so even the hidden flag that new cells start with must
        // not be reported outside the grid.
        EXPECT_FALSE(world.TestCellFlags(x, y, 0xFFFF));
        EXPECT_FALSE(world.FrontBlockHasProperty(x, y, Prop_door));
        EXPECT_EQ(world.GetBackgroundCell(x, y), nullptr);
        world.SetCellFlags(x, y, 1);
    }
    // (10, 0) would be cell (0, 1) by index: it is refused, not wrapped.
    EXPECT_FALSE(world.FrontBlockHasProperty(10, 0, Prop_door));
    EXPECT_EQ(world.GetCell(0, 1)->flags, CellFlags::kHidden);
}

TEST_F(WorldGridTest, PropertyQueriesOnFrontBackAndBase)
{
    world.GetCell(1, 1)->front = stone;
    // Placed only in the back layer: the front query for dirt below must miss it, while the query
    // over the block's layers finds it.
    world.GetCell(2, 1)->back = dirt;
    world.GetCell(3, 1)->front = lit;
    // The index must be checked against the table before it is used, otherwise the property query
    // would read past the end.
    world.GetCell(4, 1)->front = 999; // outside the block table
    EXPECT_TRUE(world.FrontBlockHasProperty(1, 1, Prop_door));
    EXPECT_FALSE(world.FrontBlockHasProperty(1, 1, 436));
    EXPECT_FALSE(world.FrontBlockHasProperty(4, 1, Prop_door));
    EXPECT_FALSE(world.FrontBlockHasProperty(2, 1, Prop_dirt));
    EXPECT_TRUE(world.BlockHasAnyProperty(2, 1, false, {Prop_wooden, Prop_dirt}));
    // This cell has only a front block and (2, 1) only a back block, yet the same false argument
    // finds both, so it does not choose a layer.
    EXPECT_TRUE(world.BlockHasAllProperties(1, 1, false, {Prop_door, Prop_light}));
    EXPECT_FALSE(world.BlockHasAllProperties(1, 1, false, {Prop_door, Prop_dirt}));
    // The last argument decides whether the parent counts: "lamp_lit" itself has only water, and
    // wooden is found through "lamp" only when it is true.
    EXPECT_FALSE(world.FrontBlockHasAnyOf(3, 1, {Prop_wooden}, false));
    EXPECT_TRUE(world.FrontBlockHasAnyOf(3, 1, {Prop_wooden}, true));
    EXPECT_TRUE(world.FrontBlockIs(1, 1, HashString("stone").Hash()));
    // The cell holds the child's id but also answers to its parent's. The next check shows that a
    // block in the back layer counts as well.
    EXPECT_TRUE(world.CellHasBlockId(CellPos{3, 1}, world.FindBlockTypeByName(HashString("lamp"))->id));
    EXPECT_TRUE(world.CellHasBlockId(CellPos{2, 1}, dirt));
}

TEST_F(WorldGridTest, SetCellFlagsQueuesOneEntryPerCellInANetworkGame)
{
    Game::Instance()->SetNetworkMode(2);
    world.SetCellFlags(1, 1, CellFlags::kHidden); // already set
    // Only a real change of the flags is queued, so setting a flag the cell already has adds
    // nothing.
    EXPECT_TRUE(world.GetCellFlagsQueue().empty());
    world.SetCellFlags(1, 1, CellFlags::kBuilt);
    ASSERT_EQ(world.GetCellFlagsQueue().size(), 1u);
    // Marked as sent by hand, so that the next change has something to reset.
    world.GetCellFlagsQueue()[0].sent = 1;
    world.SetCellFlags(1, 1, CellFlags::kGrass);
    ASSERT_EQ(world.GetCellFlagsQueue().size(), 1u);
    // The second change updates the cell's existing entry. It carries the full flags after the
    // change, not only the added bit, and sent returns to 0 so that the new value counts as
    // unsent.
    EXPECT_EQ(world.GetCellFlagsQueue()[0].value, CellFlags::kHidden | CellFlags::kBuilt | CellFlags::kGrass);
    EXPECT_EQ(world.GetCellFlagsQueue()[0].sent, 0);
    // Changes made between the push and the pop stay out of the queue. Cell (2, 1) really changes
    // and has no entry yet, so an unchanged size can only come from the switch.
    PushNetworkSendSwitch();
    world.SetCellFlags(2, 1, CellFlags::kBuilt);
    PopNetworkSendSwitch();
    EXPECT_EQ(world.GetCellFlagsQueue().size(), 1u);
}

TEST_F(WorldGridTest, RevealedDiscSizesAndEvents)
{
    world.Create(20, 20);
    int events = 0;
    // Counts events through a pointer to the test's local number, so a clone adds to the same
    // count. The listener must therefore be removed before that number goes out of scope.
    struct Counter : IContainer
    {
        int* count;
        explicit Counter(int* c) : count(c) {}
        void Invoke(const IArguments&) override { ++*count; }
        IContainer* Clone() const override { return new Counter(count); }
    };
    AddGlobalEventListener(HashString("RemoveBlockOption"), GlobalEventListener{new Counter(&events), this});
    const auto revealed = [&] {
        int n = 0;
        for (const WorldCell& c : world.GetCells())
            n += (c.flags & CellFlags::kHidden) == 0;
        return n;
    };
    // Radius 1 still reveals a single cell. Radius 2 gives 21, as many as a 5 x 5 square without
    // its four corners. Around (10, 10) even radius 3 stays well inside the 20 x 20 grid, so no
    // edge cuts the counts.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 21}, {3, 37}};
    for (auto [radius, expected] : cases)
    {
        // Creating the grid again hides every cell, so each radius is counted on its own.
        world.Create(20, 20);
        events = 0;
        RevealCellsInRadius(CellPos{10, 10}, radius, world);
        EXPECT_EQ(revealed(), expected) << radius;
        EXPECT_EQ(events, expected) << radius;
    }
    // A cell that is not hidden raises nothing.
    events = 0;
    // The last disc above has already revealed this cell.
    RevealCell(world, CellPos{10, 10});
    EXPECT_EQ(events, 0);

    // The world's reveal: radius 1 clears the one cell quietly; every other radius goes through
    // the disc reveal (radius 0 reveals the centre with its event, a negative radius nothing).
    const std::pair<int, std::pair<int, int>> worldCases[] = {{1, {1, 0}}, {0, {1, 1}}, {2, {21, 21}}, {-1, {0, 0}}};
    for (const auto& [radius, expected] : worldCases)
    {
        world.Create(20, 20);
        events = 0;
        world.RevealCells(CellPos{10, 10}, radius);
        EXPECT_EQ(revealed(), expected.first) << radius;
        EXPECT_EQ(events, expected.second) << radius;
    }
    // Removes by the owner given at registration, while the counter's target still exists.
    RemoveGlobalEventListeners(this);
}

TEST_F(WorldGridTest, TilePatternTable)
{
    EXPECT_EQ(World::MatchNeighbourPattern(0), 255);
    EXPECT_EQ(World::MatchNeighbourPattern(0x5A), 33);
    EXPECT_EQ(World::MatchNeighbourPattern(0x04), 0);
    // 0x5A is 0x02 + 0x08 + 0x10 + 0x40. Setting the other four bits as well still gives pattern
    // 33, so they do not disturb that match.
    EXPECT_EQ(World::MatchNeighbourPattern(0xFF), 33);
    EXPECT_EQ(World::MatchNeighbourPattern(0x03), 16); // row 3 does not allow bit 0x02
}

TEST_F(WorldGridTest, CopyCellRectSkipsCellsOutsideAndCenterContentMovesTheUsedRectangle)
{
    world.GetCell(0, 0)->front = stone;
    world.GetCell(1, 0)->back = dirt;
    // The rectangle is x, y, width, height. Its first cell lands on (9, 5), the last of the grid,
    // and its second would land on (10, 5) and is skipped.
    world.CopyCellRect({0, 0, 2, 1}, CellPos{9, 5});
    EXPECT_EQ(world.GetCell(9, 5)->front, stone);
    world.CenterContent();
    // Used (0,0)-(9,5): width 10, height 6, offset 5 - 5 - 0 = 0; the grid is full, nothing moves.
    EXPECT_EQ(world.GetCell(0, 0)->front, stone);
    // Emptying the far corner shrinks the used rectangle to the two cells at the top left, which
    // gives the next call room to move them.
    world.GetCell(9, 5)->front = -1;
    world.GetStampPoints() = {CellPos{1, 0}, CellPos{0, 2}};
    world.CenterContent();
    // Used (0,0)-(1,0): offsets 5 - 1 = 4 and 3 - 0 = 3; the stamp points move with the content.
    EXPECT_EQ(world.GetStampPoints(), (std::vector<CellPos>{CellPos{5, 3}, CellPos{4, 5}}));
    EXPECT_EQ(world.GetCell(4, 3)->front, stone);
    EXPECT_EQ(world.GetCell(5, 3)->back, dirt);
    // The cells left behind go back to the state of a new grid, with no block and hidden.
    EXPECT_EQ(world.GetCell(0, 0)->front, -1);
    EXPECT_EQ(world.GetCell(0, 0)->flags, CellFlags::kHidden);
    // Left, top, right and bottom, the last two inclusive.
    EXPECT_EQ(world.GetUsedBounds(), (std::array<int32_t, 4>{4, 3, 5, 3}));
}

TEST_F(WorldGridTest, AnOverlappingCellCopyGivesTheRectangleAsItWas)
{
    // Row 0 holds 0 1 2 3 (front indices), row 1 the same in the back layer.
    const auto fill = [&] {
        // Writes both layers of every cell, so nothing of an earlier copy remains.
        for (int32_t x = 0; x < 10; ++x)
            for (int32_t y = 0; y < 6; ++y)
            {
                world.GetCell(x, y)->front = static_cast<int16_t>(y == 0 && x < 4 ? x : -1);
                world.GetCell(x, y)->back = static_cast<int16_t>(y == 1 && x < 4 ? x : -1);
            }
    };
    const auto fronts = [&](int32_t y) {
        std::vector<int32_t> row;
        for (int32_t x = 0; x < 10; ++x)
            row.push_back(world.GetCell(x, y)->front);
        return row;
    };
    fill();
    // Columns 2 and 3 are both source and target. Copying in place from the left would read them
    // after they were overwritten and give 0 1 0 1 0 1.
    world.CopyCellRect({0, 0, 4, 2}, CellPos{2, 0});
    EXPECT_EQ(fronts(0), (std::vector<int32_t>{0, 1, 0, 1, 2, 3, -1, -1, -1, -1})) << "right along the rows";
    EXPECT_EQ(world.GetCell(5, 1)->back, 3);
    fill();
    // Row 1 receives row 0 and is itself the source of row 2, so the back value 3 of (3, 1) must
    // reach (4, 2) before it is lost.
    world.CopyCellRect({0, 0, 4, 2}, CellPos{1, 1});
    EXPECT_EQ(fronts(1), (std::vector<int32_t>{-1, 0, 1, 2, 3, -1, -1, -1, -1, -1})) << "down and right";
    EXPECT_EQ(world.GetCell(4, 2)->back, 3);
    fill();
    world.CopyCellRect({2, 0, 2, 1}, CellPos{0, 0});
    EXPECT_EQ(fronts(0), (std::vector<int32_t>{2, 3, 2, 3, -1, -1, -1, -1, -1, -1})) << "left";
    // A rectangle far larger than the grid copies what lies inside.
    fill();
    // The size has to be cut to the grid before looping, and the product of the sides does not fit
    // 32 bits. The content moves one column right and column 9 falls off the edge.
    world.CopyCellRect({0, 0, 2000000000, 2000000000}, CellPos{1, 0});
    EXPECT_EQ(fronts(0), (std::vector<int32_t>{0, 0, 1, 2, 3, -1, -1, -1, -1, -1}));
}

TEST_F(WorldGridTest, IndexToCellAndColumnStopRows)
{
    // 23 = 2 x 10 + 3, so row 2, column 3. The world below was never created and has no width to
    // divide by, so it answers the invalid position.
    EXPECT_EQ(world.IndexToCell(23), (CellPos{3, 2}));
    World empty;
    EXPECT_EQ(empty.IndexToCell(5), InvalidCellPosition);
    EXPECT_EQ(world.GetColumnStopRow(3), -1);
    world.SetColumnStopRow(3, 4);
    // Column 10 is one past the last and the write is dropped; column 0 still reads -1, the value
    // of a column without a stop row.
    world.SetColumnStopRow(10, 4);
    EXPECT_EQ(world.GetColumnStopRow(3), 4);
    EXPECT_EQ(world.GetColumnStopRow(0), -1);
}
} // namespace

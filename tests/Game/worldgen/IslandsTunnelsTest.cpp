// The generator's floating islands and tunnels: none at a share of 0, islands of earth with roots
// in the sky, tunnels marked in the ground up to their share, a share the ground cannot hold,
// rail tunnels between solid rows and obsidian streaks that spare unbreakable blocks.
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Generates a level with its horizon at row 40 and different shares of islands and tunnels, then
// counts blocks and flags over the whole grid. SetUp loads the extra root, rail and obsidian
// blocks before any run, and RunWith adds a test's own parameters to a common description without
// a cave share. Islands are recognised by dirt and roots high above the horizon, tunnels by the
// kGenerator2000 flag. The last test calls the rail and obsidian steps itself on a finished world,
// in that order.
class IslandsTunnelsTest : public gentest::GeneratorTest
{
protected:
    void SetUp() override
    {
        GeneratorTest::SetUp();
        std::string blocks = gentest::kBlocks;
        for (const char* name :
             {"dirt_roots_down", "down_roots1", "down_roots2", "down_roots3", "dirt_stalactite", "obsidian_ground",
              "biome1_lesa_trunk", "biome1_lesa_left", "biome1_lesa_right", "biome1_lesa_trunk_rail",
              "biome1_lesa_trunk_rail_left", "biome1_lesa_trunk_rail_right", "biome1_lesa_trunk_vagonetka"})
            blocks += std::string("<block name=\"") + name + "\" resource=\"rubble\"/>";
        Blocks(blocks);
        // The base SetUp has already loaded the shorter list; loading again makes the added names
        // known before a test calls Run.
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    }
    bool RunWith(const std::string& params, uint32_t seed = 7)
    {
        Level("sky", R"(horizont="40")",
              R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="0%"/>)" + params);
        return Run("sky", seed);
    }
    // Cells of the block type above the row.
    int32_t CountAbove(const char* name, int32_t row) const
    {
        // The row itself is not counted: a row of 25 covers rows 0 to 24.
        int32_t n = 0;
        for (int32_t y = 0; y < row; ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                n += world.GetFrontBlockIndex(x, y) == Index(name) ? 1 : 0;
        return n;
    }
    int32_t CountFlagged(uint16_t flag) const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                n += world.TestCellFlags(x, y, flag) ? 1 : 0;
        return n;
    }
};

TEST_F(IslandsTunnelsTest, SharesOfZeroMakeNoIslandsAndNoTunnels)
{
    ASSERT_TRUE(RunWith(R"(<flyIslandsArea value="0"/><movesArea value="0%"/>)"));
    EXPECT_EQ(CountAbove("dirt_roots_down", 25), 0);
    EXPECT_EQ(CountAbove("dirt", 25), 0) << "nothing in the sky";
    EXPECT_EQ(CountFlagged(CellFlags::kGenerator2000), 0);
}

TEST_F(IslandsTunnelsTest, IslandsHangInTheSkyWithRootsBelow)
{
    ASSERT_TRUE(
        RunWith(R"(<flyIslandsArea value="3"/><flyIslandsWidth value="8,12"/><flyIslandsHeight value="4,6"/>)"));
    // The islands lie from their own height down to 15 rows above the horizon.
    const int32_t dirt = CountAbove("dirt", 26);
    EXPECT_GT(dirt, 10);
    EXPECT_GT(CountAbove("dirt_roots_down", 30), 0);
    // Root blocks with an empty cell below are skipped, since the lower root may be absent. Where
    // something does hang there, it has to be one of the three root pieces.
    for (int32_t y = 0; y < 26; ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            if (world.GetFrontBlockIndex(x, y) == Index("dirt_roots_down") && world.GetFrontBlockIndex(x, y + 1) >= 0)
            {
                const int32_t below = world.GetFrontBlockIndex(x, y + 1);
                EXPECT_TRUE(below == Index("down_roots1") || below == Index("down_roots2") ||
                            below == Index("down_roots3"))
                    << x << "," << y;
            }
}

TEST_F(IslandsTunnelsTest, TunnelsOpenMarkedCellsInTheGroundUpToTheirShare)
{
    ASSERT_TRUE(RunWith(R"(<movesArea value="2%"/><movesLength value="6,12"/>)"));
    const int32_t marked = CountFlagged(CellFlags::kGenerator2000);
    // 2 % of 22500 cells is 450, so at least 447 marked cells are expected.
    EXPECT_GE(marked, 150 * 150 * 2 / 100 - 3) << "the count grows by whole columns";
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            if (world.TestCellFlags(x, y, CellFlags::kGenerator2000))
            {
                // The limit of 35 leaves five rows above the horizon at 40.
                ASSERT_GE(y, 35) << "tunnels start at the horizon";
                EXPECT_NE(world.GetFrontBlockIndex(x, y), Index("granite"));
            }
}

TEST_F(IslandsTunnelsTest, AShareTheGroundCannotHoldEndsAndSaysSo)
{
    // The capture has to exist before the run, as the message is logged while the tunnels are
    // being dug.
    testsupport::CoreLogCapture log;
    // A share of 100 % cannot be reached, yet the run must still end and succeed.
    ASSERT_TRUE(RunWith(R"(<movesArea value="100%"/><movesLength value="6,12"/>)"));
    const auto said = std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
        return line.find("the tunnels stop at") != std::string::npos;
    });
    // Exactly one line is wanted: the generator reports that it gives up once, not for each failed
    // attempt.
    EXPECT_EQ(said, 1);
}

TEST_F(IslandsTunnelsTest, RailTunnelsNeedSolidRowsAboveAndBelowAndStreaksSpareGranite)
{
    ASSERT_TRUE(RunWith(""));
    // The step takes no world as an argument; it works on the one from the run just before, so
    // RunWith has to come first.
    generator.BuildRailTunnels(false);
    int32_t pieces = 0;
    // The first and last rows are left out because the checks read the rows above and below each
    // piece.
    for (int32_t y = 1; y + 1 < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
        {
            const int32_t front = world.GetFrontBlockIndex(x, y);
            for (const char* name :
                 {"biome1_lesa_trunk", "biome1_lesa_left", "biome1_lesa_right", "biome1_lesa_trunk_rail",
                  "biome1_lesa_trunk_rail_left", "biome1_lesa_trunk_rail_right", "biome1_lesa_trunk_vagonetka"})
                if (front == Index(name))
                {
                    ++pieces;
                    EXPECT_GE(world.GetFrontBlockIndex(x, y - 1), 0) << "solid above " << x << "," << y;
                    EXPECT_GE(world.GetFrontBlockIndex(x, y + 1), 0) << "solid below " << x << "," << y;
                }
        }
    // Without a single piece the checks in the loop would pass without having tested anything.
    EXPECT_GT(pieces, 0);

    // Counted after the rail tunnels and before the streaks, so that a difference can come only
    // from the streaks.
    int32_t graniteBefore = 0;
    for (const WorldCell& cell : world.GetCells())
        graniteBefore += cell.front == Index("granite") ? 1 : 0;
    generator.PlaceObsidianStreaks();
    int32_t granite = 0, obsidian = 0;
    for (const WorldCell& cell : world.GetCells())
    {
        granite += cell.front == Index("granite") ? 1 : 0;
        obsidian += cell.front == Index("obsidian_ground") ? 1 : 0;
    }
    EXPECT_EQ(granite, graniteBefore);
    // 22500 / 100 * 2 = 450 cells, which is 2 % of the grid.
    EXPECT_GE(obsidian, 150 * 150 / 100 * 2);
}
} // namespace

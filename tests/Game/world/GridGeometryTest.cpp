// The grid geometry helpers: neighbours, standable cells, discs and circles in their order, the
// breadth-first finders, flood fill and line of sight, on small worlds written as text tables.
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/ai/IndexQueue.h"
#include "core/PropertyEnum.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using worldtest::GridTableTest;

namespace
{
class GridGeometryTest : public GridTableTest
{
};

std::set<std::pair<int32_t, int32_t>> Distinct(const std::vector<CellPos>& cells)
{
    std::set<std::pair<int32_t, int32_t>> out;
    for (const CellPos& c : cells)
        out.insert({c.x, c.y});
    return out;
}

using Cells = std::vector<CellPos>;

TEST_F(GridGeometryTest, FreeNeighboursInRowOrder)
{
    Paint({"...", "...", "..."});
    EXPECT_EQ(CollectFreeNeighbours(&world, CellPos{1, 1}, std::vector<int32_t>{}, -1),
              (Cells{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(CollectFreeNeighbours(&world, CellPos{0, 0}, std::vector<int32_t>{}, -1),
              (Cells{{1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(CollectFreeNeighbours(&world, CellPos{0, 0}, std::vector<int32_t>{}, 1), (Cells{{0, 1}, {1, 1}}));
    EXPECT_EQ(CollectFreeNeighbours(&world, CellPos{1, 1}, std::vector<int32_t>{3, 7}, 0),
              (Cells{{2, 1}, {0, 2}, {2, 2}}));
    std::vector<int32_t> indexes;
    CollectNeighbourIndexes(5, 4, {1}, indexes);
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 2, 4, 6, 8, 9, 10}));
}

TEST_F(GridGeometryTest, StandableCells)
{
    Paint({"...", ".l.", "#..", "..."});
    EXPECT_TRUE(IsStandableCell(&world, CellPos{0, 1}));  // above rock
    EXPECT_FALSE(IsStandableCell(&world, CellPos{2, 1})); // above an empty cell
    EXPECT_FALSE(IsStandableCell(&world, CellPos{0, 2})); // inside the rock
    world.GetCell(0, 1)->water = 0x07;                    // 3 fifths
    EXPECT_FALSE(IsStandableCell(&world, CellPos{0, 1}));
    world.GetCell(0, 1)->water = 0x03;
    EXPECT_TRUE(IsStandableCell(&world, CellPos{0, 1}));

    world.SetHorizonRow(0);
    EXPECT_FALSE(IsSurfaceStandCell(&world, CellPos{0, 2})); // two rows below the horizon
    EXPECT_TRUE(IsSurfaceStandCell(&world, CellPos{1, 1}));  // a ladder, though the cell below is empty
    EXPECT_TRUE(IsSurfaceStandCell(&world, CellPos{0, 1}));  // over rock
    EXPECT_FALSE(IsSurfaceStandCell(&world, CellPos{2, 1})); // over nothing
}

TEST_F(GridGeometryTest, DiscCellsInTheirOrder)
{
    Cells out;
    RasterizeCircle(CellPos{5, 5}, 0, out);
    EXPECT_EQ(out, (Cells{{5, 5}}));
    out.clear();
    RasterizeCircle(CellPos{5, 5}, -1, out);
    EXPECT_TRUE(out.empty());
    RasterizeCircle(CellPos{5, 5}, 1, out);
    EXPECT_EQ(out, (Cells{{5, 4}, {5, 5}, {5, 6}, {6, 5}, {4, 5}}));
    out.clear();
    RasterizeCircle(CellPos{5, 5}, 2, out);
    EXPECT_EQ(Distinct(out).size(), 21u);
    // The centre column, then the first span of the top and bottom rows.
    EXPECT_EQ(Cells(out.begin(), out.begin() + 9),
              (Cells{{5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {6, 7}, {4, 7}, {4, 3}, {6, 3}}));
    out.clear();
    RasterizeCircle(CellPos{5, 5}, 3, out);
    EXPECT_EQ(Distinct(out).size(), 37u);
    for (const CellPos& c : out)
        EXPECT_LE((c.x - 5) * (c.x - 5) + (c.y - 5) * (c.y - 5), 3 * 3 + 3) << c.x << "," << c.y;

    Cells visited;
    ForEachCellInCircle(CellPos{2, 2}, 1, [&](const CellPos& c) { visited.push_back(c); });
    EXPECT_EQ(visited, (Cells{{2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}}));
}

TEST_F(GridGeometryTest, CircleOutlineInItsOrder)
{
    Cells out;
    RasterizeCircleOutline(CellPos{5, 5}, 1, out);
    EXPECT_EQ(out, (Cells{{5, 5}}));
    out.clear();
    RasterizeCircleOutline(CellPos{5, 5}, 0, out);
    EXPECT_EQ(out, (Cells{{5, 5}, {5, 5}, {5, 5}, {5, 5}}));
    out.clear();
    RasterizeCircleOutline(CellPos{5, 5}, 2, out);
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(Cells(out.begin(), out.begin() + 12),
              (Cells{{5, 7}, {5, 3}, {5, 7}, {5, 3}, {6, 7}, {6, 3}, {4, 7}, {4, 3}, {7, 6}, {7, 4}, {3, 6}, {3, 4}}));
}

TEST_F(GridGeometryTest, NearestFreeCellInSearchOrder)
{
    Paint({"#####", "#.#.#", "#####", "#####"});
    // From inside the rock: the two free cells are equally near; the upper-left one is collected first.
    EXPECT_EQ(FindNearestFreeCell(&world, CellPos{2, 2}, 5.0f), (CellPos{1, 1}));
    world.GetCell(1, 1)->water = 0x07;
    EXPECT_EQ(FindNearestFreeCell(&world, CellPos{2, 2}, 5.0f), (CellPos{3, 1}));
    // Nothing free within the distance: the source.
    EXPECT_EQ(FindNearestFreeCell(&world, CellPos{2, 2}, 1.0f), (CellPos{2, 2}));
    // A free source is its own answer.
    EXPECT_EQ(FindNearestFreeCell(&world, CellPos{3, 1}, 5.0f), (CellPos{3, 1}));
}

TEST_F(GridGeometryTest, NearestStandableCellInSearchOrder)
{
    Paint({".....", ".....", ".....", "#####"});
    EXPECT_EQ(FindNearestStandableCell(&world, CellPos{2, 1}), (CellPos{1, 2}));
    // Walled in above a hatch, whose cell leads only out of the grid: nothing stands, the source
    // is the answer.
    Paint({"###", "#.#", "#h#"});
    EXPECT_EQ(FindNearestStandableCell(&world, CellPos{1, 1}), (CellPos{1, 1}));
}

TEST_F(GridGeometryTest, StandableCellsSidewaysAndDown)
{
    Paint({"...", "#..", "###"});
    Cells out;
    CollectStandableCells(&world, CellPos{0, 0}, 3, out);
    EXPECT_EQ(out, (Cells{{0, 0}, {1, 1}, {2, 1}}));
    out.clear();
    CollectStandableCells(&world, CellPos{0, 0}, 10, out);
    EXPECT_EQ(out, (Cells{{0, 0}, {1, 1}, {2, 1}}));
}

TEST_F(GridGeometryTest, StandableCellAwayKeepsToItsSide)
{
    Paint({".......", ".......", "#######"});
    EXPECT_EQ(FindStandableCellAway(&world, CellPos{3, 1}, 2, -1, 1), (CellPos{5, 1}));
    EXPECT_EQ(FindStandableCellAway(&world, CellPos{3, 1}, 2, -1, -1), (CellPos{1, 1}));
    EXPECT_EQ(FindStandableCellAway(&world, CellPos{6, 1}, 2, -1, 1), (CellPos{6, 1}));
    // Side 0 and distance 0: the source itself stands.
    EXPECT_EQ(FindStandableCellAway(&world, CellPos{3, 1}, 0, -1, 0), (CellPos{3, 1}));
}

TEST_F(GridGeometryTest, FrontierPushesEnterableNeighbours)
{
    Paint({".#.", ".<.", "..."}, {}, 1);
    IndexQueue queue;
    queue.Push(world.CellToIndex(2, 1));
    ExpandFrontier(&world, At(0, 1), queue);
    std::vector<int32_t> expected = {world.CellToIndex(2, 1)};
    // Around (0, 1) of the table: the shut door (its left side closed) is not pushed; the rock at
    // (1, 0) of the table was pushed before.
    for (CellPos c : {At(-1, 0), At(0, 0), At(-1, 1), At(-1, 2), At(0, 2), At(1, 2)})
        expected.push_back(world.CellToIndex(c.x, c.y));
    EXPECT_EQ(queue.Visited(), expected);
}

TEST_F(GridGeometryTest, FloodFillStaysInsideAndCounts)
{
    Paint({"..#.", "..#."});
    Cells out;
    FloodFillCells(&world, CellPos{0, 0}, out, -1, -1);
    EXPECT_EQ(out, (Cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // From the right edge: no step across into the next row's first column.
    out.clear();
    FloodFillCells(&world, CellPos{3, 0}, out, -1, -1);
    EXPECT_EQ(out, (Cells{{3, 0}, {3, 1}}));
    out.clear();
    FloodFillCells(&world, CellPos{0, 0}, out, 1, -1);
    EXPECT_EQ(out, (Cells{{0, 0}}));
    out.clear();
    FloodFillCells(&world, CellPos{2, 0}, out, -1, -1);
    EXPECT_TRUE(out.empty());
    FloodFillCells(&world, CellPos{2, 0}, out, -1, Index("rock"));
    EXPECT_EQ(out, (Cells{{2, 0}, {2, 1}}));
}

TEST_F(GridGeometryTest, CellLineOfSight)
{
    Paint({".....", ".#...", "#....", "..#.."}, {}, 1);
    EXPECT_FALSE(HasCellLineOfSight(nullptr, At(0, 0), At(1, 1)));
    EXPECT_TRUE(HasCellLineOfSight(&world, At(1, 1), At(1, 1))); // equal cells, not tested
    EXPECT_FALSE(HasCellLineOfSight(&world, At(0, 0), CellPos{-1, 0}));
    // A diagonal step between two blocked side cells, the target free.
    EXPECT_FALSE(HasCellLineOfSight(&world, At(0, 1), At(1, 2)));
    // Straight along the top row, and down a free column.
    EXPECT_TRUE(HasCellLineOfSight(&world, At(0, 0), At(4, 0)));
    EXPECT_TRUE(HasCellLineOfSight(&world, At(4, 0), At(4, 3)));
    // A rock in the way.
    EXPECT_FALSE(HasCellLineOfSight(&world, At(0, 3), At(4, 3)));
    EXPECT_FALSE(HasCellLineOfSight(&world, At(0, 0), At(2, 2)));
    // The target itself is tested.
    EXPECT_FALSE(HasCellLineOfSight(&world, At(0, 0), At(1, 1)));
}

TEST_F(GridGeometryTest, PointLineOfSight)
{
    Paint({".....", "..#..", "....."});
    const float s = static_cast<float>(world.GetCellSize());
    const auto centre = [s](int32_t x, int32_t y) { return vec2f((x + 0.5f) * s, (y + 0.5f) * s); };
    EXPECT_TRUE(HasPointLineOfSight(&world, centre(0, 1), centre(2, 1), 1000.0f)); // less than one step
    EXPECT_TRUE(HasPointLineOfSight(&world, centre(0, 1), centre(4, 1), 0.0f));    // no step length
    EXPECT_FALSE(HasPointLineOfSight(&world, centre(0, 1), centre(4, 1), s / 4));
    EXPECT_TRUE(HasPointLineOfSight(&world, centre(0, 0), centre(4, 0), s / 4));
    EXPECT_TRUE(HasPointLineOfSight(&world, centre(0, 2), centre(4, 2), s / 4));
}
} // namespace

namespace
{
TEST_F(GridGeometryTest, FlatSurfaceRuns)
{
    Paint({"........", "#####...", "........", "########"});
    world.SetStartCell(CellPos{20, 0});
    world.ComputeUsedBounds();
    std::vector<std::vector<CellPos>> runs;
    FindFlatSurfaceRuns(&world, runs, -1, 3);
    // Five equal columns: one run of 3, the fourth column skipped, the fifth starts a new run
    // that the drop after it ends; the last three columns are one run lower down.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (Cells{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(runs[1], (Cells{{5, 2}, {6, 2}, {7, 2}}));
    runs.clear();
    // Columns within one of the start column break the surface.
    world.SetStartCell(CellPos{1, 0});
    FindFlatSurfaceRuns(&world, runs, Index("rock"), 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (Cells{{3, 0}, {4, 0}}));
    EXPECT_EQ(runs[1], (Cells{{6, 2}, {7, 2}})); // column 5 skipped after the first run
}

TEST_F(GridGeometryTest, SurfaceCells)
{
    Paint({"......", "##d##.", "......", "######"});
    world.SetStartCell(CellPos{40, 0});
    world.SetHorizonRow(0);
    world.ComputeUsedBounds();
    Cells out;
    FindSurfaceCells(&world, out, -1, false, 0, nullptr);
    EXPECT_TRUE(out.empty());
    FindSurfaceCells(&world, out, -1, false, 10, nullptr);
    EXPECT_EQ(Distinct(out), (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 2}}));
    out.clear();
    FindSurfaceCells(&world, out, Index("dirt"), false, 10, nullptr);
    EXPECT_EQ(out, (Cells{{2, 0}}));
    // Above the horizon only: the cell below it is dropped without using up the count.
    out.clear();
    SurfaceSearchOptions options;
    options.useColumnRange = 1;
    options.firstColumn = 4;
    options.lastColumn = 5;
    FindSurfaceCells(&world, out, -1, true, 1, &options);
    EXPECT_EQ(out, (Cells{{4, 0}}));
    out.clear();
    options.properties = {Prop_dirt};
    options.useColumnRange = 0;
    FindSurfaceCells(&world, out, -1, false, 5, &options);
    EXPECT_EQ(out, (Cells{{2, 0}}));
}
} // namespace

namespace
{
TEST_F(GridGeometryTest, SpawnCellsOffScreenAndAwayFromTheStart)
{
    Paint({"........", "........", "########"});
    world.SetHorizonRow(1);
    world.SetStartCell(CellPos{1, 1});
    // The screen shows the first two columns.
    world.SetScreenSize(2 * world.GetCellSize(), 3 * world.GetCellSize());
    world.SetCameraOffset(vec2f(0.0f, 0.0f));
    Cells out;
    CollectSpawnCells(&world, out, 3);
    EXPECT_EQ(out, (Cells{{4, 1}, {5, 1}, {6, 1}, {7, 1}}));
    out.clear();
    CollectSpawnCells(&world, out, 5);
    EXPECT_EQ(out, (Cells{{6, 1}, {7, 1}}));
}

TEST_F(GridGeometryTest, BackgroundColourDepthBandsAndCellMarks)
{
    Paint({"..", "..", "..", "..", "..", "..", "..", ".."});
    world.SetHorizonRow(1);
    world.SetAmbientLight(200);
    EXPECT_EQ(world.GetBackgroundColorAt(CellPos{0, 5}), (Color3i{200, 200, 200}));
    world.GetBackgroundCell(0, 6)->colour = 0xFF102030;
    EXPECT_EQ(world.GetBackgroundColorAt(CellPos{1, 7}), (Color3i{0x10, 0x20, 0x30}));
    world.GetBackgroundCell(0, 6)->open = 0;
    EXPECT_EQ(world.GetBackgroundColorAt(CellPos{1, 7}), (Color3i{35, 35, 35}));

    EXPECT_EQ(world.PickDepthLayer(CellPos{0, 3}, {}), -1);
    // No level configuration: frequency 4, slope 5, amplitude 10, noise 4; at column 0 the wave
    // and the slope are 0, so the band is (row + 2 - Random::Int(4) - 2) / 3 here (8 rows, horizon 1, two bands).
    for (int32_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(world.PickDepthLayer(CellPos{0, 0}, {7, 8}), 7);
        EXPECT_EQ(world.PickDepthLayer(CellPos{0, 7}, {7, 8}), 8);
    }

    world.GetCell(1, 1)->flags = CellFlags::kMarked;
    world.GetCellMarks()[world.CellToIndex(1, 1)] = CellMark{world.CellToIndex(1, 1)};
    world.CompleteCellMark(CellPos{1, 1}, 9);
    EXPECT_EQ(world.GetCellFlags(1, 1), 0);
    EXPECT_EQ(world.GetCellMarks()[world.CellToIndex(1, 1)].done, 1);
    EXPECT_EQ(world.GetCellMarks()[world.CellToIndex(1, 1)].breakEffect, 9);
}
} // namespace

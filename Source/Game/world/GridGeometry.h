// Geometric questions about the world grid: free neighbours, standable cells, discs and circles,
// the nearest free or standable cell, surface cells, flood fill, line of sight and roofs. They
// read the world and never change it, keep nothing between calls, and append to the caller's
// lists.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <vector>

class IndexQueue;
class World;

// The in-grid neighbours of a cell that are not excluded: rows from dy = firstRowOffset to +1,
// within a row dx -1 to +1, the cell itself skipped (-1 all eight, 0 left, right and the row
// below, 1 the row below only).
std::vector<CellPos> CollectFreeNeighbours(const World* world, const CellPos& cell,
                                           const std::vector<int32_t>& exclusion, int32_t firstRowOffset);
// The same, excluding every index the search has pushed.
std::vector<CellPos> CollectFreeNeighbours(const World* world, const CellPos& cell, const IndexQueue& queue,
                                           int32_t firstRowOffset);
// Appends index + dy * width + dx for dy, dx in -1..1 (the index itself skipped) that are not
// excluded; no bounds test, the caller drops what lies outside its grid.
void CollectNeighbourIndexes(int32_t index, int32_t width, const std::vector<int32_t>& exclusion,
                             std::vector<int32_t>& out);

// A creature can stand in the cell: less than 3 fifths of water, not blocked, and the cell below
// blocked from it.
bool IsStandableCell(const World* world, const CellPos& cell);
// A cell on the surface where a creature can stand: at most one row below the horizon, with an
// open neighbour, on a ladder, on a "stayon" block or over a blocked cell.
bool IsSurfaceStandCell(const World* world, const CellPos& cell);

// The cells of a filled disc by incremental circle stepping: the centre column first, then
// mirrored spans; cells may repeat. Radius 0 gives the centre, a negative radius nothing.
void RasterizeCircle(const CellPos& centre, int32_t radius, std::vector<CellPos>& out);
// Calls back for every cell of the square around the centre, rows then columns, whose distance
// to the centre is at most the radius (single precision).
void ForEachCellInCircle(const CellPos& centre, int32_t radius, const std::function<void(const CellPos&)>& callback);
// The cells of a circle's outline by the same stepping, four per step (repeats where they meet).
void RasterizeCircleOutline(const CellPos& centre, int32_t radius, std::vector<CellPos>& out);

// Every surface stand cell, rows from the top and columns left to right, that is off screen and
// at least the distance from the start cell and from every built room beyond its radius.
void CollectSpawnCells(const World* world, std::vector<CellPos>& out, int32_t distance);
// Whether a player start cell of the world lies less than the squared distance in cells from the
// cell; false without a world.
bool IsNearPlayerStart(const World* world, const CellPos& cell, int64_t distanceSq);

// Breadth-first searches from a source cell; the finders return the source when nothing is found.
// The nearest cell that is not blocked and holds less than 3 fifths of water, within the
// distance of the source.
CellPos FindNearestFreeCell(const World* world, const CellPos& source, float maxDistance);
// The nearest standable cell with less than 3 fifths of water that can be walked to.
CellPos FindNearestStandableCell(const World* world, const CellPos& source);
// Appends the standable cells reachable sideways and downwards until out holds maxCount cells.
void CollectStandableCells(const World* world, const CellPos& start, int32_t maxCount, std::vector<CellPos>& out);
// The first standable cell at least minDistance from the source; with side not 0 the search
// keeps to that side of the source's column.
CellPos FindStandableCellAway(const World* world, const CellPos& source, int32_t minDistance, int32_t firstRowOffset,
                              int32_t side);
// Pushes the neighbours of the cell that can be entered from it (doors counted closed).
void ExpandFrontier(const World* world, const CellPos& cell, IndexQueue& queue);
int32_t CellToGridIndex(const World* world, const CellPos& cell);
CellPos GridIndexToCell(const World* world, int32_t index);

// How FindSurfaceCells chooses its columns and cells.
struct SurfaceSearchOptions
{
    // Columns: only inside first..last (or only outside with excludeColumnRange).
    uint8_t useColumnRange = 0;
    int32_t firstColumn = 0;
    int32_t lastColumn = 0;
    uint8_t excludeColumnRange = 0;
    // Picked cells nearer than the radius to one of the points are dropped.
    uint8_t useAvoidPoints = 0;
    const std::vector<CellPos>* avoidPoints = nullptr;
    int32_t avoidRadius = 0;
    // The column's first filled row must lie in first..last.
    uint8_t useRowRange = 0;
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    // 1: a cell is filled when it is blocked; 0: when it holds a front or back block.
    uint8_t surfaceByBlocking = 0;
    // Cells of the colony's rooms are no candidates.
    uint8_t excludeRoomCells = 0;
    // Without a block id: the surface block must have one of these properties (none: any).
    std::vector<int32_t> properties;
};

// Up to maxCount random cells standing on the surface (the cell above each column's first
// filled row), away from the start and shop columns; with a block id only over that block (or
// its parts). aboveHorizonOnly drops the cells below the horizon without counting them.
void FindSurfaceCells(const World* world, std::vector<CellPos>& out, int32_t blockId, bool aboveHorizonOnly,
                      int32_t maxCount, const SurfaceSearchOptions* options);
// Runs of minRunLength cells over a flat surface (of the block, unless -1), left to right; the
// column after a finished run is skipped.
void FindFlatSurfaceRuns(const World* world, std::vector<std::vector<CellPos>>& out, int32_t blockIndex,
                         int32_t minRunLength);

// Cells connected to the start through their four sides: with block index -1 the cells that are
// not blocked, otherwise the cells whose front block is that index; at most maxCount cells in out
// (-1 no limit).
void FloodFillCells(const World* world, const CellPos& start, std::vector<CellPos>& out, int32_t maxCount,
                    int32_t blockIndex);

// Whether one cell sees another along a grid line: every cell stepped into must be enterable
// from the previous one, diagonal steps may not squeeze between two blocked cells, and corner
// cells touched on the way must be enterable.
bool HasCellLineOfSight(const World* world, const CellPos& from, const CellPos& to);
// The same between two points in world units, sampled every step length.
bool HasPointLineOfSight(const World* world, const vec2f& from, const vec2f& to, float stepLength);

// Whether a blocked cell stands anywhere above the cell in its column: a roof over it. False for
// a cell outside the world.
bool IsUnderRoof(const World* world, const CellPos& cell);

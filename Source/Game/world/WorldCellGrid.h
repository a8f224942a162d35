// The world's cell grid: the cells row by row with their size, and what is derived from them (the
// used bounds, the per-column stop rows and the row buffer that a save encodes cells into).
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <array>
#include <cstdint>
#include <vector>

struct WorldCellGrid
{
    // Row-major, width x height cells.
    std::vector<WorldCell> cells;
    int32_t width = 0;
    int32_t height = 0;
    // Pixels per cell side.
    int32_t cellSize = kInitialWorldCellSize;
    // Min x, min y, max x, max y of the cells holding a block.
    std::array<int32_t, 4> usedBounds{0, 0, 0, 0};
    // One row per column, made on first use with -1 in every column.
    std::vector<int32_t> columnStopRows;
    // One row of the cells' bytes as a save encodes them, and the block indices a save found in
    // use, kept so that saving again allocates nothing.
    std::vector<uint8_t> saveBuffer;
    std::vector<uint8_t> savedIndices;
};

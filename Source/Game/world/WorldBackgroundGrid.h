// The world's half-resolution background grid: one record per 2 x 2 cells.
#pragma once

#include "Source/Game/world/BackgroundCell.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct WorldBackgroundGrid
{
    // Records per row (or rows) for that many cells: odd sizes round up, so that the last column
    // and row of cells have records of their own.
    static constexpr int32_t RecordsFor(int32_t cells) { return (cells + 1) / 2; }

    // Fresh records for a cell grid of the size.
    void Reset(int32_t cellWidth, int32_t cellHeight)
    {
        records.assign(static_cast<size_t>(RecordsFor(cellWidth)) * static_cast<size_t>(RecordsFor(cellHeight)),
                       BackgroundCell{});
    }

    // Row-major.
    std::vector<BackgroundCell> records;
};

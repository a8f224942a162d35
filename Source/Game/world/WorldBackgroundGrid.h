// The world's half-resolution background grid: one record per 2 x 2 cells.
#pragma once

#include "Source/Game/world/BackgroundCell.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct WorldBackgroundGrid
{
    // The records a grid of that size has and the world stream holds: width x height / 4, row by
    // row with width / 2 records to a row. With an odd width the last column of cells shares the
    // record of the next row's first block, and with odd sizes memory keeps a few records beyond
    // the count so that every cell has one (Make).
    static size_t SavedCount(int32_t cellWidth, int32_t cellHeight)
    {
        return static_cast<size_t>(cellWidth) * static_cast<size_t>(cellHeight) / 4;
    }

    // New records for a grid of that size: the saved count, or more where an odd size needs them
    // so that every cell's record lies inside.
    void Make(int32_t cellWidth, int32_t cellHeight)
    {
        size_t count = SavedCount(cellWidth, cellHeight);
        if (cellWidth > 0 && cellHeight > 0)
        {
            // The record of the last cell lies furthest in.
            const size_t last = static_cast<size_t>((cellHeight - 1) / 2) * static_cast<size_t>(cellWidth / 2) +
                                static_cast<size_t>((cellWidth - 1) / 2);
            count = std::max(count, last + 1);
        }
        records.assign(count, BackgroundCell{});
    }

    // Row-major.
    std::vector<BackgroundCell> records;
};

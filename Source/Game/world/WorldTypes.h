// The world's light vocabulary: cell positions, the cell and background records with their flags,
// and the grid's limits. Files that only name cells include this instead of World.h.
#pragma once

#include "Source/Game/world/BackgroundCell.h"
#include "Source/Game/world/WorldCell.h"

#include <cstdint>

// A cell as a pair of int32, y growing downwards. (0, 0) stands for "no cell" where a cell is
// optional.
struct CellPos
{
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const CellPos&, const CellPos&) = default;
};
inline constexpr CellPos InvalidCellPosition{0, 0};

// A cell chosen for building with a resource (a drag with a building resource collects them).
struct SelectedCell
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t resource = -1;
};

// The most cells a grid has across and down.
inline constexpr int32_t kMaxWorldSize = 500;
// The cell size a world has until it reads the configured one.
inline constexpr int32_t kInitialWorldCellSize = 40;

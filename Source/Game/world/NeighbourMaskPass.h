// The neighbour masks of a grid's cells worked out row by row in one pass, as a read world's rows
// arrive or over a whole grid: the same masks as World::GetSolidNeighbourCode gives cell by cell.
#pragma once

#include "Source/Game/world/WorldCell.h"

#include <cstdint>
#include <memory>
#include <vector>

class BlockType;

class NeighbourMaskPass
{
public:
    // types: the world's block table, whose draw layers say which blocks are solid neighbours;
    // width: the cells of a row.
    NeighbourMaskPass(const std::vector<std::shared_ptr<BlockType>>& types, int32_t width);

    // Takes the grid's next row (from the top, width cells, kept where they are until the masks
    // of the row after it are set) and sets the masks of the row before it.
    void AddRow(WorldCell* row);
    // The same for a caller that works out the row's solid bytes itself (a reader that decodes
    // the row's blocks anyway): it fills NextSolidRow (width bytes, from SolidTable) first.
    void AddSolidRow(WorldCell* row);
    uint8_t* NextSolidRow() { return m_below + 1; }
    // 1 for a block index (as the 16 bits a cell holds) that is a solid neighbour, else 0.
    const uint8_t* SolidTable() const { return m_solid.data(); }
    // Sets the masks of the last row taken, the grid's bottom row.
    void Finish();

    // The mask of one cell from the grid as it stands (cells: width x height, row by row), for a
    // pass that edits cells as it goes: the same as World::GetSolidNeighbourCode, with the cells
    // around an inner cell read directly and their blocks through the solid table.
    uint8_t MaskAt(const WorldCell* cells, int32_t width, int32_t height, int32_t x, int32_t y) const;

private:
    // Sets the masks of the pending row from the solid rows above, at and below it.
    void SetPendingMasks();

    int32_t m_width = 0;
    // 1 for a solid block by a cell's 16 bits (indices outside the table name no block).
    std::vector<uint8_t> m_solid;
    // Three rows of solid bytes, each with an empty cell on either side (the grid's outside).
    std::vector<uint8_t> m_rows;
    uint8_t* m_above = nullptr;
    uint8_t* m_here = nullptr;
    uint8_t* m_below = nullptr;
    // The row taken last, whose masks wait for the row below it.
    WorldCell* m_pending = nullptr;
};

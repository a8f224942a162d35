// A body of water found from one cell: its cells and bounding box (fishing asks it).
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class BlockWaterPond : public ReferenceCount
{
public:
    BlockWaterPond() = default;
    BlockWaterPond(const BlockWaterPond&) = default;
    BlockWaterPond& operator=(const BlockWaterPond&) = default;
    // A move hands the cell list over (a list of ponds that grows moves them, not copies).
    BlockWaterPond(BlockWaterPond&&) noexcept = default;
    BlockWaterPond& operator=(BlockWaterPond&&) noexcept = default;
    ~BlockWaterPond() override = default;

    // Fills the cells and bounds by a breadth-first flood over the four neighbours (left, right,
    // below, above) of each cell that holds at least `fifths` of water. A dry start cell leaves
    // the cells empty and the bounds at the none cell.
    void Build(const CellPos& start, int32_t fifths);
    // Makes room for a pond of that many cells: in this pond's list and in the calling thread's
    // flood queue, so that building one takes no new storage.
    void KeepRoomFor(size_t cells);

    const std::vector<CellPos>& GetCells() const { return m_cells; }
    // Minimum x and y, maximum x and y.
    const CellPos& GetMin() const { return m_min; }
    const CellPos& GetMax() const { return m_max; }
    bool Contains(const CellPos& cell) const;

private:
    std::vector<CellPos> m_cells;
    CellPos m_min{0, 0};
    CellPos m_max{0, 0};
};

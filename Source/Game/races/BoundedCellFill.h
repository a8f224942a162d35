// A flood fill over the four neighbours of a cell that stops at a given number of cells and keeps
// its lists between calls, so that checks run every few seconds (a slug's pocket, a spider's web)
// allocate nothing once the lists have grown to their bound.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IGameWorld;

class BoundedCellFill
{
public:
    // The cells connected to the start through their four sides, breadth first: with block index
    // -1 the cells that are not blocked, otherwise the cells whose front block is that index. At
    // most maxCount cells (-1: no bound); a start outside the grid gives none. The result lives
    // until the next call.
    const std::vector<vec2i>& Collect(const IGameWorld& world, const vec2i& start, int32_t maxCount,
                                      int32_t blockIndex);
    const std::vector<vec2i>& GetCells() const { return m_cells; }
    // Takes now the room that a fill of the bound takes when it runs.
    void KeepRoomFor(int32_t maxCount);
    bool Contains(const vec2i& cell) const;

private:
    bool WasQueued(const vec2i& cell) const;

    std::vector<vec2i> m_cells;
    std::vector<vec2i> m_queue;
};

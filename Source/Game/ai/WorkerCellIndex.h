// The colony's dwarves bucketed by their cells, so that asking whether a living dwarf is near a
// cell reads the few buckets around it instead of walking every dwarf.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AI;

class WorkerCellIndex
{
public:
    // Whether Begin, Add and Finish must run before the next question: never built, forgotten, or
    // a watched dwarf has changed its cell since.
    bool NeedsBuild() const;
    // Forgets the buckets (the list of dwarves changed).
    void Invalidate() { m_built = false; }

    // Builds the buckets from the dwarves added between Begin and Finish. Each added dwarf is
    // watched from then on, so that a change of its cell makes the index out of date.
    void Begin();
    void Add(AI* dwarf);
    void Finish();

    // Whether a dwarf of the built list that is neither dead nor in the dead state stands on a
    // cell whose squared distance to the cell is at most the given one: the answer a walk of
    // the whole list gives.
    bool IsLivingNear(const vec2i& cell, int64_t radiusSquared) const;

private:
    struct Entry
    {
        AI* dwarf = nullptr;
        vec2i cell{0, 0};
    };
    static bool IsLiving(const AI& dwarf);
    size_t BucketOf(const vec2i& cell) const;

    bool m_built = false;
    uint64_t m_moves = 0;
    // The dwarves as added, then grouped by bucket (m_start[b] .. m_start[b + 1]).
    std::vector<Entry> m_added;
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_start;
    // The box of the dwarves' cells, the buckets' side as a shift and the buckets across.
    int64_t m_minX = 0;
    int64_t m_minY = 0;
    int64_t m_maxX = -1;
    int64_t m_maxY = -1;
    int32_t m_shift = 4;
    int64_t m_columns = 0;
    int64_t m_rows = 0;
};

// The record of one breadth-first search over grid cells: the queue of grid indices
// (x + y x width), the indices already queued, and the grid width.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class CellFloodSearch
{
public:
    explicit CellFloodSearch(int32_t width) : m_width(width > 0 ? width : 1) {}

    // Queues the cell unless it was queued before; false when it was.
    bool Push(const vec2i& cell)
    {
        const int64_t index = static_cast<int64_t>(cell.x) + static_cast<int64_t>(cell.y) * m_width;
        if (!m_queued.insert(index).second)
            return false;
        m_queue.push_back(index);
        return true;
    }
    bool IsEmpty() const { return m_next >= m_queue.size(); }
    // The next cell of the queue; the queue must not be empty.
    vec2i Pop()
    {
        const int64_t index = m_queue[m_next++];
        return vec2i(static_cast<int32_t>(index % m_width), static_cast<int32_t>(index / m_width));
    }
    bool WasQueued(const vec2i& cell) const
    {
        return m_queued.count(static_cast<int64_t>(cell.x) + static_cast<int64_t>(cell.y) * m_width) != 0;
    }

private:
    std::vector<int64_t> m_queue;
    size_t m_next = 0;
    std::unordered_set<int64_t> m_queued;
    int32_t m_width;
};

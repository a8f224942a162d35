// The bounded flood fill of the cave crawlers.
#include "Source/Game/races/BoundedCellFill.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

#include <algorithm>

namespace
{
// The most cells a bounded fill makes room for before it runs.
constexpr size_t kMostCellsAtOnce = 4096;
} // namespace

bool BoundedCellFill::Contains(const vec2i& cell) const
{
    return std::find(m_cells.begin(), m_cells.end(), cell) != m_cells.end();
}

bool BoundedCellFill::WasQueued(const vec2i& cell) const
{
    return std::find(m_queue.begin(), m_queue.end(), cell) != m_queue.end();
}

void BoundedCellFill::KeepRoomFor(int32_t maxCount)
{
    // A bounded fill takes the room of its bound at once (each cell queues at most its four
    // neighbours), so that the kept lists never grow while it runs again and again; a bound past
    // a few thousand cells grows as it fills.
    if (maxCount > 0)
    {
        const size_t room = std::min(static_cast<size_t>(maxCount), kMostCellsAtOnce);
        m_cells.reserve(room);
        m_queue.reserve(room * 4 + 1);
    }
}

const std::vector<vec2i>& BoundedCellFill::Collect(const IGameWorld& world, const vec2i& start, int32_t maxCount,
                                                   int32_t blockIndex)
{
    m_cells.clear();
    m_queue.clear();
    KeepRoomFor(maxCount);
    if (!world.IsInside(start.x, start.y))
        return m_cells;
    // Every cell ever queued stays in the queue (the read position moves on), so the queue is also
    // the list of cells already seen.
    m_queue.push_back(start);
    for (size_t next = 0; next < m_queue.size(); ++next)
    {
        if (maxCount != -1 && static_cast<int64_t>(m_cells.size()) >= maxCount)
            break;
        const vec2i c = m_queue[next];
        const bool fits =
            blockIndex == -1 ? !world.IsCellBlockedAt(c.x, c.y) : world.GetFrontBlockIndex(c.x, c.y) == blockIndex;
        if (!fits)
            continue;
        m_cells.push_back(c);
        const vec2i around[] = {{c.x, c.y - 1}, {c.x, c.y + 1}, {c.x - 1, c.y}, {c.x + 1, c.y}};
        for (const vec2i& n : around)
            if (world.IsInside(n.x, n.y) && !WasQueued(n))
                m_queue.push_back(n);
    }
    return m_cells;
}

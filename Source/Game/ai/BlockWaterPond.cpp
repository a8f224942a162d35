// The pond finder: a flood fill over the water cells around a start cell.
#include "Source/Game/ai/BlockWaterPond.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
// The flood's queue, kept from flood to flood.
std::vector<CellPos>& FloodQueue()
{
    thread_local std::vector<CellPos> t_queue;
    return t_queue;
}
} // namespace

void BlockWaterPond::KeepRoomFor(size_t cells)
{
    m_cells.reserve(cells);
    FloodQueue().reserve(cells);
}

void BlockWaterPond::Build(const CellPos& start, int32_t fifths)
{
    m_cells.clear();
    m_min = CellPos{0, 0};
    m_max = CellPos{0, 0};
    const World* world = CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid || !grid->IsInside(start.x, start.y) || !Water::HasWater(*world, start, fifths))
        return;
    m_min = start;
    m_max = start;
    // The marks and the queue keep their storage from flood to flood: a spawner floods every pond
    // of the world each time it looks. A cell is seen in this flood when its mark is the flood's.
    thread_local std::vector<uint32_t> t_marks;
    thread_local uint32_t t_flood = 0;
    const size_t cells = static_cast<size_t>(grid->GetWidth()) * static_cast<size_t>(grid->GetHeight());
    if (t_marks.size() < cells)
        t_marks.resize(cells, 0);
    if (++t_flood == 0)
    {
        std::fill(t_marks.begin(), t_marks.end(), 0u);
        t_flood = 1;
    }
    const uint32_t flood = t_flood;
    std::vector<uint32_t>& marks = t_marks;
    const auto index = [&](const CellPos& c) {
        return static_cast<size_t>(c.x) + static_cast<size_t>(c.y) * static_cast<size_t>(grid->GetWidth());
    };
    std::vector<CellPos>& queue = FloodQueue();
    queue.clear();
    queue.push_back(start);
    marks[index(start)] = flood;
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const CellPos cell = queue[head];
        if (Water::HasWater(*world, cell, fifths))
            m_cells.push_back(cell);
        const std::array<CellPos, 4> around{
            {{cell.x - 1, cell.y}, {cell.x + 1, cell.y}, {cell.x, cell.y + 1}, {cell.x, cell.y - 1}}};
        for (const CellPos& next : around)
        {
            if (!grid->IsInside(next.x, next.y) || marks[index(next)] == flood ||
                !Water::HasWater(*world, next, fifths))
                continue;
            marks[index(next)] = flood;
            queue.push_back(next);
            m_min = CellPos{std::min(m_min.x, next.x), std::min(m_min.y, next.y)};
            m_max = CellPos{std::max(m_max.x, next.x), std::max(m_max.y, next.y)};
        }
    }
}

bool BlockWaterPond::Contains(const CellPos& cell) const
{
    return std::find(m_cells.begin(), m_cells.end(), cell) != m_cells.end();
}

// The pond finder: a flood fill over the water cells around a start cell.
#include "Source/Game/ai/BlockWaterPond.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

#include <algorithm>
#include <array>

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
    std::vector<uint8_t> seen(static_cast<size_t>(grid->GetWidth()) * static_cast<size_t>(grid->GetHeight()), 0);
    const auto index = [&](const CellPos& c) {
        return static_cast<size_t>(c.x) + static_cast<size_t>(c.y) * static_cast<size_t>(grid->GetWidth());
    };
    std::vector<CellPos> queue{start};
    seen[index(start)] = 1;
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const CellPos cell = queue[head];
        if (Water::HasWater(*world, cell, fifths))
            m_cells.push_back(cell);
        const std::array<CellPos, 4> around{
            {{cell.x - 1, cell.y}, {cell.x + 1, cell.y}, {cell.x, cell.y + 1}, {cell.x, cell.y - 1}}};
        for (const CellPos& next : around)
        {
            if (!grid->IsInside(next.x, next.y) || seen[index(next)] || !Water::HasWater(*world, next, fifths))
                continue;
            seen[index(next)] = 1;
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

// The creeping plants.
#include "Source/Game/environment/CreepPlant.h"

#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldCell.h"

#include <cstdlib>

namespace
{
// A cell with this flag takes no plant.
constexpr uint16_t kNoPlantFlag = 0x100;
} // namespace

// Appends up to four cells without emptying the list, so RefreshSpread and Spread clear it first.
// Without a world or a host it adds nothing.
void CreepPlant::CollectSpreadCells(std::vector<CellPos>& out) const
{
    const IGameWorld* world = IGameWorld::Of(m_world);
    const IVegetationHost* host = IVegetationHost::Get();
    if (!world || !host)
        return;
    // Rows count downwards: a horizon of 50 and a harmlessDeep of 10 let row 60 through and skip
    // row 61.
    const int32_t deepest = world->GetHorizonRow() + host->GetPlantSettings().harmlessDeep;
    const CellPos start = world->GetStartCell();
    for (const vec2i& offset : kNeighbourOffsets)
    {
        const CellPos n{m_cell.x + offset.x, m_cell.y + offset.y};
        if (n.y > deepest)
            continue;
        const WorldCell* cell = world->GetCell(n);
        if (!cell || cell->back < 0 || cell->front >= 0)
            continue;
        if (Water::GetWaterLevel(*m_world, n) != 0 || world->TestCellFlags(n.x, n.y, kNoPlantFlag))
            continue;
        // With the start at x 20, columns 19 to 21 of its row are left out.
        if (n.y == start.y && std::abs(n.x - start.x) <= 1)
            continue;
        out.push_back(n);
    }
}

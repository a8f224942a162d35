// The creeping plants' block instance base.
#include "Source/Game/environment/BasePlant.h"

#include "Source/Game/environment/CreepPlantsManager.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"

#include <vector>

// Ties a plant's lifetime to the manager: construction queues it as pending, and destruction
// resets its group's timer and takes it out. In between, Tick watches the wall behind it, and
// RefreshSpread caches whether the subclass finds any cell to spread to.
BasePlant::BasePlant(World* world, const CellPos& cell, int32_t blockIndex)
    : BlockInstance(cell, blockIndex), m_world(world)
{
    CreepPlantsManager::Instance()->AddPending(this);
}

BasePlant::~BasePlant()
{
    CreepPlantsManager* manager = CreepPlantsManager::InstanceIfExists();
    if (!manager)
        return;
    const Config* config = Config::InstanceIfExists();
    manager->HoldGroup(m_groupIndex, config ? config->pausegrownplant : 0.0f);
    manager->RemovePlant(this);
}

void BasePlant::Tick(float elapsed)
{
    (void)elapsed;
    const IGameWorld* world = IGameWorld::Of(m_world);
    const WorldCell* cell = world ? world->GetCell(m_cell) : nullptr;
    // A negative back means no wall; a missing world or cell leaves the plant alone.
    if (!cell || cell->back >= 0)
        return;
    SetDead();
    if (IVegetationHost* host = IVegetationHost::Get())
        host->SetFrontBlock(*m_world, m_cell, -1, true);
}

void BasePlant::RefreshSpread()
{
    // Shared by all plants, so it is emptied before each use.
    static std::vector<CellPos> s_cells;
    s_cells.clear();
    CollectSpreadCells(s_cells);
    m_canSpread = s_cells.empty() ? 0 : 1;
}

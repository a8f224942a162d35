// The main warehouse's dwarf arrivals.
#include "Source/Game/buildings/MainWarehouseEntity.h"

#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/world/WorldTypes.h"

REGISTER_GAME_OBJECT(MainWarehouseEntity)

MainWarehouseEntity::MainWarehouseEntity() = default;

MainWarehouseEntity::~MainWarehouseEntity()
{
    if (s_main == this)
        s_main = nullptr;
}

bool MainWarehouseEntity::RequestArrival(const std::string& kind)
{
    if (m_arrivalPending)
        return false;
    m_arrivalPending = true;
    m_arrived = true;
    m_pendingKind = kind;
    return true;
}

void MainWarehouseEntity::Update(float dt)
{
    if (!s_main)
        s_main = this;
    ItemEntity::Update(dt);
    SpawnArrival();
}

void MainWarehouseEntity::SpawnArrival()
{
    if (!m_arrivalPending)
        return;
    m_arrivalPending = false;
    const vec2i& at = GetCellPos();
    if (s_arrivalHandler)
        s_arrivalHandler(m_pendingKind, CellPos{at.x, at.y});
}

// The temples' list and their monks.
#include "Source/Game/buildings/TempleEntity.h"

#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/world/WorldTypes.h"

#include <algorithm>

REGISTER_GAME_OBJECT(TempleEntity)

TempleEntity::TempleEntity() { s_all.push_back(this); }

TempleEntity::~TempleEntity() { s_all.erase(std::remove(s_all.begin(), s_all.end(), this), s_all.end()); }

int32_t TempleEntity::CountActive()
{
    return static_cast<int32_t>(
        std::count_if(s_all.begin(), s_all.end(), [](const TempleEntity* t) { return t->m_active; }));
}

TempleEntity* TempleEntity::FindFreeActive()
{
    for (TempleEntity* temple : s_all)
        if (temple->m_active && !temple->IsBusy())
            return temple;
    return nullptr;
}

void TempleEntity::SpawnMonk()
{
    if (!s_monkHandler)
        return;
    const vec2i& at = GetCellPos();
    m_monkId = s_monkHandler(m_monkKind, CellPos{at.x, at.y});
}

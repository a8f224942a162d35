// The pest hunt: an idle dwarf goes after a slug, toad or spider that crept onto a cell of its room
// and that no dwarf fights yet.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"

#include <vector>

namespace
{
bool PestIsPest(const IEnemyBase* enemy)
{
    return enemy && (enemy->IsType(Worker::kTypeSlugOrToad) || enemy->IsType(Worker::kTypeSpider));
}
} // namespace

// Pests. Pastime kind 6: engages a random slug, toad or spider standing on
// a cell of the dwarf's room that no dwarf fights yet; nothing outside every room.
void Worker::HuntPestsInRoom()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    Houses* houses = world ? world->GetHouses() : nullptr;
    const vec2i at = GetOccupiedCell();
    const House* room = houses ? houses->FindRoomAt(CellPos{at.x, at.y}) : nullptr;
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!room || !enemies)
        return;
    std::vector<IEnemyBase*> pests;
    for (IEnemyBase* enemy : enemies->GetActive())
    {
        const AI* creature = dynamic_cast<const AI*>(enemy);
        if (!PestIsPest(enemy) || !creature)
            continue;
        const vec2i cell = creature->GetOccupiedCell();
        const CellPos c{cell.x, cell.y};
        if (c.x < room->boundsMin.x || c.y < room->boundsMin.y || c.x > room->boundsMax.x || c.y > room->boundsMax.y)
            continue;
        if (House::Holds(room->cells, c))
            pests.push_back(enemy);
    }
    if (AIManager* manager = AIManager::InstanceIfExists())
        for (const Worker* dwarf : manager->GetWorkers())
        {
            if (!dwarf || dwarf->GetActivity() != kActivityFight || !PestIsPest(dwarf->GetAttackTarget()))
                continue;
            for (size_t i = 0; i < pests.size(); ++i)
                if (pests[i] == dwarf->GetAttackTarget())
                {
                    pests[i] = pests.back();
                    pests.pop_back();
                    break;
                }
        }
    if (pests.empty())
        return;
    SetAttackTarget(pests[static_cast<size_t>(Random::Int(static_cast<int>(pests.size())))]);
    EngageTarget();
}

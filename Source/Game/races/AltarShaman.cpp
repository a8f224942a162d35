// The altar shaman's row of the creature factory and its question to the altar.
#include "Source/Game/races/AltarShaman.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/PropertyEnum.h"

namespace
{
[[maybe_unused]] const bool s_altarShamanRow =
    MonstersManager::RegisterSpecies("altar_shaman", [](const String& kind, World* world) -> Creature* {
        (void)world;
        return new AltarShaman(kind, 1);
    });
} // namespace

float AltarShaman::GetTimeLeft() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    ItemEntity* altar = world ? world->FindItemEntity(Prop_god_altar) : nullptr;
    return altar ? altar->Query(String("time_left")).AsFloat(-1.0f) : -1.0f;
}

// Lets the layers beneath the creatures make creatures through the creature registry.
#include "Source/Game/combat/CreatureCreation.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"

namespace
{
Battle* CreateThroughRegistry(const String& kind, const vec2i& cell)
{
    return MonstersManager::Instance()->CreateCreature(kind, cell, false, nullptr);
}

const bool kCreatureCreationHooked = (CreatureCreation::Set(&CreateThroughRegistry), true);
} // namespace

// The chicken's row of the creature factory.
#include "Source/Game/races/Chicken.h"

#include "Source/Game/creatures/MonstersManager.h"

namespace
{
[[maybe_unused]] const bool s_chickenRow = MonstersManager::RegisterSpecies(
    "chicken", [](const String& kind, World* world) -> Creature* { return new Chicken(world, kind); });
} // namespace

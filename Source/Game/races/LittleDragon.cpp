// The little dragon's flight values and its row of the creature factory.
#include "Source/Game/races/LittleDragon.h"

#include "Source/Game/creatures/MonstersManager.h"

namespace
{
[[maybe_unused]] const bool s_littleDragonRow = MonstersManager::RegisterSpecies(
    "little_dragon", [](const String& kind, World* world) -> Creature* { return new LittleDragon(kind, world); });
constexpr int32_t kMinorFlight = 8;
constexpr int32_t kFlightDistance = 10;
} // namespace

LittleDragon::LittleDragon(const String& kindName, World* world) : Flyes(kindName, world)
{
    SetTypeCode(kTypeLittleDragon);
    SetFlightValues(kMinorFlight, kFlightDistance);
}

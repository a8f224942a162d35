// The raiders' hostility marker's registration under the name the game's data uses.
#include "Source/Game/races/RaiderHostilityMarker.h"

#include "Source/Game/objects/GameBehaviourFactory.h"

namespace
{
[[maybe_unused]] const bool s_registered =
    GameBehaviourFactory::RegisterClass<RaiderHostilityMarker>("PirateAggroMarker");
}

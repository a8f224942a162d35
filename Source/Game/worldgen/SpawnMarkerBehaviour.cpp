// The spawn marker's registration by name.
#include "Source/Game/worldgen/SpawnMarkerBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"

REGISTER_GAME_BEHAVIOUR(SpawnMarkerBehaviour)

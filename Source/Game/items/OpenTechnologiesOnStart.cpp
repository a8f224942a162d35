// The behaviour that opens a new level's technologies: its registration by name.
#include "Source/Game/items/OpenTechnologiesOnStart.h"

#include "Source/Game/objects/GameBehaviourFactory.h"

REGISTER_GAME_BEHAVIOUR(OpenTechnologiesOnStart)

// The pirates' marker's registration by name.
#include "Source/Game/species/PirateAggroMarker.h"

#include "Source/Game/objects/GameBehaviourFactory.h"

REGISTER_GAME_BEHAVIOUR(PirateAggroMarker)

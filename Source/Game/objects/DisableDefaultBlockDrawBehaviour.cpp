// The block-draw marker's registration by name.
#include "Source/Game/objects/DisableDefaultBlockDrawBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"

REGISTER_GAME_BEHAVIOUR(DisableDefaultBlockDrawBehaviour)

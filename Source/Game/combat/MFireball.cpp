// The fireball spell's registration by name.
#include "Source/Game/combat/MFireball.h"

#include "Source/Game/objects/GameObjectFactory.h"

REGISTER_GAME_OBJECT(MFireball)

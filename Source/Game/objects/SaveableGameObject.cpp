// Creation of saveable plain objects by name (saves name the class of every object they hold).
#include "Source/Game/objects/SaveableGameObject.h"

#include "Source/Game/objects/GameObjectFactory.h"

REGISTER_GAME_OBJECT(SaveableGameObject)

// The behaviour that opens a new level's technologies, and its registration by name.
#include "Source/Game/items/OpenTechnologiesOnStart.h"

#include "Source/Game/items/Reciper.h"
#include "Source/Game/objects/GameBehaviourFactory.h"

REGISTER_GAME_BEHAVIOUR(OpenTechnologiesOnStart)

void OpenTechnologiesOnStart::Start() { Reciper::Instance()->OpenLevelTechnologies(); }

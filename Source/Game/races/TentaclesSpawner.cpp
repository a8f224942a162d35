// The general tentacle spawner's construction.
#include "Source/Game/races/TentaclesSpawner.h"

#include "Source/Game/objects/GameBehaviourFactory.h"

REGISTER_GAME_BEHAVIOUR(TentaclesSpawner)

TentaclesSpawner::TentaclesSpawner() { SetSaveable(true); }

// A marker on objects of the generated world: it has no operations of its own; the level
// generator looks for the objects that carry one.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class SpawnMarkerBehaviour : public GameBehaviour
{
};

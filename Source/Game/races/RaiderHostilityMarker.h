// A marker that data attaches to the objects that turn the raiding crews hostile: it has no
// operations of its own.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class RaiderHostilityMarker : public GameBehaviour
{
};

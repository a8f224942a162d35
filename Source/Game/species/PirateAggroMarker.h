// A marker that data attaches to the pirates' objects: it has no operations of its own.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class PirateAggroMarker : public GameBehaviour
{
};

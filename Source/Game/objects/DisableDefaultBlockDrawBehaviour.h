// A marker that data attaches to objects: it has no operations of its own, and an object with it
// behaves exactly as without it.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class DisableDefaultBlockDrawBehaviour : public GameBehaviour
{
};

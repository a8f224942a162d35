// The beetle nests (stand-in, see the header).
#include "Source/Game/races/BeetleNest.h"

bool BeetleNest::Create(const vec2i&, bool) { return false; }

// The beholders of hand-made areas (stand-in, see the header).
#include "Source/Game/races/BeholderSpawn.h"

bool BeholderSpawn::Spawn(const vec2i&) { return false; }

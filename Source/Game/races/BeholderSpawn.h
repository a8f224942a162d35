// The beholders that the level generator puts into hand-made areas.
// Stand-in: the beholder species comes with the first creature species; until then nothing is made.
#pragma once

#include "core/Vec2.h"

namespace BeholderSpawn
{
// Makes a beholder standing on the cell; false while the species does not exist.
bool Spawn(const vec2i& cell);
} // namespace BeholderSpawn

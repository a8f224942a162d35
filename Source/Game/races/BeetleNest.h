// The beetle nests of the beetle queen's caves.
// Stand-in: the beetles come with the first creature species; until then no nest is made.
#pragma once

#include "core/Vec2.h"

namespace BeetleNest
{
// Makes a nest on the cell; queen marks the queen's own nest. False while the species does not
// exist.
bool Create(const vec2i& cell, bool queen);
} // namespace BeetleNest

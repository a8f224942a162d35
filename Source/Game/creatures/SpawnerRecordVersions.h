// The save versions that gate fields of the special spawners' records, in ascending order. They
// extend the program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Pyramid spawner records carry the opened flag and the pyramid's area (files above 173).
constexpr int kPyramidArea = 174;
// Pyramid spawner records carry the network ids of the living guardians (files above 263); the ids
// are 4 bytes wide before kObjectId64.
constexpr int kPyramidGuardians = 264;
} // namespace SaveVersion

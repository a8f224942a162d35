// The save versions that gate fields of the spells' records, in ascending order. They extend the
// program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Compass records begin with the found flag and the arrow's angle (files from 76 on).
constexpr int kCompassArrow = 76;
} // namespace SaveVersion

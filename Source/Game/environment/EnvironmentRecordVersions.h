// The save versions that gate fields of the environment's records, in ascending order. They
// extend the program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Tornado records carry the tornado's remaining life.
constexpr int kTornadoLife = 157;
} // namespace SaveVersion

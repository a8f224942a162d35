// The save versions that gate fields of the environment's records, in ascending order. They
// extend the program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// The trees block ends with a list of discarded words (files 72 to 527).
constexpr int kTreesLegacyList = 72;
// Tornado records carry the tornado's remaining life.
constexpr int kTornadoLife = 157;
// The trees block names each tree's block type (before: its index) and leaves the list of
// kTreesLegacyList out.
constexpr int kTreeBlockNames = 528;
} // namespace SaveVersion

// The save versions that gate fields of the species' records and spawn states, in ascending
// order. They extend the program's list of save versions (core/SaveVersion.h) and belong beside
// it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// The creature block carries the beetles' spawn state (older files have none).
constexpr int kBeetleSpawnStateBegin = 85;
// Beetle nest records carry the destroyed flag (files above 93).
constexpr int kBeetleNestDestroyed = 94;
// Beetle nest records carry the count of beetles the nest produced (before: the living count).
constexpr int kBeetleNestTotal = 147;
// The creature block carries the beetle hive list after the waves' record (files above 284).
constexpr int kBeetleHiveListBegin = 285;
// The creature block carries the multiplayer waves' record before the hive list (files above 297).
constexpr int kMultiplayerWavesRecord = 298;
} // namespace SaveVersion

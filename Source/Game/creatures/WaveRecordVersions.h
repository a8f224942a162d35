// The save versions that gate fields of the wave controller's record, in ascending order. They
// extend the program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Wave records carry the pending spawn entries.
constexpr int kWaveSpawnEntries = 149;
// Wave records carry the average walk and climb speeds.
constexpr int kWaveSpeeds = 166;
// Wave records carry the groups; older ones carry two skipped 8-byte fields (after the spawned
// count and after the timer total).
constexpr int kWaveGroups = 175;
// Wave groups no longer carry 8 skipped bytes after their cell (files 175 only do).
constexpr int kWaveGroupsShort = 176;
// Spawn entries carry their creature count (older ones make one creature).
constexpr int kWaveEntryCount = 199;
} // namespace SaveVersion

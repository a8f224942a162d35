// The save versions that gate fields of the buildings' records, in ascending order. They extend
// the program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Animal trap records carry the count of catches (files above 195).
constexpr int kTrapCatches = 196;
// Main warehouse records carry the biome flag (files above 268).
constexpr int kWarehouseBiomeFlag = 269;
// Chest records carry their state record after the placed entity's record (files above 284).
constexpr int kChestStateRecord = 285;
// Animal trap records carry the state record and no longer lead with a discarded value and byte.
constexpr int kTrapStateRecord = 294;
// Main warehouse records end with the attackable building's health (files from 300 on; before,
// with the placed entity's record).
constexpr int kWarehouseHealth = 300;
// Main warehouse records carry the pending byte and the state record, and no longer the 4 bytes
// after the arrived byte (files above 302).
constexpr int kWarehouseStateRecord = 303;
} // namespace SaveVersion

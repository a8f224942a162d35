// The save versions that gate fields of the buildings' records, in ascending order. They extend
// the program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Main warehouse records carry the biome flag (files above 268).
constexpr int kWarehouseBiomeFlag = 269;
// Chest records carry their state record after the placed entity's record (files above 284).
constexpr int kChestStateRecord = 285;
// Main warehouse records end with the attackable building's health (files from 300 on; before,
// with the placed entity's record).
constexpr int kWarehouseHealth = 300;
// Main warehouse records carry the pending byte and the state record, and no longer the 4 bytes
// after the arrived byte (files above 302).
constexpr int kWarehouseStateRecord = 303;
// Static portal records begin with the last user (files above 411).
constexpr int kStaticPortalLastUser = 412;
} // namespace SaveVersion

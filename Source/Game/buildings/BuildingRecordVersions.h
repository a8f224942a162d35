// The save versions that gate fields of the buildings' records, in ascending order. They extend
// the program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Animal trap records carry the count of catches (files above 195).
constexpr int kTrapCatches = 196;
// God altar records carry the god-blocked flag (files from 265 on).
constexpr int kAltarGodBlocked = 265;
// Main warehouse records carry the biome flag (files above 268).
constexpr int kWarehouseBiomeFlag = 269;
// Wine barrel records carry their state record after the bottles (files above 279).
constexpr int kWineBarrelStateRecord = 280;
// Wine barrel records carry the skeleton's animation time after the time scale (files above 280).
constexpr int kWineBarrelAnimationTime = 281;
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
// Static portal records begin with the last user (files above 411).
constexpr int kStaticPortalLastUser = 412;
// Temple records carry the discovered flag (files from 417 on).
constexpr int kTempleDiscovered = 417;
// Temple records carry the guardians-prepared flag (files from 420 on).
constexpr int kTempleGuardiansPrepared = 420;
// Temple records carry the ids of the guardians that are out (files from 519 on).
constexpr int kTempleGuardianIds = 519;
} // namespace SaveVersion

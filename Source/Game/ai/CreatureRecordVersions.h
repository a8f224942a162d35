// The save versions that gate fields of the creature's base record, in ascending order. They
// extend the program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Creature records carry three legacy group lists, read and dropped (files 102 and 103).
constexpr int kCreatureLegacyGroups = 102;
// Creature records carry the attachment, colour and show/hide groups, named by hashed id.
constexpr int kCreatureGroups = 104;
// Creature records carry the three idle bytes.
constexpr int kCreatureIdleBytes = 110;
// Creature records carry the visited cells.
constexpr int kCreatureVisitedCells = 141;
// Creature records carry the held byte.
constexpr int kCreatureHeldByte = 154;
// Creature records store the rotation as a float (before: an int32).
constexpr int kCreatureFloatRotation = 156;
// Creature records end with the Transform record (files 507 and 508).
constexpr int kCreatureTransformPart = 507;
// Creature records end with the whole object record (before: the Transform record only).
constexpr int kCreatureObjectPart = 509;
} // namespace SaveVersion

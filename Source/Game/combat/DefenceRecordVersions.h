// The save versions that gate fields of the colony defences' records, in ascending order. They
// extend the program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Tesla tower records: from 66 on without the leading word of the oldest files; from 67 on the
// placed entity's record; from 69 on the attackable entity's record.
constexpr int kTeslaTowerNoLeadingWord = 66;
constexpr int kTeslaTowerEntityRecord = 67;
constexpr int kTeslaTowerBattleRecord = 69;
// Trap records begin with the count of snaps (files above 184).
constexpr int kTrapUseCount = 185;
// Mana generator records carry the state record (files from 408 on).
constexpr int kManaGeneratorStateRecord = 408;
// Mana generator records begin with the animation time (files above 409).
constexpr int kManaGeneratorAnimationTime = 410;
} // namespace SaveVersion

// The save versions that gate fields of the quests' records, in ascending order. They extend the
// program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// A task record holds its flags from the automatic-activation candidate to prepare awards, and
// its recipe (before: only held, cell, active, finished and reserved).
constexpr int kQuestTaskFlags = 122;
// Quest resource lists name a resource by the 64-bit key of its name (before: its raw index).
constexpr int kQuestResourceKeys = 127;
// Kill requirements store the type codes of today's table (before: two older codes, the rest
// dropped).
constexpr int kQuestKillTypeCodes = 134;
// A task's recipe is stored as the 64-bit key of its name (before: its int32 index).
constexpr int kQuestRecipeKeys = 148;
// A task record ends with its technology hash.
constexpr int kQuestTechHash = 159;
// The active and reserved task lists name their tasks (before: the 64-bit key of each name).
constexpr int kQuestListNames = SaveVersion::kNamesNotHashes;
} // namespace SaveVersion

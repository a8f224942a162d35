// The save versions that gate fields of the quests' records, in ascending order. They extend the
// program's list of save versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Quest resource lists name a resource by the 64-bit key of its name (before: its raw index).
constexpr int kQuestResourceKeys = 127;
// Kill requirements store the type codes of today's table (before: two older codes, the rest
// dropped).
constexpr int kQuestKillTypeCodes = 134;
} // namespace SaveVersion

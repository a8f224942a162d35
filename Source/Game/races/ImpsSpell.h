// The imps spell: summons "count" imps (10 by default) at the cast cell with the summoning effect
// and sound, tells the event log and unlocks the summoner's achievement. In a networked game a
// machine that owns "max_count" imps (20 by default) or more summons none; in single play any
// number comes. The spell leaves no entity.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class Item;
class World;

namespace ImpsSpell
{
// The imp's attackable type.
constexpr int32_t kImpType = 1044;
constexpr int32_t kDefaultCount = 10;
constexpr int32_t kDefaultMaxCount = 20;
// The event log's entry of new imps.
constexpr int32_t kImpsEvent = 24;
constexpr const char* kCreatureKind = "imp";
constexpr const char* kAchievement = "ACH_CAST_IMPS";

// False without a template, over the cap in a networked game ("MaxImps"), or on a blocked or
// hidden cell ("TooFar"); otherwise the imps come (none with "count" 0) and the cast is done.
bool Cast(World& world, const CellPos& cell, Item* spell);
// The imps this machine owns (replicas of other players' imps left out).
int32_t CountOwnImps();
} // namespace ImpsSpell

// The path-search step rules of creatures that climb plain walls (the yeti; the frostlings enter
// cells by the same rule): a climb goes up beside a wall, keeps to the wall it started along, and
// goes at most two steps up in a row where nothing holds the creature.
#pragma once

#include "Source/Game/ai/AI.h"

class PathPoint;

namespace WallStepRules
{
// The most upward wall steps in a row a node may have and still be left.
constexpr int32_t kMaxUpwardWallSteps = 2;

// Whether a step from the search node may be taken at all.
inline bool IsStepAllowed(const AI::SearchNode& node) { return node.upwardWallSteps < kMaxUpwardWallSteps; }

// Whether the creature may enter the cell from the search node where its base rule (basePasses)
// refused it: beside a wall, along the wall the node was reached by, or just after a sideways step
// from a cell it could stand on. A cell it cannot be in and a diagonal step stay refused.
bool IsStepPassable(const AI& creature, const vec2i& cell, const AI::SearchNode& node, bool basePasses);

// Writes the wall marks and the upward-step count of the node made for a step from the search
// node to the cell.
void RecordStep(const AI& creature, const vec2i& cell, const AI::SearchNode& node, PathPoint* made);
} // namespace WallStepRules

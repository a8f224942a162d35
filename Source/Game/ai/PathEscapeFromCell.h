// The base creature's escape from its cell: the search looks for the nearest dry cell that it can
// stand in and no other creature is bound for.
#pragma once

#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathStrategyQueries.h"

#include <cstdint>
#include <vector>

class AI;

class PathEscapeFromCell : public PathMaker
{
public:
    // For the creature, filling the container; the ignored creature (null: none) may be bound for
    // the cell the escape ends in (usually the one that made the creature step aside).
    PathEscapeFromCell(AI* owner, PathContainer* container, const AI* ignored);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;

    // The escape's step cost: a fleeing dwarf in reach of an entity to beware of in its column
    // pays 101 for every step, everyone else the base cost.
    static int32_t EscapeCost(PathMaker& maker, AI* owner, const std::vector<PathBewareRecord>& bewares, PathPoint* cur,
                              PathPoint* n);
    // The water level of the node in fifths: drier cells first.
    static int32_t EscapeEstimate(const World* world, const PathPoint* node);
    // The cell is not the owner's, no creature but the ignored one is bound for it, the owner can
    // stand in it and neither water nor lava there reaches the given fifths.
    static bool IsEscapeCell(const AI* owner, const AI* ignored, const vec2i& cell, int32_t liquidBelow);

private:
    AI* m_creature = nullptr;
    const AI* m_ignored = nullptr;
    std::vector<PathBewareRecord> m_bewares;
};

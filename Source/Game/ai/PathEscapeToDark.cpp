// A monster fleeing the dwarves into the dark.
#include "Source/Game/ai/PathEscapeToDark.h"

#include "Source/Game/world/World.h"

// Drives a search by light and dwarf distance instead of a goal cell, with the dwarf cells coming
// from the maker's own query object.
PathEscapeToDark::PathEscapeToDark(IPathMover* owner, PathContainer* container, int32_t fleeDistance)
    : PathMaker(owner, container), m_fleeDistance(fleeDistance)
{
}

int32_t PathEscapeToDark::CanPassCell(PathPoint* cur, PathPoint* n)
{
    if (!n || !m_world)
        return 0;
    const Color3i light = m_world->GetLightAtCell(CellPos{n->x, n->y}, 0, m_world->GetFrontBlockIndex(n->x, n->y));
    // The cost follows the brightest cell so far, not a sum: light 100, 100, 100 gives 60, so from
    // g 20 the step costs 60, and from g 75 it costs 76.
    const int32_t s = (light.r + light.g + light.b) / 5;
    return s >= cur->g ? s : cur->g + 1;
}

int32_t PathEscapeToDark::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node)
        return 0;
    bool found = false;
    const int32_t d = m_queries.NearestDwarfSq(node->Cell(), found);
    // Negated, so a node farther from the nearest dwarf gets a lower f and is picked sooner.
    return found ? -d : -PathStrategyQueries::kNothingNear;
}

PathPoint* PathEscapeToDark::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    if (!cur)
        return nullptr;
    const int64_t r = m_fleeDistance;
    for (const vec2i& dwarf : m_queries.DwarfCells())
        if (static_cast<int64_t>(CellDistanceSq(dwarf, cur->Cell())) < r * r)
            return nullptr;
    return cur;
}

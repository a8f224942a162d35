// A ranged monster keeping its distance.
#include "Source/Game/ai/PathRetreat.h"

#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/world/GridGeometry.h"

// Steers a search by cost alone: RetreatEstimate is lowest in the ring between the two squared
// radii with the threat in sight, and as IsGoal never ends the search, AcceptCell bounds it. Both
// read the threat's cell anew on each call through a pointer that is not owned here.
PathRetreat::PathRetreat(IPathMover* owner, PathContainer* container, const IPathThreat* threat, int32_t innerRadiusSq,
                         int32_t outerRadiusSq)
    : PathMaker(owner, container), m_threat(threat), m_innerRadiusSq(innerRadiusSq), m_outerRadiusSq(outerRadiusSq)
{
    SetPasses(1, 1);
}

int32_t PathRetreat::RetreatEstimate(const World* world, const IPathThreat* threat, const vec2i& node,
                                     int32_t innerRadiusSq, int32_t outerRadiusSq)
{
    if (!threat)
        return 0;
    const vec2i at = threat->GetThreatCell();
    const int32_t d = CellDistanceSq(at, node);
    int32_t h = 0;
    // With squared radii 16 and 64, a node 3 cells away in a row adds (16 - 9) * 10 = 70, one 10
    // cells away (100 - 64) * 5 = 180.
    if (d < innerRadiusSq)
        h = (innerRadiusSq - d) * 10;
    else if (d > outerRadiusSq)
        h = (d - outerRadiusSq) * 5;
    if (!HasCellLineOfSight(world, CellPos{node.x, node.y}, CellPos{at.x, at.y}))
        h += 500;
    if (node == at)
        h += 100;
    return h;
}

int32_t PathRetreat::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    return node ? RetreatEstimate(m_world, m_threat, node->Cell(), m_innerRadiusSq, m_outerRadiusSq) : 0;
}

PathPoint* PathRetreat::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathRetreat::AcceptCell(const vec2i& cell, const vec2i& from)
{
    (void)from;
    // Doubles the squared radius, so 64 admits squared distances up to 127, about 11 cells; 64
    // bits keep the doubling from overflowing.
    return m_threat && static_cast<int64_t>(CellDistanceSq(m_threat->GetThreatCell(), cell)) <
                           2 * static_cast<int64_t>(m_outerRadiusSq);
}

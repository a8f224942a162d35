// A dwarf keeping a ranged distance from its threat.
#include "Source/Game/ai/PathWorkerRetreat.h"

#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/PropertyEnum.h"

PathWorkerRetreat::PathWorkerRetreat(AI* owner, PathContainer* container, const IPathThreat* threat,
                                     int32_t innerRadiusSq, int32_t outerRadiusSq)
    : PathWorker(owner, container), m_threat(threat), m_innerRadiusSq(innerRadiusSq), m_outerRadiusSq(outerRadiusSq)
{
    SetPasses(1, 1);
}

int32_t PathWorkerRetreat::CanPassCell(PathPoint* cur, PathPoint* n)
{
    if (!n)
        return 0;
    return WorkerCost(cur, n) + 100 * m_queries.CountGroupTwoNear(cur->Cell());
}

int32_t PathWorkerRetreat::Heuristic(PathPoint* node, PathPoint* goal)
{
    // Without a threat there is no distance to keep, so the ordinary estimate toward the goal
    // applies.
    if (!m_threat || !node)
        return PathWorker::Heuristic(node, goal);
    const vec2i threat = m_threat->GetThreatCell();
    const int32_t d = CellDistanceSq(threat, node->Cell());
    const IGameWorld* world = IGameWorld::Of(m_world);
    int32_t h = 0;
    // Being out of range weighs more than lacking a line of sight (500), and sight is not tested
    // out there. A cell between the two radii with a clear line adds nothing, which makes that
    // ring the aim.
    if (d >= m_outerRadiusSq)
        h += 1000;
    else
    {
        const float size = world ? static_cast<float>(world->GetCellSize()) : 0.0f;
        // The middle of a cell in world units: cell (2, 3) with cells of 32 gives (80, 112).
        auto centre = [size](const vec2i& c) {
            return vec2f((static_cast<float>(c.x) + 0.5f) * size, (static_cast<float>(c.y) + 0.5f) * size);
        };
        const vec2f from = centre(node->Cell());
        const vec2f to = centre(threat);
        bool clear = HasPointLineOfSight(m_world, from, to, 10.0f);
        // The second try is made only when the rows differ; in the same row the blocked line
        // stands.
        if (!clear && node->y != threat.y)
        {
            // Leaning out half a cell toward the threat.
            const float lean = threat.x > node->x ? 0.5f * size : (threat.x < node->x ? -0.5f * size : 0.0f);
            clear = HasPointLineOfSight(m_world, vec2f(from.x + lean, from.y), to, 10.0f);
        }
        // Too close costs more the nearer the node is: with an inner radius squared of 16, a node
        // at squared distance 9 adds 70. This applies only with a clear line, as a hidden node
        // already has its 500.
        if (!clear)
            h += 500;
        else if (d < m_innerRadiusSq)
            h += (m_innerRadiusSq - d) * 10;
    }
    // Comes on top of the closeness term, so that the search keeps off the threat's own cell.
    if (node->Cell() == threat)
        h += 700;
    h += 100 * m_queries.CountGroupTwoNear(node->Cell());
    // A door cell is favoured, and the total may fall below zero.
    if (world && world->FrontBlockHasProperty(node->x, node->y, Prop_door))
        h -= 200;
    return h;
}

PathPoint* PathWorkerRetreat::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathWorkerRetreat::AcceptCell(const vec2i& cell, const vec2i& from)
{
    if (m_threat)
    {
        // Once inside the outer radius, the search does not leave it.
        const vec2i threat = m_threat->GetThreatCell();
        // The bound works one way: a step from outside may go anywhere, one from inside must stay
        // inside. With an outer radius squared of 36, a step from 25 to 36 is refused.
        if (CellDistanceSq(threat, from) < m_outerRadiusSq && !(CellDistanceSq(threat, cell) < m_outerRadiusSq))
            return false;
    }
    return WorkerAccepts(cell, from);
}

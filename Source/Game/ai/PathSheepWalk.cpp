// A sheep walking as far as it can to one side.
#include "Source/Game/ai/PathSheepWalk.h"

#include "Source/Game/ai/PathNodeStore.h"
#include "Source/Game/ai/PathPoint.h"

// Explores in one direction without a goal or an estimate, so cost alone orders the nodes, and
// GetPartialTarget then picks the end of the path from what was stored.
PathSheepWalk::PathSheepWalk(IPathMover* owner, PathContainer* container, int32_t direction)
    : PathMaker(owner, container), m_direction(direction)
{
}

int32_t PathSheepWalk::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)node;
    (void)goal;
    return 0;
}

PathPoint* PathSheepWalk::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathSheepWalk::AcceptCell(const vec2i& cell, const vec2i& from)
{
    if (!PathMaker::AcceptCell(cell, from))
        return false;
    const int32_t dx = cell.x - from.x;
    // Tests the single step, not the distance from the start: with direction 1 a step from x 5 to
    // 6 or straight up passes, 5 to 4 does not.
    return dx == 0 || (m_direction > 0 && dx > 0) || (m_direction < 0 && dx < 0);
}

PathPoint* PathSheepWalk::GetPartialTarget()
{
    // On equal cost the node met first stays; the goal node is never chosen.
    PathPoint* best = nullptr;
    for (const PathNodeStore::Bucket& bucket : m_store.Buckets())
        for (PathPoint* node = bucket.first; node; node = node->NextInCell())
            if ((!best || node->g > best->g) && node != m_goalNode.Get() && IsPassable(node, false, false))
                best = node;
    return best;
}

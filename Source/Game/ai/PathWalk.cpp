// A creature walking to one side.
#include "Source/Game/ai/PathWalk.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/IGameWorld.h"

#include <cstdlib>

PathWalk::PathWalk(AI* owner, PathContainer* container, int32_t reach)
    : PathMaker(owner, container), m_walker(owner), m_reach(reach)
{
}

int32_t PathWalk::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node)
        return 0;
    const IGameWorld* world = IGameWorld::Of(m_world);
    const int32_t width = world ? world->GetWidth() : 0;
    // The columns left to the edge on the walking side; rows do not count. In a grid 40 wide, a
    // node in column 30 gets 10 walking right and 30 walking left.
    return m_reach > 0 ? std::abs(node->x - width) : std::abs(node->x);
}

PathPoint* PathWalk::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathWalk::AcceptCell(const vec2i& cell, const vec2i& from)
{
    if (!PathMaker::AcceptCell(cell, from) || !m_walker)
        return false;
    // Measured from the creature's cell at the time of the call, not from the start of the search.
    const vec2i here = m_walker->GetCell();
    const int64_t reachSq = static_cast<int64_t>(m_reach) * m_reach;
    if (static_cast<int64_t>(CellDistanceSq(here, cell)) > reachSq)
        return false;
    // The creature's own column passes on either side, so steps straight up or down stay open.
    return m_reach > 0 ? cell.x >= here.x : cell.x <= here.x;
}

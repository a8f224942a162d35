// The beholder's walk away.
#include "Source/Game/races/PathBeholderWalkDist.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/IGameWorld.h"

#include <cstdlib>

// Searches to one side of the beholder without a goal cell, so the reach in AcceptCell is what
// bounds it. The signed distance does two jobs: its sign picks the side and the edge Heuristic
// draws toward, its size the radius.
PathBeholderWalkDist::PathBeholderWalkDist(AI* owner, PathContainer* container, int32_t distance)
    : PathMaker(owner, container), m_walker(owner), m_distance(distance)
{
}

int32_t PathBeholderWalkDist::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node)
        return 0;
    const IGameWorld* world = IGameWorld::Of(m_world);
    const int32_t edge = m_distance > 0 && world ? world->GetWidth() : 0;
    return std::abs(node->x - edge);
}

PathPoint* PathBeholderWalkDist::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathBeholderWalkDist::AcceptCell(const vec2i& cell, const vec2i& from)
{
    if (!m_walker)
        return false;
    // A blocked cell with a free cell above it is a ledge the beholder would only bump into.
    if (m_walker->IsCellBlocked(cell.x, cell.y, false, from) &&
        !m_walker->IsCellBlocked(cell.x, cell.y - 1, false, cell))
        return false;
    // The general rules of the base search must hold too, beside the ledge, circle and side tests
    // here.
    if (!PathMaker::AcceptCell(cell, from))
        return false;
    const vec2i own = m_walker->GetCell();
    const int64_t dx = static_cast<int64_t>(own.x) - cell.x;
    const int64_t dy = static_cast<int64_t>(own.y) - cell.y;
    const int64_t reach = m_distance;
    // Squaring drops the sign: for -5, an offset of (-3, 4) gives 25 and stays, (-4, 4) gives 32
    // and is refused.
    if (dx * dx + dy * dy > reach * reach)
        return false;
    const bool onSide = m_distance > 0 ? cell.x > own.x : cell.x < own.x;
    return onSide || cell.x == own.x;
}

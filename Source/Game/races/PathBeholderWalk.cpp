// The beholder's patrol search.
#include "Source/Game/races/PathBeholderWalk.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/IGameWorld.h"

#include <cstdlib>

// Steers a patrol search that has no goal cell: Heuristic falls toward the edge on the chosen
// side, while AcceptCell keeps the search off the other side. Restart lets one object serve
// several searches, keeping its owner but taking a new container and side.
PathBeholderWalk::PathBeholderWalk(AI* owner, PathContainer* container, int32_t side)
    : PathMonster(owner, container), m_walker(owner), m_side(side)
{
}

void PathBeholderWalk::Restart(PathContainer* container, int32_t side)
{
    Renew(container);
    // The one pass of a monsters' search, as the constructor sets it.
    SetPasses(1, 1);
    m_side = side;
}

int32_t PathBeholderWalk::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node)
        return 0;
    const IGameWorld* world = IGameWorld::Of(m_world);
    const int32_t edge = m_side > 0 && world ? world->GetWidth() : 0;
    return std::abs(node->x - edge);
}

PathPoint* PathBeholderWalk::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathBeholderWalk::AcceptCell(const vec2i& cell, const vec2i& from)
{
    if (!m_walker)
        return false;
    const int32_t column = m_walker->GetCell().x;
    const bool onSide = m_side > 0 ? cell.x > column : cell.x < column;
    // The beholder's own column is open for either side, so it can move straight up or down.
    if (!onSide && cell.x != column)
        return false;
    if (m_walker->IsCellBlocked(cell.x, cell.y, false, from))
        return false;
    // The cell above is tested as entered from the cell itself, not from where the search came.
    return !m_walker->IsCellBlocked(cell.x, cell.y - 1, false, cell);
}

// The goblins' walks.
#include "Source/Game/races/PathGoblinWalk.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathPoint.h"

#include <cstdlib>

// Two searches without a goal cell: AcceptCell bounds where they may spread and Heuristic ranks
// what they reach. The start column or row is fixed at construction, whereas the walker's present
// cell is read again at each call.
PathGoblinWalk::PathGoblinWalk(AI* owner, PathContainer* container, int32_t reach)
    : PathMonster(owner, container), m_walker(owner), m_reach(reach), m_startColumn(owner ? owner->GetCell().x : 0)
{
}

int32_t PathGoblinWalk::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node || !m_walker)
        return 0;
    // With reach -6 and the walker at column 20, column 17 gives 3 and column 14 gives 0: the far
    // end scores lowest.
    return std::abs(m_reach) - std::abs(m_walker->GetCell().x - node->x);
}

PathPoint* PathGoblinWalk::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathGoblinWalk::AcceptCell(const vec2i& cell, const vec2i& from)
{
    if (!m_walker)
        return false;
    // The sign of the reach bars the columns on the other side of the start. A reach of 0 passes
    // here, but the next test then leaves just the walker's own column.
    if ((m_reach > 0 && cell.x < m_startColumn) || (m_reach < 0 && cell.x > m_startColumn))
        return false;
    if (std::abs(m_walker->GetCell().x - cell.x) > std::abs(m_reach))
        return false;
    return PathMonster::AcceptCell(cell, from);
}

PathGoblinShamanWalk::PathGoblinShamanWalk(AI* owner, PathContainer* container, int32_t radius, const vec2i& centre)
    : PathMonster(owner, container),
      m_walker(owner),
      m_radius(radius),
      m_centre(centre),
      m_startRow(owner ? owner->GetCell().y : 0)
{
}

int32_t PathGoblinShamanWalk::CanPassCell(PathPoint* cur, PathPoint* n)
{
    // One per step: no terrain, door or crowd penalties.
    if (!n)
        return 0;
    return (cur ? cur->g : 0) + 1;
}

int32_t PathGoblinShamanWalk::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node || !m_walker)
        return 0;
    // With radius 5 and both centre and walker at column 10, column 10 gives 105 and column 15
    // gives 95.
    return m_radius + 100 - std::abs(m_centre.x - node->x) - std::abs(m_walker->GetCell().x - node->x);
}

PathPoint* PathGoblinShamanWalk::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathGoblinShamanWalk::AcceptCell(const vec2i& cell, const vec2i& from)
{
    (void)from;
    return m_walker && cell.y == m_startRow && std::abs(cell.x - m_centre.x) <= m_radius &&
           m_walker->CanEnterCell(cell.x, cell.y, false, false);
}

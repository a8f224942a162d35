// The vampire guard's firing-position search.
#include "Source/Game/races/PathMonsterRetreat.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdlib>

// Looks for a cell to shoot from. AcceptCell bounds the spread, Heuristic steers it and IsGoal
// decides, from the cells of guard and target copied at construction, so later moves of either do
// not shift the search.
PathMonsterRetreat::PathMonsterRetreat(AI* owner, PathContainer* container, const IEnemyBase* target, int32_t halfRange,
                                       int32_t range)
    : PathMonster(owner, container),
      m_guard(owner),
      m_hasTarget(target != nullptr),
      m_targetCell(target ? target->GetCell() : vec2i(0, 0)),
      m_guardCell(owner ? owner->GetCell() : vec2i(0, 0)),
      m_halfRange(halfRange),
      m_range(range)
{
}

int32_t PathMonsterRetreat::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node)
        return 0;
    const int64_t dx = node->x - m_guardCell.x;
    const int64_t dy = node->y - m_guardCell.y;
    const int64_t half = static_cast<int64_t>(m_halfRange) * m_halfRange;
    // With a half range of 4, a node 4 columns away scores 0 and one 2 columns away scores 12, or
    // 22 if the guard cannot enter it.
    const int64_t score = std::llabs(dx * dx + dy * dy - half);
    const bool closed = m_guard && !m_guard->CanEnterCell(node->x, node->y, false, true);
    return static_cast<int32_t>(score) + (closed ? kClosedCost : 0);
}

PathPoint* PathMonsterRetreat::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    if (!cur || !m_hasTarget || !m_world)
        return nullptr;
    if (Water::HasWater(*m_world, CellPos{cur->x, cur->y}, kDeepWaterFifths))
        return nullptr;
    const int32_t across = std::abs(cur->x - m_targetCell.x);
    // Distance counts in columns here: with a half range of 4, a cell straight above the target is
    // refused at whatever height.
    if (across < m_halfRange || across > m_range || (cur->x == m_targetCell.x && cur->y == m_targetCell.y))
        return nullptr;
    if (!HasCellLineOfSight(m_world, CellPos{cur->x, cur->y}, CellPos{m_targetCell.x, m_targetCell.y}))
        return nullptr;
    if (!m_guard || !m_guard->CanEnterCell(cur->x, cur->y, false, true))
        return nullptr;
    // The goal is found by the search itself, so its cell is written back to the container.
    if (PathContainer* container = GetContainer())
        container->goal = vec2i(cur->x, cur->y);
    return cur;
}

bool PathMonsterRetreat::AcceptCell(const vec2i& cell, const vec2i& from)
{
    (void)from;
    // This replaces the base test. Closed cells pass here and are merely dearer; IsGoal keeps the
    // guard from ending in one.
    return std::abs(cell.x - m_guardCell.x) <= m_range;
}

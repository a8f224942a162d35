// The cave goblins' path strategies.
#include "Source/Game/races/PathCaveGoblin.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CaveGoblin.h"

#include <limits>

namespace
{
// Limits and scores cells for the goblins' searches in layers: each AcceptCell applies its own
// test and then hands the cell to its base class. So a dig step must keep its direction, stay in
// the patrol circle around the goblin and in the circle around home. Distances are squared in 64
// bits; ClampCost brings the estimates back to 32 bits and needs both bounds, as the dig's
// estimates are negative.
int32_t ClampCost(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
} // namespace

int64_t PathCaveGoblin::SquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

PathCaveGoblin::PathCaveGoblin(CaveGoblin* owner, PathContainer* container, const vec2i& centre, int32_t radius)
    : PathMonster(owner, container),
      m_goblin(owner),
      m_centre(centre),
      m_radiusSq(static_cast<int64_t>(radius) * radius)
{
}

PathCaveGoblin::PathCaveGoblin(AI* owner, PathContainer* container)
    : PathMonster(owner, container), m_goblin(dynamic_cast<CaveGoblin*>(owner))
{
    // Another kind of owner leaves the centre at (0, 0), which AcceptCell reads as no home limit.
    if (m_goblin)
    {
        m_centre = m_goblin->GetHomeCell();
        m_radiusSq = static_cast<int64_t>(m_goblin->GetDigRadius()) * m_goblin->GetDigRadius();
    }
}

bool PathCaveGoblin::AcceptCell(const vec2i& cell, const vec2i& from)
{
    // A cell exactly on the circle is still accepted.
    if (m_centre != vec2i(0, 0) && SquaredCells(cell, m_centre) > m_radiusSq)
        return false;
    return PathMonster::AcceptCell(cell, from);
}

PathCaveGoblinPatrol::PathCaveGoblinPatrol(CaveGoblin* owner, PathContainer* container, const vec2i& centre,
                                           int32_t radius, int32_t patrolRadius)
    : PathCaveGoblin(owner, container, centre, radius), m_patrolSq(static_cast<int64_t>(patrolRadius) * patrolRadius)
{
}

PathCaveGoblinPatrol::PathCaveGoblinPatrol(AI* owner, PathContainer* container)
    : PathCaveGoblin(owner, container),
      m_patrolSq(static_cast<int64_t>(CaveGoblin::kPatrolRadius) * CaveGoblin::kPatrolRadius)
{
}

bool PathCaveGoblinPatrol::AcceptCell(const vec2i& cell, const vec2i& from)
{
    // Measured from the goblin's current cell, unlike the base class's limit around home.
    if (m_goblin && SquaredCells(cell, m_goblin->GetCell()) > m_patrolSq)
        return false;
    return PathCaveGoblin::AcceptCell(cell, from);
}

int32_t PathCaveGoblinPatrol::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node || !m_goblin)
        return 0;
    // The estimate falls with distance, which draws the search outward: with a patrol radius of 6,
    // the goblin's own cell gives 36, a cell 4 away 20 and the rim 0.
    return ClampCost(m_patrolSq - SquaredCells(m_goblin->GetCell(), node->Cell()));
}

PathPoint* PathCaveGoblinPatrol::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

PathCaveGoblinDig::PathCaveGoblinDig(CaveGoblin* owner, PathContainer* container, const vec2i& centre, int32_t radius,
                                     int32_t patrolRadius, int32_t side)
    : PathCaveGoblinPatrol(owner, container, centre, radius, patrolRadius), m_side(side)
{
}

PathCaveGoblinDig::PathCaveGoblinDig(AI* owner, PathContainer* container)
    : PathCaveGoblinPatrol(owner, container), m_side(1)
{
}

bool PathCaveGoblinDig::AcceptCell(const vec2i& cell, const vec2i& from)
{
    const int32_t dx = cell.x - from.x;
    const int32_t sign = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    // For side 1, a step to the left gives -1 + 1 = 0 and is refused, while a straight up or down
    // step gives 1 and passes.
    if (sign + m_side == 0)
        return false;
    return PathCaveGoblinPatrol::AcceptCell(cell, from);
}

int32_t PathCaveGoblinDig::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node)
        return 0;
    // Farther from home is lower: 3 cells away gives -9, 5 cells away -25.
    return ClampCost(-SquaredCells(node->Cell(), m_centre));
}

PathPoint* PathCaveGoblinDig::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    const IGameWorld* world = IGameWorld::Of(m_world);
    if (!cur || !m_goblin || !world || m_side == 0)
        return nullptr;
    const int32_t x = cur->x;
    const int32_t y = cur->y;
    // In home's own column neither direction leads away, so the dig side decides.
    const int32_t away = x > m_centre.x ? 1 : x < m_centre.x ? -1 : m_side;
    if (!m_goblin->CanEnterCell(x, y, false, true) || world->GetFrontBlockIndex(x, y) != -1)
        return nullptr;
    // Both cells of the end wall must be blocked. With home at (10, 8) and the point at (12, 8),
    // these are (13, 8) and (13, 7).
    if (!world->IsCellBlockedAt(x + away, y) || !world->IsCellBlockedAt(x + away, y - 1))
        return nullptr;
    return cur;
}

// The flight to a ring around a threat.
#include "Source/Game/races/PathFlyRetreat.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Random.h"

namespace
{
// Rates cells for a flight that keeps its distance from a threat. The random heading is drawn once
// and handed to the base, while the heuristic here ranks nodes by the ring alone. It asks for the
// threat's cell anew at each call, so the ring follows a threat that moves.
float DragonRetreatHeading() { return 180.0f - static_cast<float>(Random::Range(0, 360)); }
} // namespace

PathFlyRetreat::PathFlyRetreat(AI* owner, PathContainer* container, IEnemyBase* threat, int32_t inner, int32_t outer)
    : PathFlyFree(owner, container, inner, outer, vec2i(0, 0), 0, DragonRetreatHeading()),
      m_owner(owner),
      m_threat(threat),
      m_inner(inner),
      m_outer(outer)
{
    if (threat)
        m_threatObject.Set(threat->GetGameObject());
}

// The raw pointer is handed out only while the reference to its game object still resolves, so a
// vanished threat reads as none.
IEnemyBase* PathFlyRetreat::GetThreat() const { return m_threatObject.Get() ? m_threat : nullptr; }

int32_t PathFlyRetreat::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    const int64_t outerSq = static_cast<int64_t>(m_outer) * m_outer;
    IEnemyBase* threat = GetThreat();
    if (!threat || !node)
        return static_cast<int32_t>(outerSq);
    const vec2i cell = node->Cell();
    const vec2i at = threat->GetCell();
    const int64_t dx = static_cast<int64_t>(at.x) - cell.x;
    const int64_t dy = static_cast<int64_t>(at.y) - cell.y;
    const int64_t d = dx * dx + dy * dy;
    const int64_t innerSq = static_cast<int64_t>(m_inner) * m_inner;
    // With radii 3 and 6, a visible threat 4 cells away gives 16, while one 2 cells away gives 36.
    if (d >= innerSq && d <= outerSq && cell != at &&
        HasCellLineOfSight(m_owner ? m_owner->GetMoveWorld() : nullptr, CellPos{cell.x, cell.y}, CellPos{at.x, at.y}))
        return static_cast<int32_t>(d);
    return static_cast<int32_t>(outerSq);
}

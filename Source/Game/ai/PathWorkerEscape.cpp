// A dwarf fleeing enemies.
#include "Source/Game/ai/PathWorkerEscape.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdlib>

PathWorkerEscape::PathWorkerEscape(AI* owner, PathContainer* container) : PathWorker(owner, container) {}

int32_t PathWorkerEscape::CanPassCell(PathPoint* cur, PathPoint* n)
{
    if (!n)
        return 0;
    // Counted around the cell being entered: three objects within 8 cells whose group is not 8 add
    // 15 to the cost.
    return WorkerCost(cur, n) + 5 * m_queries.CountNonCreatureGroupsNear(n->Cell());
}

int32_t PathWorkerEscape::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node)
        return 0;
    const int32_t e = m_queries.NearestCreatureKindSq(node->Cell(), 5.0f);
    const IPathStrategyWorld* world = IPathStrategyWorld::Get();
    // A room cell skips the dwarf and column terms. With no creature near it gets -10001, while an
    // outside cell with a dwarf at squared distance 9 and 4 columns from the worker gets 9 - 10000
    // - 4 = -9995, so the room is preferred.
    if (world && world->IsInDetectedRoom(node->Cell()))
        return -e - 1;
    bool found = false;
    int32_t d = m_queries.NearestDwarfSq(node->Cell(), found);
    if (!found)
        d = PathStrategyQueries::kNothingNear;
    const int32_t column = m_worker ? m_worker->GetCell().x : 0;
    // The estimate falls with each column away from the dwarf's current one, to either side.
    return d - e - std::abs(column - node->x);
}

PathPoint* PathWorkerEscape::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    if (!cur || !m_worker || !m_worker->CanEnterCell(cur->x, cur->y, false, true))
        return nullptr;
    if (m_world)
    {
        const CellPos at{cur->x, cur->y};
        // A level of 1 is still accepted; only deeper water or lava rules the cell out.
        if (Water::GetWaterLevel(*m_world, at) > 1 || Water::GetLavaLevel(*m_world, at) > 1)
            return nullptr;
    }
    return m_queries.HasHostileCreatureNear(cur->Cell(), 3.0f) ? nullptr : cur;
}

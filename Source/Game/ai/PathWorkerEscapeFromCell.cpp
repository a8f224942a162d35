// A dwarf stepping out of its cell.
#include "Source/Game/ai/PathWorkerEscapeFromCell.h"

#include "Source/Game/ai/PathEscapeFromCell.h"
#include "Source/Game/environment/FireManager.h"

PathWorkerEscapeFromCell::PathWorkerEscapeFromCell(AI* owner, PathContainer* container, const AI* ignored)
    : PathWorker(owner, container), m_ignored(ignored)
{
    // A dwarf leaving a cell goes on foot: no portal shortens the way.
    m_portals.clear();
}

int32_t PathWorkerEscapeFromCell::CanPassCell(PathPoint* cur, PathPoint* n)
{
    return PathEscapeFromCell::EscapeCost(*this, m_worker, m_bewares, cur, n);
}

int32_t PathWorkerEscapeFromCell::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    return PathEscapeFromCell::EscapeEstimate(m_world, node);
}

PathPoint* PathWorkerEscapeFromCell::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    if (!cur || !PathEscapeFromCell::IsEscapeCell(m_worker, m_ignored, cur->Cell(), 2))
        return nullptr;
    const FireManager* fire = FireManager::InstanceIfExists();
    return fire && fire->IsBurning(cur->Cell()) ? nullptr : cur;
}

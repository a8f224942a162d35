// The walk to a cell the player clicked.
#include "Source/Game/ai/PathWorkerCheckPointClickPath.h"

#include "Source/Game/ai/PathContainer.h"

PathWorkerCheckPointClickPath::PathWorkerCheckPointClickPath(AI* owner, PathContainer* container, float timeLimit)
    : PathWorker(owner, container, timeLimit)
{
}

PathPoint* PathWorkerCheckPointClickPath::IsGoal(PathPoint* cur, PathPoint* goal)
{
    if (!cur || !goal || !m_container || (cur->moveFlags & PathPoint::kNeverGoal))
        return nullptr;
    // The start itself is no arrival: the dwarf asked for the walk because it is not there yet.
    if (cur->parent && cur->parent != cur && CellDistanceSq(cur->Cell(), goal->Cell()) < kReachedDistanceSq &&
        IsPassable(cur, true, true))
    {
        m_container->goal = cur->Cell();
        return cur;
    }
    return PathWorker::IsGoal(cur, goal);
}

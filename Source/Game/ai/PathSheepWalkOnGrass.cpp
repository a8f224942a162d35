// A sheep walking over grass to one side.
#include "Source/Game/ai/PathSheepWalkOnGrass.h"

#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathSheepGoGrass.h"
#include "Source/Game/objects/IGameWorld.h"

// Adds a goal to the one-sided walk: the first enterable node tested without grass below ends it,
// and the path stops one node earlier.
PathSheepWalkOnGrass::PathSheepWalkOnGrass(IPathMover* owner, PathContainer* container, int32_t direction)
    : PathSheepWalk(owner, container, direction)
{
}

PathPoint* PathSheepWalkOnGrass::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    const IGameWorld* world = IGameWorld::Of(m_world);
    if (!cur || !world || !IsPassable(cur, false, false))
        return nullptr;
    if (world->TestCellFlags(cur->x, cur->y + 1, PathSheepGoGrass::kGrassMark))
        return nullptr;
    // A start node has no parent, so a sheep already off the grass gets its own node as the goal.
    return cur->parent ? cur->parent : cur;
}

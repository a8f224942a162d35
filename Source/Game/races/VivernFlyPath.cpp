// The wyvern boss's flight search.
#include "Source/Game/races/VivernFlyPath.h"

VivernFlyPath::VivernFlyPath(IPathMover* owner, PathContainer* container) : PathMaker(owner, container)
{
    // One pass, as the other flights and the retreats search.
    SetPasses(1, 1);
}

int32_t VivernFlyPath::CanPassCell(PathPoint* cur, PathPoint* n)
{
    const int32_t cost = PathMaker::CanPassCell(cur, n);
    if (cur && n && cur->x != n->x && cur->y != n->y)
        return cost + kDiagonalExtra;
    return cost;
}

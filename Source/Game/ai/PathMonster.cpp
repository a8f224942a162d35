// The monsters' path strategy.
#include "Source/Game/ai/PathMonster.h"

#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

PathMonster::PathMonster(IPathMover* owner, PathContainer* container) : PathMaker(owner, container) { SetPasses(1, 1); }

int32_t PathMonster::CanPassCell(PathPoint* cur, PathPoint* n)
{
    int32_t cost = PathMaker::CanPassCell(cur, n);
    if (!n || !m_world || !m_world->TestCellFlags(n->x, n->y, kDoorMark))
        return cost;
    if (m_world->FrontBlockHasProperty(n->x, n->y, Prop_door) ||
        m_world->IsCellBlocked(n->x, n->y, false, true, CellPos{cur->x, cur->y}))
        cost += 200;
    return cost;
}

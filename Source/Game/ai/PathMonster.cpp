// The monsters' path strategy.
#include "Source/Game/ai/PathMonster.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/PropertyEnum.h"

// Prices a monster's steps by taking the base maker's cost and adding a door surcharge.
PathMonster::PathMonster(IPathMover* owner, PathContainer* container) : PathMaker(owner, container) { SetPasses(1, 1); }

int32_t PathMonster::CanPassCell(PathPoint* cur, PathPoint* n)
{
    int32_t cost = PathMaker::CanPassCell(cur, n);
    const IGameWorld* world = IGameWorld::Of(m_world);
    if (!n || !world || !world->TestCellFlags(n->x, n->y, kDoorMark))
        return cost;
    // Either test is enough and the surcharge is added once: a base cost of 10 becomes 210, also
    // when both hold.
    if (world->FrontBlockHasProperty(n->x, n->y, Prop_door) ||
        world->IsCellBlocked(n->x, n->y, false, true, CellPos{cur->x, cur->y}))
        cost += 200;
    return cost;
}

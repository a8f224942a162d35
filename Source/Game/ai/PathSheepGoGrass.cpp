// A sheep looking for grass.
#include "Source/Game/ai/PathSheepGoGrass.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/PropertyEnum.h"

// Ends the search at the first node tested whose cell below (y + 1) is both dirt and marked as
// grass, while AcceptCell narrows the base class's choice of cells to a circle around the sheep.
PathSheepGoGrass::PathSheepGoGrass(AI* owner, PathContainer* container) : PathMaker(owner, container), m_sheep(owner) {}

PathPoint* PathSheepGoGrass::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    const IGameWorld* world = IGameWorld::Of(m_world);
    if (!cur || !world)
        return nullptr;
    const bool grass = world->FrontBlockHasProperty(cur->x, cur->y + 1, Prop_dirt) &&
                       world->TestCellFlags(cur->x, cur->y + 1, kGrassMark);
    return grass ? cur : nullptr;
}

bool PathSheepGoGrass::AcceptCell(const vec2i& cell, const vec2i& from)
{
    // Squared distance, with the limit itself refused: 19 cells along a row (361) pass, 20 (400)
    // do not.
    return PathMaker::AcceptCell(cell, from) && m_sheep && CellDistanceSq(m_sheep->GetCell(), cell) < 400;
}

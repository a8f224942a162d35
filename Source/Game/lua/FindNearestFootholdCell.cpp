// The breadth-first search for footing.
#include "Source/Game/lua/FindNearestFootholdCell.h"

#include "Source/Game/ai/IndexQueue.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

namespace
{
bool GivesFooting(const World& world, const CellPos& c)
{
    if (world.IsCellBlocked(c, false, false, InvalidCellPosition))
        return false;
    if (world.FrontBlockHasPropertyAt(c, Prop_ladder))
        return true;
    const CellPos below{c.x, c.y + 1};
    if (world.IsCellBlocked(below, false, false, c))
        return true;
    const BlockType* under = world.GetFrontBlock(below.x, below.y);
    return under && under->stayon != 0;
}
} // namespace

CellPos FindNearestFootholdCell(const World* world, const CellPos& start)
{
    if (!world || !world->IsInside(start))
        return start;
    IndexQueue queue;
    queue.Push(world->CellToIndex(start.x, start.y));
    while (!queue.Empty())
    {
        const CellPos c = world->IndexToCell(queue.Pop());
        if (GivesFooting(*world, c))
            return c;
        ExpandFrontier(world, c, queue);
    }
    return start;
}

// The breadth-first search for footing.
#include "Source/Game/lua/FindNearestFootholdCell.h"

#include "Source/Game/ai/IndexQueue.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/PropertyEnum.h"

namespace
{
// Finds footing by testing cells in queue order, beginning with the start cell, and expands only
// those that fail GivesFooting. The loop keeps no visited list itself, so its ending relies on
// ExpandFrontier not queueing cells endlessly.
bool GivesFooting(const IGameWorld& world, const CellPos& c)
{
    if (world.IsCellBlocked(c.x, c.y, false, false, InvalidCellPosition))
        return false;
    if (world.FrontBlockHasProperty(c.x, c.y, Prop_ladder))
        return true;
    const CellPos below{c.x, c.y + 1};
    // Rows grow downward, so for c = (4, 7) this asks whether (4, 8) is blocked when entered from
    // (4, 7).
    if (world.IsCellBlocked(below.x, below.y, false, false, c))
        return true;
    // A null block gives no footing.
    const BlockType* under = world.GetFrontBlock(below.x, below.y);
    return under && under->stayon != 0;
}
} // namespace

CellPos FindNearestFootholdCell(const World* world, const CellPos& start)
{
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid || !grid->IsInside(start.x, start.y))
        return start;
    IndexQueue queue;
    queue.Push(grid->CellToIndex(start.x, start.y));
    while (!queue.Empty())
    {
        const CellPos c = grid->IndexToCell(queue.Pop());
        if (GivesFooting(*grid, c))
            return c;
        ExpandFrontier(world, c, queue);
    }
    return start;
}

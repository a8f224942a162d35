// The mite's way home.
#include "Source/Game/races/PathMite.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Mite.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/PropertyEnum.h"

#include <cstdlib>

// Adds surcharges to the ordinary walking search and stops it from spreading outside a band of
// columns around home. The band is tested when a node is expanded, not when a cell is accepted, so
// a node just past the limit can be reached but leads no further.
PathMite::PathMite(AI* owner, PathContainer* container, int32_t maxDistance, const vec2i& home)
    : PathMaker(owner, container), m_walker(owner), m_maxDistance(maxDistance), m_home(home)
{
}

int32_t PathMite::CanPassCell(PathPoint* cur, PathPoint* n)
{
    int32_t cost = PathMaker::CanPassCell(cur, n);
    const IGameWorld* world = IGameWorld::Of(m_walker ? m_walker->GetMoveWorld() : nullptr);
    if (!world || !n)
        return cost;
    const vec2i to = n->Cell();
    // Other walkers than a mite do not pay for tree cells, though they do pay for doors and
    // blocked built cells below.
    if (dynamic_cast<Mite*>(m_walker) && Mite::IsTreeCell(to) &&
        world->IsCellBlocked(to.x, to.y + 1, false, false, InvalidCellPosition))
        cost += kTreeOverGroundCost;
    if (world->TestCellFlags(to.x, to.y, CellFlags::kBuilt))
    {
        const CellPos from = cur ? CellPos{cur->x, cur->y} : InvalidCellPosition;
        if (world->FrontBlockHasProperty(to.x, to.y, Prop_door) || world->IsCellBlocked(to.x, to.y, false, false, from))
            cost += kBuiltCost;
    }
    return cost;
}

void PathMite::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal)
{
    // Widened to 64 bits first, so that columns far apart cannot overflow the difference.
    if (!cur || std::abs(static_cast<int64_t>(cur->x) - m_home.x) > m_maxDistance)
        return;
    PathMaker::GetNeighbours(out, cur, goal);
}

// The towers' target choice over the points of a quadtree query: the nearest attackable that the
// tower takes and that its cell sees.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/QuadTree.h"

#include <cstdint>
#include <limits>

class World;

// The nearest of the found points' attackables that accept(candidate) takes and that the cell sees,
// by squared cell distance; the first of equals stays. The sight line, the costly test, is traced
// only for a candidate nearer than the best so far. Null when none qualifies.
template <class Accept>
IEnemyBase* NearestTargetInSight(const QuadTrees::QuadTree::PointList& found, const World* world, const vec2i& cell,
                                 Accept&& accept)
{
    IEnemyBase* best = nullptr;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (QuadTrees::IQuadTreePoint* point : found)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* candidate = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (!candidate || !accept(*candidate))
            continue;
        const int64_t distance = candidate->CellDistanceSqTo(cell);
        if (distance >= bestDistance)
            continue;
        const vec2i at = candidate->GetCell();
        if (!HasCellLineOfSight(world, CellPos{cell.x, cell.y}, CellPos{at.x, at.y}))
            continue;
        best = candidate;
        bestDistance = distance;
    }
    return best;
}

// The archers' retreat search of the frost folk and the elves.
#include "Source/Game/races/PathFrostlingRetreat.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/IEnemyBase.h"

// Runs the retreat search against a stored copy of the target's cell and makes cells held by a
// dwarf dearer. The object serves as its own threat, so the threat base has to be built before the
// search base.
PathFrostlingRetreat::PathFrostlingRetreat(AI* owner, PathContainer* container, const IEnemyBase* target,
                                           int32_t minimum, int32_t maximum)
    : FrostlingRetreatThreat(target ? target->GetCell() : vec2i(0, 0)),
      PathRetreat(owner, container, target ? static_cast<const IPathThreat*>(this) : nullptr, minimum, maximum)
{
}

int32_t PathFrostlingRetreat::CanPassCell(PathPoint* cur, PathPoint* n)
{
    const int32_t cost = PathRetreat::CanPassCell(cur, n);
    // A cost of zero or less passes unchanged, so the surcharge cannot open a refused step.
    if (cost > 0 && n && s_dwarfAt && s_dwarfAt(vec2i(n->x, n->y)))
        return cost + kDwarfCellCost;
    return cost;
}

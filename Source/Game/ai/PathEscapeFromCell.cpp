// The base creature's escape from its cell.
#include "Source/Game/ai/PathEscapeFromCell.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/IPathStrategyWorld.h"
#include "Source/Game/ai/IWorkerPathHooks.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/WorldTypes.h"

// Steers a path search that has no fixed goal cell: the goal test judges each picked node by
// itself and ignores the goal passed in. The cells to beware of are collected once, at
// construction, and read by every step cost after that. The rules sit in static functions that
// take their data as arguments, and the overrides only hand the members over.
PathEscapeFromCell::PathEscapeFromCell(AI* owner, PathContainer* container, const AI* ignored)
    : PathMaker(owner, container), m_creature(owner), m_ignored(ignored)
{
    PathStrategyQueries::CollectBewares(m_world, m_bewares);
}

int32_t PathEscapeFromCell::EscapeCost(PathMaker& maker, AI* owner, const std::vector<PathBewareRecord>& bewares,
                                       PathPoint* cur, PathPoint* n)
{
    if (!n)
        return 0;
    const auto* dwarf = dynamic_cast<const IWorkerPathHooks*>(owner);
    if (dwarf && dwarf->IsFleeing())
    {
        const vec2i here = owner->GetCell();
        // The test looks at the owner's own cell, not at n. While it holds, each step adds the
        // same 101, so three steps cost 303 and water or air on the way no longer matters.
        for (const PathBewareRecord& beware : bewares)
            if (beware.cell.x == here.x && dwarf->IsInColumnReach(beware.cell, here, beware.reach))
                return cur->g + 101;
    }
    // The qualified name bypasses virtual dispatch; a plain call on this class would come back
    // through its CanPassCell into this function without end.
    return maker.PathMaker::CanPassCell(cur, n);
}

int32_t PathEscapeFromCell::EscapeEstimate(const World* world, const PathPoint* node)
{
    return world && node ? Water::GetWaterLevel(*world, CellPos{node->x, node->y}) : 0;
}

bool PathEscapeFromCell::IsEscapeCell(const AI* owner, const AI* ignored, const vec2i& cell, int32_t liquidBelow)
{
    if (!owner || cell == owner->GetCell())
        return false;
    if (const IPathStrategyWorld* world = IPathStrategyWorld::Get())
        if (const AI* bound = world->FindCreatureBoundFor(cell); bound && bound != ignored)
            return false;
    if (!owner->CanEnterCell(cell.x, cell.y, false, true))
        return false;
    const World* world = owner->GetMoveWorld();
    const CellPos at{cell.x, cell.y};
    // With a limit of 2, as IsGoal passes, level 1 is accepted and level 2 refused. Without a
    // world the liquids are not checked.
    return !world || (Water::GetWaterLevel(*world, at) < liquidBelow && Water::GetLavaLevel(*world, at) < liquidBelow);
}

int32_t PathEscapeFromCell::CanPassCell(PathPoint* cur, PathPoint* n)
{
    return EscapeCost(*this, m_creature, m_bewares, cur, n);
}

int32_t PathEscapeFromCell::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    return EscapeEstimate(m_world, node);
}

PathPoint* PathEscapeFromCell::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    return cur && IsEscapeCell(m_creature, m_ignored, cur->Cell(), 2) ? cur : nullptr;
}

// An imp leaving its cell.
#include "Source/Game/ai/PathImpEscapeCell.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/IPathStrategyWorld.h"
#include "Source/Game/ai/PathEscapeFromCell.h"

// Searches outward for a cell to move to, borrowing the water estimate of PathEscapeFromCell but
// keeping the base step cost.
PathImpEscapeCell::PathImpEscapeCell(AI* owner, PathContainer* container, int32_t creatureType)
    : PathMaker(owner, container), m_creature(owner), m_creatureType(creatureType)
{
    SetPasses(1, 1);
}

int32_t PathImpEscapeCell::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    return PathEscapeFromCell::EscapeEstimate(m_world, node);
}

PathPoint* PathImpEscapeCell::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    // The search starts on the creature's own cell, so without this test it could end there at
    // once.
    if (!cur || !m_creature || cur->Cell() == m_creature->GetCell())
        return nullptr;
    const IPathStrategyWorld* world = IPathStrategyWorld::Get();
    // With no strategy world to ask, the cell is accepted.
    return world && world->IsKindBoundFor(cur->Cell(), m_creatureType) ? nullptr : cur;
}

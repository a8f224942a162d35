// A fish swimming through water only.
#include "Source/Game/ai/PathFishSwim.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/world/WorldTypes.h"

// Confines a search to water through AcceptCell, which ExpandNode asks before it makes a node, so
// dry cells never enter the search.
PathFishSwim::PathFishSwim(IPathMover* owner, PathContainer* container) : PathMaker(owner, container) {}

bool PathFishSwim::HasWater(const vec2i& cell) const
{
    return m_world && Water::GetWaterLevel(*m_world, CellPos{cell.x, cell.y}) > 0;
}

PathPoint* PathFishSwim::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    if (!cur || !m_container)
        return nullptr;
    // Reaching the cell is enough: the arrival flags and the base's standing test are not
    // consulted.
    return cur->IsAt(m_container->goal.x, m_container->goal.y) ? cur : nullptr;
}

bool PathFishSwim::AcceptCell(const vec2i& cell, const vec2i& from)
{
    (void)from;
    return HasWater(cell);
}

// The cell stands in for its own origin, which this class ignores; a subclass overriding
// AcceptCell changes these answers too.
bool PathFishSwim::CanSwimAt(const vec2i& cell) { return AcceptCell(cell, cell); }
bool PathFishSwim::CanStandAt(const vec2i& cell) { return AcceptCell(cell, cell); }
bool PathFishSwim::CanPassThrough(const vec2i& cell) { return AcceptCell(cell, cell); }

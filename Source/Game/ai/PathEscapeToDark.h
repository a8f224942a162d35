// A monster fleeing the dwarves: it pays the light of the cells it crosses, draws away from the
// nearest dwarf, and stops once every dwarf is its flee distance away; otherwise it ends at the
// node with the lowest f.
#pragma once

#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathStrategyQueries.h"

class PathEscapeToDark : public PathMaker
{
public:
    // The flee distance in cells.
    PathEscapeToDark(IPathMover* owner, PathContainer* container, int32_t fleeDistance);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    PathPoint* GetPartialTarget() override { return FindLowestStoredF(); }

private:
    int32_t m_fleeDistance = 0;
    PathStrategyQueries m_queries;
};

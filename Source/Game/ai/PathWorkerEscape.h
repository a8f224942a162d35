// A dwarf fleeing enemies: steps near enemies cost more, the estimate draws away from creatures
// and toward the other dwarves (or into a room), and the search ends in a dry cell with no enemy
// close.
#pragma once

#include "Source/Game/ai/PathWorker.h"

class PathWorkerEscape : public PathWorker
{
public:
    PathWorkerEscape(AI* owner, PathContainer* container);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    PathPoint* GetPartialTarget() override { return FindLowestStoredF(); }
};

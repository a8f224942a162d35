// A dwarf stepping out of its cell: the escape from a cell with the dwarves' cell filter, ending
// only in a cell that does not burn.
#pragma once

#include "Source/Game/ai/PathWorker.h"

class PathWorkerEscapeFromCell : public PathWorker
{
public:
    PathWorkerEscapeFromCell(AI* owner, PathContainer* container, const AI* ignored);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;

private:
    const AI* m_ignored = nullptr;
};

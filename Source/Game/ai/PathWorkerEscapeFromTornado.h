// A dwarf running from a tornado: the search stays within reach of the nearest tornado's funnel
// and draws away from its column; it never finds a goal and ends at the node with the lowest f.
#pragma once

#include "Source/Game/ai/PathWorker.h"

class PathWorkerEscapeFromTornado : public PathWorker
{
public:
    PathWorkerEscapeFromTornado(AI* owner, PathContainer* container, float timeLimit = -1.0f);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;
    PathPoint* GetPartialTarget() override { return FindLowestStoredF(); }
};

// A dwarf keeping a ranged distance from its threat: between the inner and the outer radius, in
// sight of the threat, away from other enemies; the search never finds a goal, runs one pass and
// ends at the passable node with the lowest f.
#pragma once

#include "Source/Game/ai/PathWorker.h"

class IPathThreat;

class PathWorkerRetreat : public PathWorker
{
public:
    // The radii are squared cell distances; a null threat leaves the dwarves' own estimate.
    PathWorkerRetreat(AI* owner, PathContainer* container, const IPathThreat* threat, int32_t innerRadiusSq,
                      int32_t outerRadiusSq);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;
    PathPoint* GetPartialTarget() override { return FindLowestPassableF(); }

private:
    const IPathThreat* m_threat = nullptr;
    int32_t m_innerRadiusSq = 0;
    int32_t m_outerRadiusSq = 0;
};

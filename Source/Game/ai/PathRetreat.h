// A ranged monster or boss keeping its distance from its threat: between the inner and the outer
// radius and in sight of it; the search stays within twice the outer radius, never finds a goal,
// runs one pass and ends at the passable node with the lowest f.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class IPathThreat;

class PathRetreat : public PathMaker
{
public:
    // The radii are squared cell distances; without a threat every cell is refused.
    PathRetreat(IPathMover* owner, PathContainer* container, const IPathThreat* threat, int32_t innerRadiusSq,
                int32_t outerRadiusSq);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;
    PathPoint* GetPartialTarget() override { return FindLowestPassableF(); }

    // The estimate of a node that keeps its distance (shared with the species' retreats).
    static int32_t RetreatEstimate(const World* world, const IPathThreat* threat, const vec2i& node,
                                   int32_t innerRadiusSq, int32_t outerRadiusSq);

private:
    const IPathThreat* m_threat = nullptr;
    int32_t m_innerRadiusSq = 0;
    int32_t m_outerRadiusSq = 0;
};

// The beholder's walk away: a search to one side within a circle of the walk distance around the
// beholder's cell (or in its own column); it never finds a goal and draws toward the grid's edge
// on its side.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class AI;

class PathBeholderWalkDist : public PathMaker
{
public:
    // The distance a walk gets when its request makes it.
    static constexpr int32_t kRequestDistance = 5;

    // The size of the distance is the reach in cells, its sign the side (positive: right).
    PathBeholderWalkDist(AI* owner, PathContainer* container, int32_t distance = kRequestDistance);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

    int32_t GetDistance() const { return m_distance; }

private:
    AI* m_walker = nullptr;
    int32_t m_distance = kRequestDistance;
};

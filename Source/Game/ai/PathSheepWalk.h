// A sheep walking as far as it can to one side: no goal and no estimate; each step stays in its
// column or goes the walking direction, and the path leads to the enterable node of the highest
// cost reached.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class PathSheepWalk : public PathMaker
{
public:
    // direction: -1 left, +1 right, 0 only up and down its column.
    PathSheepWalk(IPathMover* owner, PathContainer* container, int32_t direction);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;
    // The stored node of the highest cost that the sheep may enter; null when none.
    PathPoint* GetPartialTarget() override;

    int32_t GetDirection() const { return m_direction; }
    void SetDirection(int32_t direction) { m_direction = direction; }

private:
    int32_t m_direction = 0;
};

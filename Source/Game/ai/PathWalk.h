// A creature walking to one side: the search stays within the reach of the creature's cell on
// that side, draws toward the grid's edge there and never finds a goal; it ends at the base's
// partial target.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class AI;

class PathWalk : public PathMaker
{
public:
    // The reach of a walk that a queued request makes at its first step.
    static constexpr int32_t kRequestReach = 5;

    // A positive reach walks right, any other left; its size is the reach in cells.
    PathWalk(AI* owner, PathContainer* container, int32_t reach = kRequestReach);

    int32_t GetReach() const { return m_reach; }

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

private:
    AI* m_walker = nullptr;
    int32_t m_reach = 0;
};

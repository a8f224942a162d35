// A creature walking to one side: the search stays within the reach of the creature's cell on
// that side, draws toward the grid's edge there and never finds a goal; it ends at the base's
// partial target.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class AI;

class PathWalk : public PathMaker
{
public:
    // A positive reach walks right, any other left; its size is the reach in cells.
    PathWalk(AI* owner, PathContainer* container, int32_t reach);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

private:
    AI* m_walker = nullptr;
    int32_t m_reach = 0;
};

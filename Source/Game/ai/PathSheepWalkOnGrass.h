// A sheep walking over grass to one side: the sheep's one-sided walk that ends over the last
// grass cell, at the parent of the first enterable node whose cell below carries no grass.
#pragma once

#include "Source/Game/ai/PathSheepWalk.h"

class PathSheepWalkOnGrass : public PathSheepWalk
{
public:
    PathSheepWalkOnGrass(IPathMover* owner, PathContainer* container, int32_t direction);

    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
};

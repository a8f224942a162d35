// A creature running a number of columns to one side: the search ends at the first node reached
// that far from the column where it began.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class PathChicken : public PathMaker
{
public:
    // A positive run goes right, a negative one left; 0 never ends in a goal.
    PathChicken(IPathMover* owner, PathContainer* container, int32_t run);

    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;

    int32_t GetRun() const { return m_run; }

private:
    int32_t m_run = 0;
};

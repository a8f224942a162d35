// A fish swimming: the search keeps to cells holding water (sea outside the land counts as the
// water queries say) and ends only on the goal cell itself; a dry goal is never reached, and the
// search ends at the base's partial target.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class PathFishSwim : public PathMaker
{
public:
    PathFishSwim(IPathMover* owner, PathContainer* container);

    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

    // The cell tests a swimmer's movement asks: each answers as the admission does.
    virtual bool CanSwimAt(const vec2i& cell);
    virtual bool CanStandAt(const vec2i& cell);
    virtual bool CanPassThrough(const vec2i& cell);

private:
    bool HasWater(const vec2i& cell) const;
};

// A creature strolling a few cells to one side without leaving a circle: the walk to one side of
// PathWalk, whose cells must also lie within the radius of the centre when one is set.
#pragma once

#include "Source/Game/ai/PathWalk.h"
#include "core/Vec2.h"

class PathWalkInCircle : public PathWalk
{
public:
    // side: the reach in cells, positive to the right, negative to the left. A centre of (0, 0)
    // sets no circle.
    PathWalkInCircle(AI* owner, PathContainer* container, int32_t side, const vec2i& centre, int32_t radius);

    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

private:
    vec2i m_centre;
    int32_t m_radius = 0;
};

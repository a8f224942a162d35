// The contact test of a box moving through the block grid: how deep it has pushed into blocked
// cells on each axis.
#pragma once

#include "core/Vec2.h"

class BBox;
class World;

// For each axis whose velocity component is not 0, walks the cells along the box's leading side
// on that axis (top to bottom, or left to right); the first cell that blocks movement into it
// from its neighbour behind it and whose overlap with the box along the axis is above 0 and not
// larger than the overlap along the other axis sets the depth to that overlap and the direction
// to the sign of the component. The caller sets both outputs to 0 first; an axis without such a
// cell leaves them as they are. True when either depth is above 0.
bool CollideBoxWithCells(const BBox& box, const vec2f& velocity, vec2f& depth, vec2i& direction, const World& world);

// The same sweep with both outputs zeroed first, in the argument order of the rigid-body callers.
inline bool SweepBoxAgainstGrid(const BBox& box, const vec2f& velocity, vec2i& direction, vec2f& depth,
                                const World& world)
{
    direction = vec2i(0, 0);
    depth = vec2f(0.0f, 0.0f);
    return CollideBoxWithCells(box, velocity, depth, direction, world);
}

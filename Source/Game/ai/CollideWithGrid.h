// The collision of a body's box with the block grid around its cell: which neighbouring cells are
// solid for the body, and how far the box has pushed into them.
#pragma once

#include "core/Vec2.h"

class AI;
class BBox;
class World;

// Tests the body box against the nine cells around the body cell (its own included), upper row
// first. A cell is solid when the world reports it blocked from the body cell or, with a creature,
// its solid rules say yes, unless its pass rules say yes; with floorSolid (or, when askManager is
// set, a floor reported by the collision registry at the body cell) the lower row is solid too.
// The block of the body's own cell narrows its neighbours by its one-way sides ("collide", and
// "door" unless the door is open; mirrored cells swap left and right) by its "offset" (10 units
// by default). For each overlapped cell the push takes the penetration of the axis that cell
// decides (the middle row horizontal, the middle column vertical, else the smaller) unless that
// component is already set, and the direction its side (-1 left or up, +1 otherwise). The caller
// zeroes push and direction. False without a world or when no cell overlapped.
bool CollideWithGrid(const vec2i& bodyCell, const BBox& body, vec2f& push, vec2i& direction, const World* world,
                     bool floorSolid, const AI* creature, bool askManager);

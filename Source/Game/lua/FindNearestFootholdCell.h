// The nearest cell from a start where a creature finds footing, searched breadth-first over the
// moves the grid allows; the monster logic and the scripts' destination requests use it.
#pragma once

#include "Source/Game/world/WorldTypes.h"

class World;

// The first cell reached from the start (the start included) that is not blocked and gives
// footing: a ladder in front, a cell below that cannot be entered from it, or a "stayon" block
// below. The start cell when none qualifies or without a world.
CellPos FindNearestFootholdCell(const World* world, const CellPos& start);

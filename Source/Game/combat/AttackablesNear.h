// The attackables around a cell, found through the object manager's quadtree: the target search of
// creatures that look around at every think step, so that its cost follows the crowd near the
// searcher and not the number of attackables in the world.
#pragma once

#include "core/QuadTree.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IEnemyBase;

namespace AttackablesNear
{
// The layers an attackable's game object is found on: classic creatures and dwarves carry the
// attackable bit (0x8); placed attackable entities keep the game object's default layer (0x1).
constexpr uint32_t kCreatureLayer = 0x8;
constexpr uint32_t kPlacedEntityLayer = 0x1;
constexpr uint32_t kCreaturesAndBuildings = kCreatureLayer | kPlacedEntityLayer;

// Appends, in the quadtree's order, the attackable of every game object on the layers whose cell
// lies within radiusCells of the cell (squared cell distance at most radiusCells squared). The
// attackable is the object itself or the first of its behaviours that is one; destroyed objects
// and objects without one are passed over. found is the caller's scratch list for the quadtree's
// answer (cleared here), kept so that a search allocates nothing once the lists have grown. Cells
// are counted in the cell size given; nothing is found without a positive one.
void Collect(const vec2i& cell, int32_t radiusCells, int32_t cellSize, uint32_t layers,
             QuadTrees::QuadTree::PointList& found, std::vector<IEnemyBase*>& out);
} // namespace AttackablesNear

// The small answers the dwarf's fight files share: the world a dwarf fights in, its cell size,
// where an attackable object stands and the squared distance of two cells.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class IEnemyBase;
class World;
class Worker;

// The dwarf's world, else the world in use.
World* FightWorld(const Worker& dwarf);
// The world's cell size; 60 without a world.
int32_t FightCellSize(const Worker& dwarf);
// A creature's exact position, otherwise its game object's transform; (0, 0) for none.
vec2f FightPositionOf(const IEnemyBase* object);
int64_t FightCellDistSq(const vec2i& a, const vec2i& b);

// Where an attackable object stands: a creature's occupied cell, otherwise the cell of its game
// object's transform; (0, 0) for none. Shared by the dwarves' fight, danger and frame steps.
#pragma once

#include "core/Vec2.h"

class IEnemyBase;

vec2i FoeCellOf(const IEnemyBase* object);

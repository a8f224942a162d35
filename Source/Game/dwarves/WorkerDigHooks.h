// What the dwarves' dig task tells the species above it: a strike on a block (the mites of a
// struck tree) and a dug-out block (the little dragons of the first "dirt4"). The species register
// their handlers when the program starts; without one nothing happens. The hosted game's warehouse
// takes itself down through its own hook.
#pragma once

#include "core/Vec2.h"

class BlockType;
class ItemEntity;

struct WorkerDigHooks
{
    // After a dwarf's strike on the block at the cell.
    static inline void (*blockStruck)(const vec2i& cell) = nullptr;
    // A dwarf dug out a block of the type at the cell.
    static inline void (*blockDugOut)(const BlockType& type, const vec2i& cell) = nullptr;
    // A dwarf took down the placed entity: true when the hook took it down itself (this
    // machine's warehouse in a hosted game), and the dig breaks nothing else.
    static inline bool (*ownWarehouseDug)(ItemEntity& entity) = nullptr;
};

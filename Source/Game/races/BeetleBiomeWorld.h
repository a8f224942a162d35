// The world's edits and questions of the beetle biome that the world's narrow interface does not
// answer (breaking and clearing blocks, placing its eggs and missiles, the start points and named
// areas), gathered here so that the biome's species include the narrow interface only. Each
// answers nothing, or does nothing, without a world or outside the grid.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class BeetleEgg;
class BlockType;
class Item;
class ItemEntity;
class World;
struct WorldArea;

class BeetleBiomeWorld
{
public:
    // Breaks the cell's block with its drops (no digger), as a creature's blow does.
    static void BreakBlock(World* world, const vec2i& cell);
    // Takes the cell's front block away; masks: the neighbours' tile shapes are made again.
    static void ClearFrontBlock(World* world, const vec2i& cell, bool masks);
    // An egg of the first template with the property "beetle_egg" at the cell; null when none.
    static BeetleEgg* CreateEgg(World* world, const vec2i& cell);
    // A placed entity of the template without a cell; null when none is made.
    static ItemEntity* CreateLooseEntity(World* world, Item* item);
    // The first placed entity at the cell, of any kind.
    static bool HasEntityAt(const World* world, const vec2i& cell);
    // The placement answer of the cell with the water and hidden tests off.
    static int32_t PlacementAt(const World* world, const vec2i& cell);
    // The cell's front block, else its back block.
    static const BlockType* BlockAt(const World* world, const vec2i& cell);
    static void RevealAround(World* world, const vec2i& cell, int32_t radius);
    // The player's start point; (0, 0) for a player the level has none for.
    static vec2i StartPointOf(const World* world, int32_t player);
    static size_t StartPointCount(const World* world);
    // The level's named areas; empty without a world.
    static const std::vector<WorldArea>& Areas(World* world);
};

// The block edits and block questions of the creatures that reshape the ground they live in (the
// digging worm's tunnel, the ent's grove), kept in one place so that those creatures' own files
// ask the world through objects/IGameWorld.h and this narrow header only.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

class DynamicEntity;
class World;

namespace GroundShaping
{
// Breaks whatever stands in the cell, by nobody, with or without its drops.
void CrashBlock(World& world, const vec2i& cell, bool drop);
// Breaks the cell's front block, then its back block, by their indices of the moment, by nobody,
// with their drops.
void CrashFrontAndBack(World& world, const vec2i& cell);
// Puts the block into the front layer (-1 empties it) with a fresh tile variant.
void SetFrontBlock(World& world, const vec2i& cell, int32_t blockIndex);
// Puts the block into the back layer (-1 empties it).
void SetBackBlock(World& world, const vec2i& cell, int32_t blockIndex);
// Whether the front block (the back block when the cell has none) or its base has one of the
// properties.
bool BlockHasAnyProperty(const World& world, const vec2i& cell, std::initializer_list<int32_t> properties);
// The dig placement answer of the cell with the hidden and water tests on (World::kJobReady when a
// hidden or flooded block may be dug).
int32_t CheckPlacementHiddenOrWater(const World& world, const vec2i& cell);
// Whether the world's answer above is "ready".
bool IsPlacementReady(int32_t answer);
// Whether the cell's front block has the property.
bool FrontBlockHasProperty(const World& world, const vec2i& cell, int32_t property);
// One unit of the resource thrown out at the point; the entities made (valid until the next drop
// through this call).
const std::vector<DynamicEntity*>& DropResource(World& world, int32_t resourceIndex, const vec2f& point);
// A short block quake (half a second, amplitude 1) at the cell.
void AddQuake(World& world, const vec2i& cell);
// Lets the block-instance manager forget the instance of the cell.
void ForgetBlockInstance(const vec2i& cell);
// The block type index of the name; -1 when none has it.
int32_t FindBlockTypeIndex(const World& world, const char* name);
// Seconds spent in the current day phase.
float TimeInDayPhase(const World& world);
// The current day phase.
int32_t DayPhase(const World& world);

// Fills the floor cell under a levelled camp site: an open cell gets the block type 0, loses its
// water and takes the game clock as its change time, and the cell below it loses the cell flags
// 0x10 and 0x200. A blocked cell is left as it is.
void FillSiteFloor(World& world, const vec2i& cell);
// Builds the block type at the cell as a creature's own work (not the colony's), in front.
void BuildCreatureBlock(World& world, const vec2i& cell, int32_t blockIndex);
// The land columns (left, right) of the row by the level's outline; edge to edge without one.
std::pair<int32_t, int32_t> LandRowRange(const World& world, int32_t row);
// The cell's third-layer block index; -1 when it has none.
int32_t ThirdBlockIndex(const World& world, const vec2i& cell);
// The cells of the rooms that are houses (their centre, else their start cell), each moved to the
// nearest cell a creature can stand on, in the room registry's order.
void CollectHouseCells(const World& world, std::vector<vec2i>& out);
// Every cell whose front block (or its base) has the property, row by row from the top.
void CollectBlockCells(const World& world, int32_t property, std::vector<vec2i>& out);

// Removes a tree standing in the cell: its trunk cells are emptied from the root row upward, one
// per unit of its height, and its record goes. Nothing when no tree stands there.
void RemoveTreeAt(World& world, const vec2i& cell);
// Plants a tree of a random suitable kind on the ground cell's upper neighbour with the height.
void PlantTree(World& world, const vec2i& ground, int32_t height);
} // namespace GroundShaping

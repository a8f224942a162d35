// The block edits and block questions of the creatures that reshape the ground they live in (the
// digging worm's tunnel, the ent's grove), kept in one place so that those creatures' own files
// ask the world through objects/IGameWorld.h and this narrow header only.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class DynamicEntity;
class Item;
class Recipe;
class World;
struct CellPos;
struct WorldDigRecord;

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

// ---- The giant worm's and the vampire guard's questions ----
// The world's dig history (grid index and game clock of each dig), oldest first.
const std::vector<WorldDigRecord>& DigHistory(const World& world);
// A work-order mark of the cell (no owner) with the pending flag 0x4.
void MarkPendingCell(World& world, const vec2i& cell);
// Clears the cell's job mark and marks its cell mark done.
void CompleteCellMark(World& world, const vec2i& cell);
// Throws out the drops of the cell's front block without those its base type adds.
void DropOwnBlockResources(World& world, const vec2i& cell);
// Clears cell flags.
void ClearCellFlags(World& world, const vec2i& cell, uint16_t bits);
// Uncovers the cells within the radius of the centre.
void RevealCells(World& world, const vec2i& centre, int32_t radius);
// One unit of the resource dropped at the cell.
void DropResourceAtCell(World& world, const vec2i& cell, int32_t resourceIndex);
// The count of the resource with the variant dropped at the point with the rest state; the
// entities made (valid until the next drop through this call).
const std::vector<DynamicEntity*>& DropResourcesAt(World& world, int32_t resourceIndex, int32_t variant, int32_t count,
                                                   const vec2f& point, int32_t restState);
// The first item template with the property; null when none has it.
Item* FindItemWithProperty(const World& world, int32_t property);
// The world's recipe of the name; null when none has it.
Recipe* FindRecipe(World& world, const std::string& name);
// The world's recipes in table order; null without a world.
std::vector<Recipe>* Recipes(World* world);
// The portal-area cells: the places the level generator pasted its portal levels and lairs at.
std::vector<CellPos>& PortalAreas(World& world);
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

// ---- The cave crawlers' questions (spiders, slugs, scorpions) ----
// No front block but a back block.
bool HasBackOnly(const World& world, const vec2i& cell);
// No third-layer block and no background wall behind the cell; true outside the grid.
bool IsOpenSky(World& world, const vec2i& cell);
// A placed entity covers the cell.
bool IsInsideEntity(const World& world, const vec2i& cell);
// The dynamic and the static light at the cell's centre, added channel by channel and each sum
// held to 0..255, are all zero.
bool IsCompletelyDark(World& world, const vec2i& cell);
// The cell is one of the cells of a room that is built (a house).
bool IsHouseCell(const World& world, const vec2i& cell);
// The world clock in seconds.
float WorldClockNow();
// Registers the block instance of the cell's front block as a newly placed block does.
void PlaceBlockInstance(const vec2i& cell, int32_t blockIndex);
} // namespace GroundShaping

// The water of the world's cells, in fifths of a cell.
// Stand-in: reads the five sub-level bits of a cell's water byte. The sea outside the land
// outline, the water units, ponds and the flowing simulation come with the environment.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class World;
struct CellPos;

namespace Water
{
// True for a lava cell. Stand-in: a cell whose front block is the world's lava block (or has
// "lava"); lava as a liquid of its own comes with the flowing simulation.
bool IsLavaCell(const World& world, const CellPos& cell);
// The water of the cell in fifths, 0 to 5; 0 outside the grid.
int32_t GetWaterLevel(const World& world, const CellPos& cell);
// The filled fifths of the cell counted up from its bottom without a gap, at most limit.
int32_t GetWaterDepthAt(const World& world, const CellPos& cell, int32_t limit);
// True when water at the cell can move down: the cell below lies in the grid, is not blocked
// from the cell and is not full.
bool CanFallFrom(const World& world, const CellPos& cell);
// True when the cell holds at least that many fifths of water.
bool HasWater(const World& world, const CellPos& cell, int32_t fifths);
// The water unit of a world point: its column, and its height in fifths of a cell counted from
// the bottom of the world.
vec2i PointToUnit(const World& world, const vec2f& point);
// The lowest water unit of a cell: its column, and the height of its bottom in fifths.
vec2i CellToUnit(const World& world, const CellPos& cell);
// 5 when the cell's front block is the lava block, else 0.
int32_t GetLavaLevel(const World& world, const CellPos& cell);
// Disturbs the water surface at the point with the strength over the width. Stand-in: counts
// the calls, until the flowing simulation keeps a surface that waves.
void SplashAllWater(const vec2f& point, float strength, float width);
int32_t GetSplashCount();
// True when the unit lies in the grid and its cell's water reaches up to it.
bool HasWaterUnitAt(const World& world, const vec2i& unit);
// Sets the cell's water to that many fifths (0 to 5), filled from the bottom; nothing outside the
// grid.
void SetCellWater(World& world, const CellPos& cell, int32_t fifths);
// One fifth more water in the cell (at most 5). Stand-in: at once; the flowing simulation queues
// it for its next update.
void RaiseCellWater(World& world, const CellPos& cell);
// Wakes the water of the cell so that the simulation looks at it again. Stand-in: counts the
// wakes, until the flowing simulation keeps its active cells.
void ActivateCell(World& world, const CellPos& cell);
int32_t GetActivationCount();
// The simulation's counter of the unit: positive while water gathers there, negative while it
// drains. Stand-in: 0, until the flowing simulation keeps its units.
int32_t GetUnitCounter(const World& world, const vec2i& unit);
// The number of the body of water that the cell belongs to. Stand-in: 0, until the simulation
// keeps its bodies of water.
int32_t GetWaterBodyAt(const World& world, const CellPos& cell);
// The per-frame water update. Stand-in until the environment's flowing water: it only records
// that it ran for the running game's order of updates.
void Update(float dt);
} // namespace Water

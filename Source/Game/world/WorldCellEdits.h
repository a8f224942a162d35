// Revealing hidden cells, and the process-wide switches of cell edits.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class World;

// Reveals one hidden cell: the "RemoveBlockOption" listeners hear of it (the cell and its old
// flags), then its hidden bit is cleared without network queueing.
void RevealCell(World& world, const CellPos& cell);
// Reveals the hidden cells of a filled disc; radius 1 the centre alone, a negative one nothing.
void RevealCellsInRadius(const CellPos& centre, int32_t radius, World& world);

// Process-wide switches of cell edits. While the spawn-block switch is on (the default), a block
// put into the front layer lets its type make the object or creature it names; while it is off
// the block itself is placed. While the unowned-change switch is on, block changes go to the
// peers as nobody's and do not stamp the cell's player.
inline bool SpawnBlockSwitch = true;
inline bool UnownedChangeSwitch = false;

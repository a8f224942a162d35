// One cell of the block grid: its three block layers, flags, water, tile variants and the small
// values that block instances and dwarves keep in it.
#pragma once

#include <cstdint>

// Bits of WorldCell::flags.
namespace CellFlags
{
constexpr uint16_t kJob = 0x0001;
constexpr uint16_t kHidden = 0x0002;
constexpr uint16_t kMarked = 0x0004;
constexpr uint16_t kBuilt = 0x0008;
constexpr uint16_t kGrass = 0x0010;
constexpr uint16_t kOrdered = 0x0020;
constexpr uint16_t kAlternate = 0x0040;
constexpr uint16_t kPlayerOrientation = 0x0080;
constexpr uint16_t kAreaCell = 0x0100;
constexpr uint16_t kGenerated = 0x0200;
constexpr uint16_t kMirrored = 0x0400;
constexpr uint16_t kCaveWall = 0x0800;
constexpr uint16_t kGenerator1000 = 0x1000;
constexpr uint16_t kGenerator2000 = 0x2000;
constexpr uint16_t kBackLocked = 0x4000;
constexpr uint16_t kFrontLocked = 0x8000;
} // namespace CellFlags

struct WorldCell
{
    // The number of bytes of a cell in the world save stream of the current version.
    static constexpr int kSavedSize = 20;

    // Block indices into the world's block table, -1 for none.
    int16_t front = -1;
    int16_t back = -1;
    int16_t third = -1;
    uint16_t flags = CellFlags::kHidden;
    // Water in fifths: bits 0-4 the sub-levels (bit 0 the lowest), bit 7 a change mark.
    uint8_t water = 0;
    uint8_t extraFlags = 0;
    // The tile pattern row of the cell's solid neighbours, 255 for none (not saved; recomputed by
    // the cell edits and when a world is read).
    uint8_t neighbourMask = 255;
    // Low nibble the back layer's tile variant, high nibble the front layer's.
    uint8_t variants = 0;
    // The player (0-15) whose action last changed the cell.
    uint8_t owner = 0;
    // Game clock when a dwarf last passed; 0 never.
    float visitTime = 0.0f;
    // Values a block instance keeps in its cell so that they survive a save.
    int16_t instanceStateA = 0;
    int16_t instanceStateB = 0;
    // Remaining integrity of a burning block (not saved).
    float burnLeft = 1.0f;
};

// Copies what moves with a cell's contents when the grid is rearranged: the front and back
// blocks, flags, water, extra flags, neighbour shape and tile variants (not the third layer or
// the instance values).
inline void CopyCellContents(const WorldCell& from, WorldCell& to)
{
    to.front = from.front;
    to.back = from.back;
    to.flags = from.flags;
    to.water = from.water;
    to.extraFlags = from.extraFlags;
    to.neighbourMask = from.neighbourMask;
    to.variants = from.variants;
}

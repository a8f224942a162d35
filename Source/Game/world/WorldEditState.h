// What the world keeps for cell edits: the level's block substitutions, the recorded cell times,
// the flag changes queued for the network peers and the outcome of the last build check.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/SaveVersion.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// One queued change of a cell's flags for the network peers.
struct CellFlagsChange
{
    int32_t x = 0;
    int32_t y = 0;
    uint16_t value = 0;
    uint8_t sent = 0;
};

// A change of a placed entity queued for the network peers: the entity's object id and the kind
// of change; a creation also carries the owner's player index, the hashed name of the template the
// peers make, the position of its cell and the block it stands for (-1 none). The sender fills in
// the position, the block and the entity's own state again when the entity still exists.
struct WorldEntityChange
{
    static constexpr int32_t kCreated = 0;
    static constexpr int32_t kRemoved = 1;
    uint64_t id = 0;
    int32_t kind = 0;
    int32_t owner = -1;
    uint32_t templateHash = 0;
    float x = 0.0f;
    float y = 0.0f;
    int32_t value = -1;
};

struct WorldEditState
{
    // Placed block index -> the index the grid receives.
    std::vector<int32_t> blockRemap;
    // Cell index -> game time.
    std::map<int32_t, float> cellTimes;
    std::vector<CellFlagsChange> flagsQueue;
    std::vector<WorldEntityChange> entityChanges;
    // What the last build check decided and the cell that decided it.
    int32_t floorCheckStatus = 0;
    CellPos floorCheckCell;
    // Set by every accepted stock change; the heads-up display clears it once it has redrawn.
    uint8_t stockChanged = 0;
    // Blocks destroyed by the colony since the world object was made.
    int32_t dugBlocks = 0;
    // Cells of dropped and of moving entities for the peers of the older network layer, each
    // pair once.
    std::vector<CellPos> dropCells;
    std::vector<CellPos> dynamicCells;
    // Cells whose job mark crasher mode took: column, row and 0.
    std::vector<std::array<int32_t, 3>> crasherCells;
    // Set by the ready pass.
    uint8_t ready = 0;
    uint8_t creatureTemplates = 1;
    // The version of the stream the grid was read from (the current one for a new grid).
    int32_t streamVersion = SaveVersion::kCurrent;
};

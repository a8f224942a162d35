// What the fire asks of the world and of the colony above it: the level's fire settings and the
// changes a burnt-out cell makes to the grid, its furniture and its dwarves, and the notification
// of a fire in the event log. The running game installs the host before the program's entry runs;
// without one the fire keeps its defaults and a burnt-out cell only loses its fire.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class World;

class IFireHost
{
public:
    // The level's "params/fireSpreadingSpeed" (default 1) and "params/fireTime" (seconds,
    // default 180).
    virtual float GetSpreadingSpeed() const = 0;
    virtual float GetBurnTime() const = 0;
    // The index of the block type of that name; -1 when there is none.
    virtual int32_t FindBlockTypeIndex(World& world, const char* name) const = 0;
    // A burnt table: what lies on it falls and its room loses it. A burnt bed: its room loses it,
    // its dwarves lose their sleeping place and a sleeper there wakes.
    virtual void ReleaseTable(World& world, const CellPos& cell) = 0;
    virtual void ReleaseBed(World& world, const CellPos& cell) = 0;
    // Puts the block type into the cell by its shape (World::PlaceBlock), or empties the cell's
    // front layer.
    virtual void PlaceBlock(World& world, const CellPos& cell, int32_t blockIndex) = 0;
    virtual void ClearFrontBlock(World& world, const CellPos& cell) = 0;
    // The world's follow-ups of a changed cell: the water of its eight neighbours wakes, the
    // neighbour shapes around it are recomputed and a fall check of kind 1 is queued at each of
    // the given grid cells that lie in the grid.
    virtual void WakeWaterAround(World& world, const CellPos& cell) = 0;
    virtual void UpdateNeighbourMasks(World& world, const CellPos& cell) = 0;
    virtual void AddFallCheck(World& world, const CellPos& cell) = 0;
    // Drops the cell's block instance (BlocksManager::OnBlockRemoved).
    virtual void RemoveBlockInstance(World& world, const CellPos& cell) = 0;
    // The identity of the first placed item entity whose box holds the cell; false when none does.
    virtual bool FindItemEntityAt(World& world, const CellPos& cell, uint64_t& identity) const = 0;
    // Breaks the cell's block with its drops (World::CrashBlock), on the breaker's behalf (0: none).
    virtual void CrashBlock(World& world, const CellPos& cell, uint64_t breaker) = 0;
    // The "fire" entry of the event log at the cell.
    virtual void NotifyFire(const CellPos& cell) = 0;

    static void Set(IFireHost* host) { s_host = host; }
    // Null until the running game installs its host.
    static IFireHost* Get() { return s_host; }

protected:
    ~IFireHost() = default;

private:
    static inline IFireHost* s_host = nullptr;
};

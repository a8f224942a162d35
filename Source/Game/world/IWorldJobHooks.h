// What the world tells the dwarves' job system about its cells, and the one thing it asks of it.
// The job system installs itself here; until it does, nobody listens.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class ItemEntity;

class IWorldJobHooks
{
public:
    // Cell flags were cleared at the cell (bits: the flags that were set and are now clear).
    virtual void OnCellFlagsCleared(const CellPos& cell, uint16_t bits) = 0;
    // A hidden cell came in sight as a dwarf's exploring reveals cells (its hidden flag is
    // cleared without the job renewal that a cleared flag starts).
    virtual void OnCellRevealed(const CellPos& cell) { (void)cell; }
    // The cell's block went: the jobs whose path runs through the cell, and those near it, plan
    // again.
    virtual void OnCellChanged(const CellPos& cell) = 0;
    // The jobs at the cell whose kind is in the mask are cancelled.
    virtual void CancelJobsAt(const CellPos& cell, uint32_t mask) = 0;
    // A block of the type left the cell: a workplace's crafting jobs go with it.
    virtual void OnBlockRemoved(const CellPos& cell, int32_t blockType) = 0;
    // The job that works on the placed entity goes (the entity leaves the world).
    virtual void RemoveEntityJob(const ItemEntity* entity) = 0;
    // Whether a creature hostile to the colony stands at the cell.
    virtual bool HasEnemyAtCell(const CellPos& cell) const = 0;

    static void Install(IWorldJobHooks* hooks) { s_installed = hooks; }
    static IWorldJobHooks* Get() { return s_installed; }

protected:
    ~IWorldJobHooks() = default;

private:
    static inline IWorldJobHooks* s_installed = nullptr;
};

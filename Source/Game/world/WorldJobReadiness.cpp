// Whether a dwarf's job at a cell can be worked now: the readiness code the job system holds jobs by.
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

// Both methods run ordered tests on one cell and return at the first that decides. The early
// kJobReady answers skip the lock, no-break and obstruction tests, so the order matters.
// GetJobReadiness expects a given block on a given layer; CheckPlacement takes whichever block it
// finds.
int32_t World::GetJobReadiness(const CellPos& cell, int32_t layer, int32_t removeBlock, bool hasTarget) const
{
    const WorldCell* at = GetCell(cell.x, cell.y);
    if (!at)
        return kJobInvalid;
    if (hasTarget || IsCellHidden(cell))
        return kJobReady;
    // Taking water out of a cell needs water in it, whatever block the cell holds.
    if (removeBlock >= 0 && removeBlock == m_level.waterBlockId)
        return (at->water & 0x1F) != 0 ? kJobReady : kJobInvalid;
    const bool front = layer != 0;
    const int32_t present = front ? at->front : at->back;
    // The job lapses once the block changes: removeBlock 5 with 7 now present is invalid, and so
    // is -1 with -1.
    if (present != removeBlock || present < 0)
        return kJobInvalid;
    if (at->flags & (front ? CellFlags::kFrontLocked : CellFlags::kBackLocked))
        return kJobInvalid;
    const BlockType* block = GetBlockType(present);
    if (!block || block->HasPropertyOrBase(Prop_no_break))
        return kJobInvalid;
    if (IsWorkObstructed(cell, *block, front))
        return kJobBlocked;
    // Both bounds count: 32 and 95 wait, 31 and 96 are ready. An obstructed plant has already
    // returned kJobBlocked.
    if (block->HasPropertyOrBase(Prop_plant) && at->extraFlags >= 32 && at->extraFlags <= 95)
        return kJobNotReadyToCollect;
    return kJobReady;
}

int32_t World::CheckPlacement(const CellPos& cell, bool hiddenTest, bool waterTest) const
{
    const WorldCell* at = GetCell(cell.x, cell.y);
    if (!at)
        return kJobInvalid;
    if ((hiddenTest && IsCellHidden(cell)) || (waterTest && (at->water & 0x1F) != 0))
        return kJobReady;
    // The back layer counts only when the front is empty: front -1, back 7 tests block 7 against
    // kBackLocked.
    const bool front = at->front >= 0;
    const int32_t present = front ? at->front : at->back;
    if (present < 0 || (at->flags & (front ? CellFlags::kFrontLocked : CellFlags::kBackLocked)))
        return kJobInvalid;
    const BlockType* block = GetBlockType(present);
    if (!block || block->HasPropertyOrBase(Prop_no_break))
        return kJobInvalid;
    if (IsWorkObstructed(cell, *block, front))
        return kJobBlocked;
    return kJobReady;
}

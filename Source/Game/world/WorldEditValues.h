// The edit state of a world (WorldEditState.h) with its plain accessors: the changes queued for
// the peers, the cells queued for drops, the crasher cells, the last build check and the world's
// ready, stock and creature-template flags. World derives from it; the edits themselves stay
// World's own.
#pragma once

#include "Source/Game/world/WorldEditState.h"

#include <array>
#include <cstdint>
#include <vector>

class WorldEditValues
{
public:
    std::vector<CellFlagsChange>& GetCellFlagsQueue() { return m_edits.flagsQueue; }
    // The placed-entity changes queued for the peers (the frame update queues removals).
    std::vector<WorldEntityChange>& GetEntityChangeQueue() { return m_edits.entityChanges; }
    std::vector<CellPos>& GetDropCellQueue() { return m_edits.dropCells; }
    std::vector<CellPos>& GetDynamicCellQueue() { return m_edits.dynamicCells; }
    // The cells that crasher mode took a job mark from: column, row and 0.
    std::vector<std::array<int32_t, 3>>& GetCrasherCells() { return m_edits.crasherCells; }
    // Blocks destroyed by the colony since the world object was made (not saved).
    int32_t GetDugBlockCount() const { return m_edits.dugBlocks; }
    // What the last build check decided and the cell that decided it.
    int32_t GetFloorCheckStatus() const { return m_edits.floorCheckStatus; }
    const CellPos& GetFloorCheckCell() const { return m_edits.floorCheckCell; }
    // Set by the ready pass once the world has started.
    bool IsReady() const { return m_edits.ready != 0; }
    bool IsStockChanged() const { return m_edits.stockChanged != 0; }
    void ClearStockChanged() { m_edits.stockChanged = 0; }
    // Placed entities whose template names a creature become creatures (on by default).
    void SetCreatureTemplatesEnabled(bool on) { m_edits.creatureTemplates = on ? 1 : 0; }

protected:
    WorldEditValues() = default;
    ~WorldEditValues() = default;

    WorldEditState m_edits;
};

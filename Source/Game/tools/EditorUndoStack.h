// The world editor's undo store of painted cells: before the editor changes a cell it records the
// cell's blocks, whether it holds water and the placed entities standing on it; the cells recorded
// during one stroke form one step; undoing takes the newest step and hands its cells back, the
// last recorded first. The store has no limit: steps stay until the editor goes.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class IGameWorld;

class EditorUndoStack
{
public:
    // One recorded cell. It holds a reference to each entity, so that an entity the stroke erases
    // stays alive to be put back as the same object.
    struct SavedCell
    {
        CellPos cell;
        int32_t front = -1;
        int32_t back = -1;
        std::vector<Ref<ItemEntity>> entities;
        // The cell held water (any level).
        bool water = false;
    };
    using Step = std::vector<SavedCell>;

    // Appends the cell's present state to the pending step: its front and back block, whether it
    // holds water, and the world's placed entities whose cell it is, in list order. A cell may be
    // recorded any number of times; every record stays. Nothing for a cell outside the grid.
    void RecordCell(const IGameWorld& world, const CellPos& cell);
    // Empties the pending step.
    void ClearPending();
    // Appends the pending step (also an empty one) as the newest step, and empties it.
    void Commit();
    // The newest step, taken off the store; false when there is none.
    bool Pop(Step& out);
    // Hands the step's cells to the writer in reverse record order, so that a cell recorded
    // twice ends with its first record: its state from before the stroke.
    static void Restore(const Step& step, const std::function<void(const SavedCell&)>& write);
    void Clear();

    size_t GetStepCount() const { return m_steps.size(); }
    const Step& GetPending() const { return m_pending; }

private:
    std::vector<Step> m_steps;
    Step m_pending;
};

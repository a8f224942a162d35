// The world editor's undo store of painted cells.
#include "Source/Game/tools/EditorUndoStack.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldCell.h"

#include <utility>

// Gathers cell snapshots in a pending list that Commit pushes as one undo step; Pop hands out the
// newest step and Restore passes its cells to the caller's writer. A cell must be recorded before
// it is painted, as the snapshot is what gets written back. Cells the world does not have are
// skipped, and water is kept only as present or not.
void EditorUndoStack::RecordCell(const IGameWorld& world, const CellPos& cell)
{
    const WorldCell* saved = world.GetCell(cell.x, cell.y);
    if (!saved)
        return;
    SavedCell record;
    record.cell = cell;
    record.front = saved->front;
    record.back = saved->back;
    record.water = (saved->water & 0x1F) != 0;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && entity->GetCellPos() == vec2i(cell.x, cell.y))
            record.entities.push_back(entity);
    m_pending.push_back(std::move(record));
}

void EditorUndoStack::ClearPending() { m_pending.clear(); }

void EditorUndoStack::Commit()
{
    m_steps.push_back(std::move(m_pending));
    // A moved-from vector has no specified content, so it is emptied explicitly for the next step.
    m_pending.clear();
}

bool EditorUndoStack::Pop(Step& out)
{
    if (m_steps.empty())
        return false;
    out = std::move(m_steps.back());
    m_steps.pop_back();
    return true;
}

void EditorUndoStack::Restore(const Step& step, const std::function<void(const SavedCell&)>& write)
{
    // Runs backwards so that, for a cell recorded twice in one step, its earliest state is written
    // last and wins.
    for (auto it = step.rbegin(); it != step.rend(); ++it)
        write(*it);
}

void EditorUndoStack::Clear()
{
    m_steps.clear();
    m_pending.clear();
}

// The editors' undo stack of painted cells.
#include "Source/Game/tools/EditorUndoStack.h"

#include "Source/Game/objects/IGameWorld.h"

#include <algorithm>
#include <utility>

void EditorUndoStack::RecordCell(const IGameWorld& world, const CellPos& cell)
{
    const WorldCell* saved = world.GetCell(cell.x, cell.y);
    if (!saved)
        return;
    if (std::any_of(m_open.begin(), m_open.end(), [&](const CellRecord& r) { return r.cell == cell; }))
        return;
    m_open.push_back(CellRecord{cell, *saved});
}

void EditorUndoStack::CommitStep()
{
    if (m_open.empty())
        return;
    m_steps.push_back(std::move(m_open));
    m_open.clear();
}

bool EditorUndoStack::Pop(Step& out)
{
    if (m_steps.empty())
        return false;
    out = std::move(m_steps.back());
    m_steps.pop_back();
    return true;
}

void EditorUndoStack::Restore(const Step& step, const std::function<void(const CellRecord&)>& write)
{
    for (auto it = step.rbegin(); it != step.rend(); ++it)
        write(*it);
}

void EditorUndoStack::Clear()
{
    m_steps.clear();
    m_open.clear();
}

// The editors' undo stack of painted cells: while a stroke paints, each cell is recorded once with
// what it held before; committing closes the stroke as one step; undoing pops the last step and
// writes its cells back.
#pragma once

#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstddef>
#include <functional>
#include <vector>

class IGameWorld;

class EditorUndoStack
{
public:
    struct CellRecord
    {
        CellPos cell;
        WorldCell saved;
    };
    using Step = std::vector<CellRecord>;

    // Keeps the cell's present state in the open step, unless the step holds the cell already (the
    // first state of a stroke is the one to restore). Nothing for a cell outside the grid.
    void RecordCell(const IGameWorld& world, const CellPos& cell);
    // Closes the open step; an empty step is dropped.
    void CommitStep();
    // The last committed step, taken off the stack; false when there is none.
    bool Pop(Step& out);
    // Hands the step's cells to the writer, the last recorded first, so that a cell recorded
    // twice in a step ends with its first state.
    static void Restore(const Step& step, const std::function<void(const CellRecord&)>& write);
    void Clear();

    size_t GetStepCount() const { return m_steps.size(); }
    const Step& GetOpenStep() const { return m_open; }

private:
    std::vector<Step> m_steps;
    Step m_open;
};

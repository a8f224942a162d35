// The editors' undo stack of painted cells: while a stroke paints, each cell is recorded once with
// what it held before; committing closes the stroke as one step; undoing pops the last step and
// writes its cells back.
#pragma once

#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstddef>
#include <vector>

class World;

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
    void RecordCell(const World& world, const CellPos& cell);
    // Closes the open step; an empty step is dropped.
    void CommitStep();
    // The last committed step, taken off the stack; false when there is none.
    bool Pop(Step& out);
    // Writes the step's cells back, the last recorded first, and recomputes the neighbour shapes
    // around them. Cells that no longer lie inside the grid are skipped.
    static void Restore(World& world, const Step& step);
    void Clear();

    size_t GetStepCount() const { return m_steps.size(); }
    const Step& GetOpenStep() const { return m_open; }

private:
    std::vector<Step> m_steps;
    Step m_open;
};

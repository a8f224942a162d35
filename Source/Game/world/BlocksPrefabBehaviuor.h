// The behaviour of an object that stamped a block structure into the world: the cells it wrote
// are cleared when the object is destroyed, and the list is kept in its save record.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/world/WorldTypes.h"

#include <vector>

class BlocksPrefabBehaviuor : public GameBehaviour
{
public:
    // Clears the back and the front block of every listed cell.
    void OnDestroy() override;
    // After the base record: the cell count, then each cell as x and y.
    void SaveState(IByteStream& stream) override;
    // Replaces the list; false on the first failed read, on a count that cannot fit in what
    // remains of the stream, or on a stream that is not open.
    bool LoadState(IByteStream& stream) override;

    std::vector<CellPos>& GetCells() { return m_cells; }
    const std::vector<CellPos>& GetCells() const { return m_cells; }

private:
    std::vector<CellPos> m_cells;
};

// The per-cell object of a rail block: it joins the rail manager's segments while it lives and
// draws the end stops of its segment.
#pragma once

#include "Source/Game/world/BlockInstance.h"

#include <cstdint>

class World;

class Rail : public BlockInstance
{
public:
    // Adds the rail to the rail manager.
    Rail(const CellPos& cell, int32_t blockType);
    // Removes the rail from the rail manager.
    ~Rail() override;

    // Pass 1 only: the end stop (the block type's second picture) on the two end cells of a
    // segment of two cells or more, mirrored on the last cell.
    void Draw(float x, float y, int32_t pass) override;
    // Leaves the manager at the old cell and joins it again at the new one.
    void SetCell(const CellPos& oldCell, const CellPos& newCell) override;
    // The world that was current when the rail was made.
    const World* GetWorld() const { return m_world; }

private:
    const World* m_world = nullptr;
};

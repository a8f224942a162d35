// Making and resizing the grid, keeping the cells that still fit (the stamping, stretching and
// pasting of level generation are WorldAreaPaste's).
#include "Source/Game/world/World.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/Random.h"

#include <algorithm>

// Resize starts the world over with hidden cells, while ResizeKeep fills a second cell array from
// the overlap at the top-left corner and swaps it in. ClearBlocksUnderEntities works on the
// finished grid.
void World::Resize(int32_t width, int32_t height)
{
    ClearContents();
    m_level.resetFlag = 0;
    SetGridSize(width, height);
    // Sized from the stored width and height, so the array matches what SetGridSize kept.
    m_grid.cells.assign(static_cast<size_t>(m_grid.width) * static_cast<size_t>(m_grid.height), WorldCell{});
    for (WorldCell& cell : m_grid.cells)
    {
        cell.flags = CellFlags::kHidden;
        const int front = Random::Int(16);
        const int back = Random::Int(16);
        // Front variant in the high four bits, back in the low: 5 and 12 give 0x5C.
        cell.variants = static_cast<uint8_t>((front << 4) | back);
    }
    m_level.horizonRow = m_grid.height / 2;
    m_level.startCell = CellPos{m_grid.width / 2, m_grid.height / 2};
    m_view.previousCameraOffset = vec2f(kUnsetOffset, kUnsetOffset);
}

void World::ResizeKeep(int32_t width, int32_t height)
{
    width = std::clamp(width, 0, kMaxSize);
    height = std::clamp(height, 0, kMaxSize);
    // Compared after clamping; an unchanged size leaves even the horizon alone.
    if (width == m_grid.width && height == m_grid.height)
        return;
    std::vector<WorldCell> cells(static_cast<size_t>(width) * static_cast<size_t>(height), WorldCell{});
    for (WorldCell& cell : cells)
        cell.variants = 0;
    // Each array is indexed by its own width: going from 10 to 20 columns, cell (3, 2) moves from
    // index 23 to 43.
    for (int32_t y = 0; y < std::min(height, m_grid.height); ++y)
        for (int32_t x = 0; x < std::min(width, m_grid.width); ++x)
            CopyCellContents(m_grid.cells[static_cast<size_t>(x + y * m_grid.width)],
                             cells[static_cast<size_t>(x + y * width)]);
    // Only now may the stored size change, since the copy above reads the old width.
    m_grid.cells.swap(cells);
    SetGridSize(width, height);
    m_level.horizonRow = m_grid.height / 2;
}

void World::ClearBlocksUnderEntities()
{
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
    {
        const vec2i cell = entity->GetCellPos();
        // Index -1 leaves the cell without a front block.
        SetFrontBlock(cell.x, cell.y, -1, true);
    }
}

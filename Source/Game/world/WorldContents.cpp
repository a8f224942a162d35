// The world's used bounds, the editor's crop to them, and the level's block substitutions.
#include "Source/Game/world/World.h"

#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"

#include <algorithm>

// Keeps a box around the used cells, cuts the grid down to it, and maps block indices to the
// level's substitutes. ExtendUsedBounds only widens the box; CropToUsedBounds reads it, rebuilds
// the cells with a margin and shifts item entities and region marks by the same amount.
// RebuildBlockRemap fills a table from the level's replacements and RemapBlock reads it, so a
// changed replacement takes effect only after a rebuild.
void World::ExtendUsedBounds(int32_t x, int32_t y)
{
    m_grid.usedBounds[0] = std::min(m_grid.usedBounds[0], x);
    m_grid.usedBounds[1] = std::min(m_grid.usedBounds[1], y);
    m_grid.usedBounds[2] = std::max(m_grid.usedBounds[2], x);
    m_grid.usedBounds[3] = std::max(m_grid.usedBounds[3], y);
}

void World::CropToUsedBounds()
{
    const auto [left, top, right, bottom] = m_grid.usedBounds;
    const int32_t w = right - left;
    const int32_t h = bottom - top;
    if (w == m_grid.width && h == m_grid.height)
        return;
    constexpr int32_t kMargin = 3;
    // With left 10 and right 19, w is 9 and the new width 15; old columns 10 to 19 land in 3 to
    // 12.
    const int32_t newWidth = w + 2 * kMargin;
    const int32_t newHeight = h + 2 * kMargin;
    // Bounds outside the grid, or a grid that would grow past what area files hold, are left alone.
    if (w < 0 || h < 0 || left < 0 || top < 0 || right >= m_grid.width || bottom >= m_grid.height ||
        newWidth > kMaxSize || newHeight > kMaxSize)
        return;
    WorldCell blank;
    blank.flags = 0;
    std::vector<WorldCell> cells(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight), blank);
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
        {
            const WorldCell& from = m_grid.cells[static_cast<size_t>(CellToIndex(x, y))];
            WorldCell& to = cells[static_cast<size_t>((x - left + kMargin) + (y - top + kMargin) * newWidth)];
            CopyCellContents(from, to);
        }
    m_grid.cells.swap(cells);
    m_grid.width = newWidth;
    m_grid.height = newHeight;
    MakeBackground();
    // The stop rows hold one entry per column, so the old ones no longer fit the new width.
    m_grid.columnStopRows.clear();
    m_level.horizonRow = newHeight / 2;
    // The shift is what each old coordinate loses: with left 10, dx is 7 and column 10 becomes 3.
    const int32_t dx = left - kMargin, dy = top - kMargin;
    m_entities->MoveItemEntities([&](const vec2i& cell) { return vec2i(cell.x - dx, cell.y - dy); });
    for (RegionMark& mark : m_level.regionMarks)
    {
        mark.x -= dx;
        mark.y -= dy;
    }
    m_grid.usedBounds = {kMargin, kMargin, kMargin + w, kMargin + h};
}

void World::RebuildBlockRemap()
{
    if (m_edits.blockRemap.size() < m_data->blockTypes.size())
        m_edits.blockRemap.resize(m_data->blockTypes.size());
    LevelConfig* level = LevelConfig::InstanceIfExists();
    for (size_t i = 0; i < m_data->blockTypes.size(); ++i)
    {
        m_edits.blockRemap[i] = static_cast<int32_t>(i);
        const BlockType* type = m_data->blockTypes[i].get();
        if (!type || !level)
            continue;
        auto& replacements = level->BlockReplacements();
        auto it = replacements.find(type->name.Hash());
        if (it == replacements.end())
            it = replacements.emplace(type->name.Hash(), LevelConfig::BlockReplacement{type->name, HashString()}).first;
        if (it->second.target.Text().empty())
            continue;
        // Replacements are not chained: with A to B and B to C, A still becomes B.
        if (const BlockType* target = FindBlockTypeByName(it->second.target))
            m_edits.blockRemap[i] = target->id;
    }
}

int32_t World::RemapBlock(int32_t blockIndex) const
{
    // An index outside the table, -1 included, comes back unchanged, as does every index while the
    // table is empty.
    if (blockIndex < 0 || static_cast<size_t>(blockIndex) >= m_edits.blockRemap.size())
        return blockIndex;
    return m_edits.blockRemap[static_cast<size_t>(blockIndex)];
}

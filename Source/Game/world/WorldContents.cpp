// The world's used bounds, the editor's crop to them, and the level's block substitutions.
#include "Source/Game/world/World.h"

#include "Source/Game/world/LevelConfig.h"

#include <algorithm>

void World::ExtendUsedBounds(int32_t x, int32_t y)
{
    m_usedBounds[0] = std::min(m_usedBounds[0], x);
    m_usedBounds[1] = std::min(m_usedBounds[1], y);
    m_usedBounds[2] = std::max(m_usedBounds[2], x);
    m_usedBounds[3] = std::max(m_usedBounds[3], y);
}

void World::CropToUsedBounds()
{
    const auto [left, top, right, bottom] = m_usedBounds;
    const int32_t w = right - left;
    const int32_t h = bottom - top;
    if (w == m_width && h == m_height)
        return;
    constexpr int32_t kMargin = 3;
    const int32_t newWidth = w + 2 * kMargin;
    const int32_t newHeight = h + 2 * kMargin;
    // Bounds outside the grid, or a grid that would grow past what area files hold, are left alone.
    if (w < 0 || h < 0 || left < 0 || top < 0 || right >= m_width || bottom >= m_height || newWidth > kMaxSize ||
        newHeight > kMaxSize)
        return;
    WorldCell blank;
    blank.flags = 0;
    std::vector<WorldCell> cells(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight), blank);
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
        {
            const WorldCell& from = m_cells[static_cast<size_t>(CellToIndex(x, y))];
            WorldCell& to = cells[static_cast<size_t>((x - left + kMargin) + (y - top + kMargin) * newWidth)];
            CopyCellContents(from, to);
        }
    m_cells.swap(cells);
    m_width = newWidth;
    m_height = newHeight;
    MakeBackground();
    m_columnStopRows.clear();
    m_horizonRow = newHeight / 2;
    const int32_t dx = left - kMargin, dy = top - kMargin;
    MoveItemEntities([&](const vec2i& cell) { return vec2i(cell.x - dx, cell.y - dy); });
    for (RegionMark& mark : m_regionMarks)
    {
        mark.x -= dx;
        mark.y -= dy;
    }
    m_usedBounds = {kMargin, kMargin, kMargin + w, kMargin + h};
}

void World::RebuildBlockRemap()
{
    if (m_blockRemap.size() < m_blockTypes.size())
        m_blockRemap.resize(m_blockTypes.size());
    LevelConfig* level = LevelConfig::InstanceIfExists();
    for (size_t i = 0; i < m_blockTypes.size(); ++i)
    {
        m_blockRemap[i] = static_cast<int32_t>(i);
        const BlockType* type = m_blockTypes[i].get();
        if (!type || !level)
            continue;
        auto& replacements = level->BlockReplacements();
        auto it = replacements.find(type->name.Hash());
        if (it == replacements.end())
            it = replacements.emplace(type->name.Hash(), LevelConfig::BlockReplacement{type->name, HashString()}).first;
        if (it->second.target.Text().empty())
            continue;
        if (const BlockType* target = FindBlockTypeByName(it->second.target))
            m_blockRemap[i] = target->id;
    }
}

int32_t World::RemapBlock(int32_t blockIndex) const
{
    if (blockIndex < 0 || static_cast<size_t>(blockIndex) >= m_blockRemap.size())
        return blockIndex;
    return m_blockRemap[static_cast<size_t>(blockIndex)];
}

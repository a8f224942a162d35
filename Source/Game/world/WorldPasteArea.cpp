// Pasting an area world (a hand-made area, a temple map, the portal level) into a world.
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"

#include <algorithm>

// Gives left, top, width and height, the sizes being 0 for empty or inverted bounds. Columns 3 to
// 12 give a width of 10.
std::array<int32_t, 4> World::AreaRect(const World& area)
{
    const std::array<int32_t, 4>& b = area.GetUsedBounds();
    // The start may equal the grid's width while the end stops one short of it, so bounds starting
    // past the grid come out with size 0.
    const int32_t left = std::clamp(b[0], 0, area.GetWidth());
    const int32_t top = std::clamp(b[1], 0, area.GetHeight());
    // The bounds' corners are inclusive; a whole-grid sentinel (width, height) is cut to the grid.
    const int32_t right = std::clamp(b[2], -1, area.GetWidth() - 1);
    const int32_t bottom = std::clamp(b[3], -1, area.GetHeight() - 1);
    return {left, top, std::max(right - left + 1, 0), std::max(bottom - top + 1, 0)};
}

std::vector<ItemEntity*> World::PasteArea(int32_t x, int32_t y, const World& area, bool anchorAtStart,
                                          int32_t thirdIndex)
{
    std::vector<ItemEntity*> made;
    const auto [left, top, width, height] = AreaRect(area);
    if (width <= 0 || height <= 0)
        return made;
    // The anchor is the area cell that lands on (x, y). The middle rounds towards the top left:
    // left 2 and width 10 give column 6.
    const CellPos anchor = anchorAtStart ? area.GetStartCell() : CellPos{left + (width - 1) / 2, top + (height - 1) / 2};
    const int32_t blockCount = static_cast<int32_t>(GetBlockTypes().size());
    // Block indices are carried over unchanged, so both worlds must number their types alike; one
    // outside this world's list becomes -1, no block.
    const auto known = [blockCount](int32_t index) { return index >= 0 && index < blockCount ? index : -1; };
    for (int32_t row = top; row < top + height; ++row)
        for (int32_t column = left; column < left + width; ++column)
        {
            const WorldCell* from = area.GetCell(column, row);
            const int32_t tx = x + column - anchor.x, ty = y + row - anchor.y;
            if (!from || !GetCell(tx, ty))
                continue;
            SetBackBlock(tx, ty, known(from->back));
            SetFrontBlock(tx, ty, known(from->front), false);
            WorldCell* to = GetCell(tx, ty);
            to->water = from->water;
            // The third layer comes from the caller's index for every pasted cell, not from the
            // area.
            to->third = static_cast<int16_t>(known(thirdIndex));
            AssignCellFlags(tx, ty, from->flags);
            ExtendUsedBounds(tx, ty);
        }
    // Entities are not limited to the pasted rectangle; what counts is that their place in this
    // world lies inside its grid.
    for (const Ref<ItemEntity>& entity : area.GetItemEntities())
    {
        const Item* item = entity ? entity->GetItem() : nullptr;
        if (!item)
            continue;
        const vec2i cell = entity->GetCellPos();
        const CellPos at{x + cell.x - anchor.x, y + cell.y - anchor.y};
        if (!IsInside(at))
            continue;
        // The item is looked up by name in this world and a new entity made from it, so the area
        // keeps its own; failed creations are left out of the result.
        if (ItemEntity* placed = CreateItemEntity(FindItem(item->name), at, nullptr, -1))
            made.push_back(placed);
    }
    return made;
}

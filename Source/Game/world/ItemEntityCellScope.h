// A stretch of work during which no placed item entity is made, removed or moved (a slice of a
// path search): the entities of each cell are gathered once, at the first entity query of the
// world, so that a cell's query reads the entities of that cell instead of the whole list.
#pragma once

#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class ItemEntity;
class World;

class ItemEntityCellScope
{
public:
    // Opens the scope over the world (null: none). A scope opened inside another one of the same
    // thread leaves the outer one in charge.
    explicit ItemEntityCellScope(const World* world);
    ~ItemEntityCellScope();
    ItemEntityCellScope(const ItemEntityCellScope&) = delete;
    ItemEntityCellScope& operator=(const ItemEntityCellScope&) = delete;

    // Inside a scope over this world and for a cell of its grid: true, with first the list index
    // of the first entity standing in the cell (destroyed ones included), -1 for none. False
    // otherwise: the caller walks the whole list as it would without a scope. The world hands in
    // its entity list and its size, gathered at the first question.
    static bool FirstInCell(const World& world, const std::vector<Ref<ItemEntity>>& entities, int32_t width,
                            int32_t height, int32_t x, int32_t y, int32_t& first);
    // The list index of the next entity of the same cell in list order after the one at index;
    // -1 after the last.
    static int32_t NextInCell(int32_t index);

private:
    bool m_opened = false;
};

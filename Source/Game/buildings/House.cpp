// One room: its lists and its bounds.
#include "Source/Game/buildings/House.h"

#include <algorithm>

// Other references can keep an item alive after its room is gone, and the item's room pointer does
// not own, so it is nulled here rather than left dangling.
House::~House()
{
    for (const Ref<HouseItem>& item : beds)
        item->room = nullptr;
    for (const Ref<HouseItem>& item : tables)
        item->room = nullptr;
}

bool House::Holds(const std::vector<CellPos>& list, const CellPos& cell)
{
    return std::find(list.begin(), list.end(), cell) != list.end();
}

int32_t House::InteriorIndexOf(const CellPos& cell) const
{
    const auto at = std::find(interior.begin(), interior.end(), cell);
    return at == interior.end() ? -1 : static_cast<int32_t>(at - interior.begin());
}

bool House::IsInState(int32_t kind) const
{
    if (kind == kStateBuilt)
        return built;
    if (kind == kStateNotBuilt)
        return !built;
    return false;
}

bool House::ContainsCell(const CellPos& cell) const
{
    // The inclusive bounds reject far cells before the linear scan of the list, so the bounds must
    // be current whenever cells changes.
    if (cell.x < boundsMin.x || cell.y < boundsMin.y || cell.x > boundsMax.x || cell.y > boundsMax.y)
        return false;
    return Holds(cells, cell);
}

BBox House::GetBox() const
{
    BBox box;
    box.SetMinMax(vec2f(static_cast<float>(boundsMin.x), static_cast<float>(boundsMin.y)),
                  vec2f(static_cast<float>(boundsMax.x), static_cast<float>(boundsMax.y)));
    return box;
}

void House::ComputeBounds()
{
    // Seeding from a real cell keeps the default coordinates out of the result: cells (4, 7) and
    // (6, 5) give minimum (4, 5) and maximum (6, 7).
    boundsMin = boundsMax = cells.empty() ? start : cells.front();
    for (const CellPos& c : cells)
    {
        boundsMin.x = std::min(boundsMin.x, c.x);
        boundsMin.y = std::min(boundsMin.y, c.y);
        boundsMax.x = std::max(boundsMax.x, c.x);
        boundsMax.y = std::max(boundsMax.y, c.y);
    }
}

void House::SetItems(std::vector<Ref<HouseItem>> newBeds, std::vector<Ref<HouseItem>> newTables)
{
    // Old links are cleared before new ones are set, so an item present in both the old and new
    // lists ends up bound to this room.
    for (const Ref<HouseItem>& item : beds)
        item->room = nullptr;
    for (const Ref<HouseItem>& item : tables)
        item->room = nullptr;
    beds = std::move(newBeds);
    tables = std::move(newTables);
    for (const Ref<HouseItem>& item : beds)
        item->room = this;
    for (const Ref<HouseItem>& item : tables)
        item->room = this;
}

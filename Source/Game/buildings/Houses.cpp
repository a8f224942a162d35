// The registry of rooms.
#include "Source/Game/buildings/Houses.h"

#include <algorithm>

bool House::Holds(const std::vector<CellPos>& list, const CellPos& cell)
{
    return std::find(list.begin(), list.end(), cell) != list.end();
}

int32_t House::InteriorIndexOf(const CellPos& cell) const
{
    const auto at = std::find(interior.begin(), interior.end(), cell);
    return at == interior.end() ? -1 : static_cast<int32_t>(at - interior.begin());
}

void Houses::AddRoom(House* room)
{
    if (room)
        m_rooms.emplace_back(room);
}

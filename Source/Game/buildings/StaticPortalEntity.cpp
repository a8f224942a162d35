// The static portals' list and areas.
#include "Source/Game/buildings/StaticPortalEntity.h"

#include "Source/Game/world/WorldTypes.h"

#include <algorithm>

StaticPortalEntity::StaticPortalEntity(int32_t x, int32_t y, int32_t width, int32_t height)
    : m_x(x), m_y(y), m_width(width), m_height(height)
{
    s_all.push_back(this);
}

StaticPortalEntity::~StaticPortalEntity() { std::erase(s_all, this); }

void StaticPortalEntity::OnUse(int32_t player)
{
    m_usingPlayer = player;
    m_state = m_state == 0 ? 1 : 0;
}

bool StaticPortalEntity::IsCellInside(const CellPos& cell) const
{
    ++s_areaTests;
    return cell.x >= m_x && cell.y >= m_y && cell.x < m_x + m_width && cell.y < m_y + m_height;
}

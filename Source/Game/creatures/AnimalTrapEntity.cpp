// The animal traps' list and areas.
#include "Source/Game/creatures/AnimalTrapEntity.h"

#include "Source/Game/world/WorldTypes.h"

#include <algorithm>

AnimalTrapEntity::AnimalTrapEntity(int32_t x, int32_t y, int32_t width, int32_t height)
    : m_x(x), m_y(y), m_width(width), m_height(height)
{
    s_all.push_back(this);
}

AnimalTrapEntity::~AnimalTrapEntity() { std::erase(s_all, this); }

bool AnimalTrapEntity::IsCellInside(const CellPos& cell) const
{
    return cell.x >= m_x && cell.y >= m_y && cell.x < m_x + m_width && cell.y < m_y + m_height;
}

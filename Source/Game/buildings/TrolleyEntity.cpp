// The trolleys.
#include "Source/Game/buildings/TrolleyEntity.h"

#include "Source/Game/objects/Transform.h"

#include <algorithm>

namespace
{
std::vector<TrolleyEntity*>& Trolleys()
{
    static std::vector<TrolleyEntity*> s_trolleys;
    return s_trolleys;
}
} // namespace

TrolleyEntity::TrolleyEntity(const vec2i& cell) : GameObject(false, false), m_cell(cell), m_destination(cell)
{
    Trolleys().push_back(this);
}

TrolleyEntity::~TrolleyEntity() { std::erase(Trolleys(), this); }

const std::vector<TrolleyEntity*>& TrolleyEntity::GetAll() { return Trolleys(); }

float TrolleyEntity::GetX() const
{
    const float size = static_cast<float>(GetTransform()->GetCellSize());
    return (static_cast<float>(m_cell.x) + 0.5f) * size;
}

void TrolleyEntity::GoTo(const vec2i& cell)
{
    m_destination = cell;
    m_moving = !(cell == m_cell);
}

void TrolleyEntity::Arrive()
{
    m_cell = m_destination;
    m_moving = false;
}

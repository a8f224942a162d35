// The funicular elevators.
#include "Source/Game/buildings/ElevatorFunicularEntity.h"

#include "Source/Game/objects/Transform.h"

#include <algorithm>

namespace
{
std::vector<ElevatorFunicularEntity*>& Elevators()
{
    static std::vector<ElevatorFunicularEntity*> s_elevators;
    return s_elevators;
}
} // namespace

ElevatorFunicularEntity::ElevatorFunicularEntity(int32_t column, int32_t topRow, int32_t bottomRow)
    : GameObject(false, false),
      m_column(column),
      m_topRow(std::min(topRow, bottomRow)),
      m_bottomRow(std::max(topRow, bottomRow))
{
    Elevators().push_back(this);
}

ElevatorFunicularEntity::~ElevatorFunicularEntity() { std::erase(Elevators(), this); }

ElevatorFunicularEntity* ElevatorFunicularEntity::FindAt(const vec2i& cell)
{
    for (ElevatorFunicularEntity* elevator : Elevators())
        if (elevator->IsInShaft(cell))
            return elevator;
    return nullptr;
}

const std::vector<ElevatorFunicularEntity*>& ElevatorFunicularEntity::GetAll() { return Elevators(); }

float ElevatorFunicularEntity::GetFloorY(float x, int32_t direction) const
{
    (void)direction;
    const float size = static_cast<float>(GetTransform()->GetCellSize());
    const float left = static_cast<float>(m_column) * size;
    if (x < left || x > left + size)
        return 0.0f;
    return m_floorY;
}

// Where an attackable object stands: through the game object that is it or carries it.
#include "Source/Game/combat/IEnemyBase.h"

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"

#include <limits>

const GameObject* IEnemyBase::GetGameObject() const
{
    if (const auto* object = dynamic_cast<const GameObject*>(this))
        return object;
    if (const auto* behaviour = dynamic_cast<const GameBehaviour*>(this))
        return behaviour->GetOwner();
    return nullptr;
}

int64_t IEnemyBase::CellDistanceSqTo(const vec2i& cell) const
{
    const GameObject* object = GetGameObject();
    if (!object)
        return std::numeric_limits<int64_t>::max();
    const vec2i& own = object->GetTransform()->GetCell();
    const int64_t dx = static_cast<int64_t>(own.x) - cell.x;
    const int64_t dy = static_cast<int64_t>(own.y) - cell.y;
    return dx * dx + dy * dy;
}

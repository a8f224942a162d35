// The contact search of the enemy sensor.
#include "Source/Game/combat/EnemySensorBehaviour.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"

REGISTER_GAME_BEHAVIOUR(EnemySensorBehaviour)

namespace
{
IEnemyBase* AttackableOf(GameObject& object) { return IEnemyBase::Of(&object); }
} // namespace

void EnemySensorBehaviour::FindEnemiesNear(std::vector<IEnemyBase*>& out, int32_t layerMask) const
{
    out.clear();
    const GameObject* owner = GetOwner();
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    if (!owner || !manager)
        return;
    const BBox& own = owner->GetSizeRect();
    for (GameObject* object : manager->FindByLayerMask(layerMask))
    {
        if (object == owner || object->IsDestroyed() || !object->GetSizeRect().Intersects(own))
            continue;
        IEnemyBase* attackable = AttackableOf(*object);
        if (attackable && attackable->IsAlive())
            out.push_back(attackable);
    }
}

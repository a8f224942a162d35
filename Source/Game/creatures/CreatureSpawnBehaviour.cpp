// The spawn point's single step.
#include "Source/Game/creatures/CreatureSpawnBehaviour.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"

// Registers the behaviour, whose start trades the placed object for a creature.
REGISTER_GAME_BEHAVIOUR(CreatureSpawnBehaviour)

void CreatureSpawnBehaviour::Start()
{
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    // An empty "mob" value creates nothing, but the owner is still destroyed.
    const String& kind = GetParam(HashString("mob"));
    if (!kind.empty())
        MonstersManager::Instance()->CreateCreature(kind, owner->GetTransform()->GetCell(), true, nullptr);
    // Comes last because the owner's transform supplies the cell above.
    GameObject::Destroy(owner);
}

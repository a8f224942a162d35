// The pirate captain's death.
#include "Source/Game/races/PirateBoss.h"

#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/combat/ShipCannonBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"

#include <vector>

REGISTER_GAME_OBJECT(PirateBoss)

void PirateBoss::Die()
{
    BaseMob::Die();
    // A second word of the same death finds the lighthouse "off" already, which changes nothing.
    if (PirateLighthouseEntity* lighthouse = PirateLighthouseEntity::Find())
        lighthouse->TurnOff();
    // The ships' guns fall silent with their captain: every ship cannon's object goes.
    if (GameObjectManager* objects = GameObjectManager::InstanceIfExists())
    {
        // A copy: the list is the manager's.
        const std::vector<GameBehaviour*> cannons = objects->FindObjectsOfType(typeid(ShipCannonBehaviour));
        for (GameBehaviour* cannon : cannons)
            GameObject::Destroy(cannon->GetOwner());
    }
}

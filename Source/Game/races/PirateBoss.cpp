// The pirate captain's death: the end of the pirate episode.
#include "Source/Game/races/PirateBoss.h"

#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/combat/ShipCannonBehaviour.h"
#include "Source/Game/combat/SpellForbidBehaviour.h"
#include "Source/Game/creatures/PirateShipDestroyer.h"
#include "Source/Game/creatures/PirateSpawner.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Pirate.h"
#include "Source/Game/saves/StoreAchievements.h"

#include <vector>

REGISTER_GAME_OBJECT(PirateBoss)

void PirateBoss::Die()
{
    if (IsDead())
        return;
    StoreAchievements::SetAchievement(kAchievement);
    if (s_bossDeath)
        s_bossDeath(String(GetParam("beastiary_name")));
    BaseMob::Die();
    // A copy: a doomed pirate may leave the list when it goes.
    const std::vector<Pirate*> pirates = Pirate::GetAll();
    for (Pirate* pirate : pirates)
    {
        pirate->GetTransform()->SetParent(nullptr);
        pirate->Doom();
    }
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (objects)
    {
        // Copies: the lists are the manager's.
        const std::vector<GameBehaviour*> spawners = objects->FindObjectsOfType(typeid(PirateSpawner));
        for (GameBehaviour* spawner : spawners)
            GameObject::Destroy(spawner->GetOwner());
        // The ships' guns fall silent with their captain.
        const std::vector<GameBehaviour*> cannons = objects->FindObjectsOfType(typeid(ShipCannonBehaviour));
        for (GameBehaviour* cannon : cannons)
        {
            cannon->SetEnabled(false);
            cannon->SetAwoken(true);
        }
        if (GameObject* ship = objects->FindWithTag(HashString(kShipTag)))
        {
            auto* destroyer = new PirateShipDestroyer();
            destroyer->SetCountdown(kShipLeaves);
            ship->AddComponent(destroyer);
            SpellForbidBehaviour* ban = ship->GetComponent<SpellForbidBehaviour>();
            if (!ban)
                ban = ship->GetComponentInChildren<SpellForbidBehaviour>();
            if (ban)
                GameBehaviour::Destroy(ban);
        }
    }
    // A second word of the same death finds the lighthouse "off" already, which changes nothing.
    if (PirateLighthouseEntity* lighthouse = PirateLighthouseEntity::Find())
        lighthouse->TurnOff();
}

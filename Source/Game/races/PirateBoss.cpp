// The pirate captain's death.
#include "Source/Game/races/PirateBoss.h"

#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/objects/GameObjectFactory.h"

REGISTER_GAME_OBJECT(PirateBoss)

void PirateBoss::Die()
{
    BaseMob::Die();
    // A second word of the same death finds the lighthouse "off" already, which changes nothing.
    if (PirateLighthouseEntity* lighthouse = PirateLighthouseEntity::Find())
        lighthouse->TurnOff();
}

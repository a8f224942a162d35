// The pirate captain's death.
#include "Source/Game/races/PirateBoss.h"

#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/objects/GameObjectFactory.h"

REGISTER_GAME_OBJECT(PirateBoss)

void PirateBoss::Die()
{
    const bool wasDead = IsDead();
    BaseMob::Die();
    if (wasDead)
        return;
    if (PirateLighthouseEntity* lighthouse = PirateLighthouseEntity::Find())
        lighthouse->TurnOff();
}

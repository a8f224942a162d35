// A placed spawn point: at its start it creates a creature of the kind its "mob" value names at
// its own cell and removes its game object.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class CreatureSpawnBehaviour : public GameBehaviour
{
public:
    // The creature is made through the registry with the kind's binding; a kind the registry
    // refuses makes nothing. The spawn point goes either way.
    void Start() override;
};

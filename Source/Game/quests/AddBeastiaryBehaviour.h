// Records its creature kind in the player's bestiary when it starts; a kind new to the bestiary
// also gets an entry in the event log, and the profile is saved.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class AddBeastiaryBehaviour : public GameBehaviour
{
public:
    // The kind is the "name" parameter.
    void Start() override;
};

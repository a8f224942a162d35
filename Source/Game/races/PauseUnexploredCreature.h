// Holds the creatures under its object still while their cell is unexplored: a guardian waits in
// the dark until the player reaches it. When the last of them has gone, the holding object goes
// too, so that whoever counts the holders sees the creature gone.
// Stand-in: pausing sets the creature's object inactive; the creature's own idle state comes with
// the colony creatures.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class PauseUnexploredCreature : public GameBehaviour
{
public:
    void Update(float dt) override;
};

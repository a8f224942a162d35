// The pirate captain that a called ship brings.
// Stand-in: only its death's word is built — the lighthouse turns "off" and drops its
// activator's recipe again, and the objects of the ship cannons go. Its fighting, its skins, its
// level scaling and the doom of the other pirates come with the pirates' species.
#pragma once

#include "Source/Game/creatures/BaseMob.h"

class PirateBoss : public BaseMob
{
public:
    using BaseMob::BaseMob;

    // The mob's death, then the first lighthouse turns off and every ship cannon's object goes.
    void Die() override;
};

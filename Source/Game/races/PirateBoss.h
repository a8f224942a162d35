// The pirate captain that a called ship brings.
// Stand-in: only its death's word to the lighthouse is built — the lighthouse turns "off" and
// drops its activator's recipe again. Its fighting, its skins, its level scaling and the doom of
// the other pirates come with the pirates' species.
#pragma once

#include "Source/Game/creatures/BaseMob.h"

class PirateBoss : public BaseMob
{
public:
    using BaseMob::BaseMob;

    // The mob's death, then the first lighthouse turns off.
    void Die() override;
};

// The altar shaman ("altar_shaman"): the creature that comes beside a god altar when it wakes and
// tells how long the god will take.
// Stand-in: a creature of its kind that reads the altar's "time_left"; its dances, its words and
// its own animations come with the creature species.
#pragma once

#include "Source/Game/creatures/Creature.h"

class AltarShaman : public Creature
{
public:
    AltarShaman(const String& kindName, int32_t flag) : Creature(kindName) { (void)flag; }

    // The seconds until the god's visit, as the world's first god altar answers them; -1 without
    // an altar.
    float GetTimeLeft() const;
};

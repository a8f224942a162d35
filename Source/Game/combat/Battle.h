// The combat layer of classic creatures: their attackable side. A game object is one itself or
// carries one among its behaviours.
// Stand-in: only the attackable side; attack targets, weapons and the fighting come with combat.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"

class Battle : public IEnemyBase
{
public:
    ~Battle() override = default;
    // The attackable side.
    IEnemyBase* GetEnemyBase() { return this; }
};

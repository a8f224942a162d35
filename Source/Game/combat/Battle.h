// The combat layer of classic creatures: their attackable part. A game object is one itself or
// carries one among its behaviours.
// Stand-in: only the attackable part; attack targets, weapons and the fighting come with combat.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"

class Battle : public IEnemyBase
{
public:
    ~Battle() override = default;
    // The attackable part.
    IEnemyBase* GetEnemyBase() { return this; }
};

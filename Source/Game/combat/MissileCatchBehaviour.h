// Makes the object it is on catch missiles: each fixed step, the missiles in flight that meet the
// object's box are resolved against its attackable part (the object itself when it is one, else
// the first of its behaviours that is one) with the missiles' hit chance.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class IEnemyBase;

class MissileCatchBehaviour : public GameBehaviour
{
public:
    // Finds the attackable part.
    void Start() override;
    // Catches the missiles in flight over the box of the object's attackable side (nothing without one): a hit
    // deals the missile's damage as an arrow and hides the missile.
    void FixedUpdate(float step) override;

    IEnemyBase* GetEnemy() const { return m_enemy; }

private:
    IEnemyBase* m_enemy = nullptr;
};

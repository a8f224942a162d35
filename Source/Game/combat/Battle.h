// The combat layer of classic creatures: their attackable side. A game object is one itself or
// carries one among its behaviours.
// Stand-in: the attackable side and the current attack target as a value; choosing targets,
// weapons and the fighting come with combat.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"

class Battle : public IEnemyBase
{
public:
    ~Battle() override = default;
    // The attackable side.
    IEnemyBase* GetEnemyBase() { return this; }
    // The object being attacked; null when none. Not owned.
    IEnemyBase* GetAttackTarget() const { return m_attackTarget; }
    void SetAttackTarget(IEnemyBase* target) { m_attackTarget = target; }

private:
    IEnemyBase* m_attackTarget = nullptr;
};

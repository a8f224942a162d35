// The fighting of a data-driven mob given by a behaviour on its object: whether the fight pauses,
// the chase of the current target and the strike that deals the damage.
// Stand-in: the interface the mob calls; the fighting behaviours themselves come with combat.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class BaseBattleBehaviour : public GameBehaviour
{
public:
    // The mob's battle pauses while this answers true.
    virtual bool IsBattlePaused() const { return false; }
    // The mob has a new target to go for.
    virtual void ChaseTarget() {}
    // The mob strikes: the behaviour deals the damage.
    virtual void Strike() {}
};

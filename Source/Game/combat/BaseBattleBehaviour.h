// The fighting of a data-driven mob given by a behaviour on its object: whether the fight pauses,
// the chase of the current target and the strike that deals the damage.
// Stand-in: the interface the mob calls and the owner kept as a mob; the fighting behaviours
// themselves come with combat.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class BaseMob;
class GameObject;

class BaseBattleBehaviour : public GameBehaviour
{
public:
    // Tells which objects are mobs: the mob layer, above this one, registers it.
    using MobCast = BaseMob* (*)(GameObject* object);
    static void SetMobCast(MobCast cast) { s_mobCast = cast; }

    // Keeps the owner as a mob for later use (null when the owner is not one).
    void Start() override;
    BaseMob* GetMob() const { return m_mob; }

    // The mob's battle pauses while this answers true.
    virtual bool IsBattlePaused() const { return false; }
    // The mob has a new target to go for.
    virtual void ChaseTarget() {}
    // The mob strikes: the behaviour deals the damage.
    virtual void Strike() {}

private:
    static inline MobCast s_mobCast = nullptr;
    BaseMob* m_mob = nullptr;
};

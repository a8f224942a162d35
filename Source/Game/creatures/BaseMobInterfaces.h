// The pieces a data-driven mob's object may carry as behaviours, each taking over one piece of the
// mob's own logic: the animation choice, the enemy choice, the attack, and the speed ratio.
#pragma once

#include <cstdint>

class BaseMob;
class IEnemyBase;

// Chooses the mob's animation instead of the mob.
class IBaseMobUpdateAnimation
{
public:
    virtual void UpdateAnimation(BaseMob* mob, float dt) = 0;

protected:
    ~IBaseMobUpdateAnimation() = default;
};

// Chooses the mob's enemy instead of the mob's own search.
class IBaseMobGetEnemy
{
public:
    virtual IEnemyBase* GetEnemy(BaseMob* mob) = 0;

protected:
    ~IBaseMobGetEnemy() = default;
};

// Takes over the mob's attack and may take its damage.
class IMobAttackBehaviour
{
public:
    // Offered the damage first: true when the behaviour took it and the mob is not hurt.
    virtual bool OnDamage(IEnemyBase* attacker, float damage, int32_t kind) = 0;
    // Offered the strike: true when the behaviour made it.
    virtual bool Attack() = 0;

protected:
    ~IMobAttackBehaviour() = default;
};

// The ratio of the mob's speed to its walking speed.
class ISpeedRatio
{
public:
    virtual float GetSpeedRatio() const = 0;

protected:
    ~ISpeedRatio() = default;
};

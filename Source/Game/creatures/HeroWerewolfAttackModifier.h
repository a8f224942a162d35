// The bite of the werewolf hero's creature: it kills an animal at once, and the creature counts
// as a hunter.
#pragma once

#include "Source/Game/combat/ISkillContainer.h"
#include "Source/Game/creatures/BaseMobInterfaces.h"
#include "Source/Game/objects/GameBehaviour.h"

class BaseMob;

class HeroWerewolfAttackModifier : public GameBehaviour, public IMobAttackBehaviour, public ISkillContainer
{
public:
    // The damage of the bite that kills an animal.
    static constexpr float kAnimalBite = 10000.0f;

    HeroWerewolfAttackModifier();
    ~HeroWerewolfAttackModifier() override;

    // Takes its object as the mob.
    void Awake() override;

    // The damage is never taken over.
    bool OnDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // A current target of the animal category gets the killing bite (true); any other target is
    // bitten as usual (false).
    bool Attack() override;
    // 100 for "hunter", 0 for every other skill.
    float GetSkillValue(int32_t skill) const override;

    BaseMob* GetMob() const { return m_mob; }

private:
    BaseMob* m_mob = nullptr;
};

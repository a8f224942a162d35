// The werewolf hero's bite.
#include "Source/Game/creatures/HeroWerewolfAttackModifier.h"

#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/PropertyEnum.h"

// Lets a mob kill animals outright: Awake keeps the owner as the mob, and Attack asks that mob for
// its current target at each call. Before Awake, or on an owner that is not a BaseMob, Attack
// returns false.
REGISTER_GAME_BEHAVIOUR(HeroWerewolfAttackModifier)

HeroWerewolfAttackModifier::HeroWerewolfAttackModifier() = default;

HeroWerewolfAttackModifier::~HeroWerewolfAttackModifier() = default;

void HeroWerewolfAttackModifier::Awake() { m_mob = dynamic_cast<BaseMob*>(GetOwner()); }

bool HeroWerewolfAttackModifier::OnDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    (void)attacker;
    (void)damage;
    (void)kind;
    return false;
}

bool HeroWerewolfAttackModifier::Attack()
{
    IEnemyBase* target = m_mob ? m_mob->GetAttackTarget() : nullptr;
    if (!target || !target->IsType(IEnemyBase::kCategoryAnimal))
        return false;
    // m_mob is not null here, because the target could only be found through it.
    target->ApplyDamage(m_mob->GetEnemyBase(), kAnimalBite, 0);
    return true;
}

float HeroWerewolfAttackModifier::GetSkillValue(int32_t skill) const { return skill == Prop_hunter ? 100.0f : 0.0f; }

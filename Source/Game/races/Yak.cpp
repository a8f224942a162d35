// The yak's parameters, frame, fighting back and strike.
#include "Source/Game/races/Yak.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "core/XmlParam.h"

namespace
{
// Runs the yak's fight as two halves joined by the attack target: ApplyDamage picks the target and
// sets the attack activity, and Update lands the blows when the current animation raises its
// event. The choice between fighting and fleeing rests on one health threshold that LoadParams
// derives from the maximum health.
[[maybe_unused]] const bool s_yakRow = MonstersManager::RegisterSpecies(
    Yak::kKind, [](const String& kind, World* world) -> Creature* { return new Yak(world, kind); });

// The sound slot of "sounds/attack".
constexpr int32_t kSoundAttack = 3;
} // namespace

Yak::Yak(World* world, const String& kindName) : Sheep(world, kindName) { SetTypeCode(kTypeYak); }

TiXmlElement* Yak::LoadParams()
{
    TiXmlElement* definition = Animal::LoadParams();
    if (!definition)
        return definition;
    // The parameter is a percentage: 30 with a maximum health of 200 gives a threshold of 60.
    m_attackHealt = XmlParam::ReadFloat(definition, "params/attack_healt", 0.0f) * GetMaxHealth() / 100.0f;
    return definition;
}

void Yak::Update(float dt)
{
    Sheep::Update(dt);
    UpdateBattle(dt);
    if (GetState() != kStateAttacking || !GetAttackTarget())
        return;
    if (IAnimation* animation = GetCurrentAnimation(); animation && animation->GetEvent() == String(kAttackEvent))
    {
        // Cleared before the blow, so an event still set on the next frame cannot strike a second
        // time.
        animation->ClearEvent();
        StrikeTarget();
    }
}

void Yak::ChaseTarget()
{
    Sheep::ChaseTarget();
    ForgetAttackersWhere([](const IEnemyBase*) { return true; });
}

bool Yak::ShouldEngage(IEnemyBase* target) const
{
    (void)target;
    return GetHealth() > m_attackHealt || HasNoEscape();
}

bool Yak::ShouldFlee(IEnemyBase* target) const
{
    (void)target;
    // The exact opposite of ShouldEngage: with a threshold of 60, health 60 flees and 61 fights.
    return GetHealth() <= m_attackHealt && !HasNoEscape();
}

void Yak::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Animal::ApplyDamage(attacker, damage, kind);
    // Tested after the damage is taken, so the blow that brings health down to the threshold
    // already makes it flee.
    if (!attacker || (!HasNoEscape() && !ShouldEngage(attacker)))
    {
        Escape(attacker);
        return;
    }
    if (GetActivity() == kActivityAttack)
        return;
    SetAttackTarget(attacker);
    SetTargetCell(attacker->GetCell());
    SetActivity(kActivityAttack);
    ChaseTarget();
}

void Yak::StrikeTarget()
{
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    // The attack sound restarts at its own volume.
    if (SoundInstance* sound = GetSound(kSoundAttack))
        sound->Start(GetPosition(), -1.0f, false);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(kHitSound), GetPosition(), vec2f(0.0f, 0.0f));
    target->ApplyDamage(this, GetAttack(), 0);
}

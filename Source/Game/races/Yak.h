// The yak: a large grazing animal that fights back. Attacked while its health is above its
// threshold ("params/attack_healt" percent of its maximum), it charges the attacker and strikes on
// its animation's "attack" event; at or below the threshold, or hurt by nothing it can fight, it
// flees. It grazes and saves itself as a sheep does, and counts as harmless except while it fights.
#pragma once

#include "Source/Game/races/Sheep.h"

class Yak : public Sheep
{
public:
    static constexpr int32_t kTypeYak = 0x4C06;
    static constexpr const char* kKind = "yak";
    static constexpr const char* kAttackEvent = "attack";
    static constexpr const char* kHitSound = "hit";

    Yak(World* world, const String& kindName);

    // The animal's keys (not the sheep's: its grazing, growth and stage skins keep the sheep's
    // starting values), then "params/attack_healt" (0) as a share of the maximum health.
    TiXmlElement* LoadParams() override;
    // The sheep's frame, the attack cycle, then one strike per "attack" event of the current
    // animation while it fights a target.
    void Update(float dt) override;
    // The creature's chase, then every given-up attacker is forgotten, so that none is skipped.
    void ChaseTarget() override;

    // Fights on while its health is above the threshold, or when it has nowhere to flee.
    bool ShouldEngage(IEnemyBase* target) const;
    // Flees once its health is at or below the threshold, unless it has nowhere to flee.
    bool ShouldFlee(IEnemyBase* target) const;
    bool CanEngage(IEnemyBase* candidate) override { return ShouldEngage(candidate); }
    bool ShouldGiveUp(IEnemyBase* target) override { return ShouldFlee(target); }

    // The animal's damage; then it flees (no attacker, or one it will not fight), keeps the target
    // it already fights, or turns on the attacker.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // Hostile while it fights, harmless otherwise.
    int32_t GetHostility() const override { return GetActivity() == kActivityAttack ? kHostile : kHarmless; }

    // One blow at the current target: the attack sound restarted and "hit" at the yak, then its
    // attack as damage of kind 0. Nothing without a target.
    virtual void StrikeTarget();

    float GetAttackHealt() const { return m_attackHealt; }

private:
    float m_attackHealt = 0.0f;
};

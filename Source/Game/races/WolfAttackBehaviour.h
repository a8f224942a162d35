// The bite that carries lycanthropy: while its creature's attack animation still holds its
// "attack" event against a target that can catch the disease, every update rolls for an
// infection, less likely the more creatures are infected already, and shows the gain over the
// attacker. A mob's strike takes that event before its behaviours update, so the strike it
// makes on the event rolls too (the strike itself goes on as before).
#pragma once

#include "Source/Game/creatures/BaseMobInterfaces.h"
#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class Battle;
class ILycanthropy;

class WolfAttackBehaviour : public GameBehaviour, public IMobAttackBehaviour
{
public:
    static constexpr float kDefaultK1 = 30.0f;
    static constexpr float kDefaultK2 = 2.0f;
    static constexpr float kDefaultK3 = 1.2f;
    static constexpr float kDefaultInfect = 0.25f;
    // The layer mask of the objects counted as infected.
    static constexpr int32_t kCountedLayers = 32;

    // Enabled, not saved.
    WolfAttackBehaviour();

    // Reads "k1", "k2", "k3" and "infect" (one number or a pair); absent or 0 gives the default.
    void Awake() override;
    // The infection roll.
    void Update(float dt) override;
    // The mob's strike: the roll against its target's disease while it fights; the strike is
    // left to the mob (false), and so is every blow it takes.
    bool Attack() override;
    bool OnDamage(IEnemyBase* attacker, float damage, int32_t kind) override;

    // The chance of an infection with n creatures infected: max(k1 - k2 x n^k3, 0) / 100.
    float ChanceFor(int32_t infected) const;
    // The objects of the counted layers whose disease reports an infection.
    static int32_t CountInfected();
    // The creature's attack target's disease, while it bites: fighting, a target, and the pending
    // "attack" event of its current animation. Null otherwise.
    static ILycanthropy* BittenDisease(Battle& attacker);

    float GetK1() const { return m_k1; }
    float GetK2() const { return m_k2; }
    float GetK3() const { return m_k3; }
    float GetInfectMin() const { return m_infectMin; }
    float GetInfectMax() const { return m_infectMax; }

private:
    // The roll and, on an infection, the gain over the attacker.
    void Roll(Battle& attacker, ILycanthropy& disease);

    float m_k1 = kDefaultK1;
    float m_k2 = kDefaultK2;
    float m_k3 = kDefaultK3;
    float m_infectMin = kDefaultInfect;
    float m_infectMax = kDefaultInfect;
};

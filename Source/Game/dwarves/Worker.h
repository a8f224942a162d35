// The dwarf.
// Stand-in: the values the running game's key commands and camera read (alive, health and its
// maximum, state, activity, the sleep-need flag, control mode, facing and the two control
// inputs) and the orders they give, which are recorded; needs, skills, jobs, movement, equipment,
// drawing, direct control (IDwarfControlable) and the saved record come with the dwarves. Heals
// are recorded, not applied; damage is refused while the dwarf is invulnerable and otherwise
// counted as its attackable side counts it.
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/IHealable.h"

#include <cstdint>
#include <string>
#include <vector>

class Worker : public AI, public IEnemyBase, public IHealable
{
public:
    // The movement state of a dying creature (final).
    static constexpr int32_t kStateDying = 22;

    explicit Worker(const String& kindName = String("worker"));
    // Leaves the job manager's list.
    ~Worker() override;

    // Looks for a bed to sleep in.
    void GoSleep(bool force);
    // Sends the dwarf to a training device; target null lets the dwarf choose.
    void GoTrain(bool force, GameObject* target);

    bool IsAlive() const override { return m_alive && m_state != kStateDying; }
    void SetAlive(bool alive) { m_alive = alive; }

    // True while the dwarf's object, one of its behaviours, or any object below it carries the
    // invulnerability marker.
    bool IsInvulnerable() const;
    // Ignored while invulnerable.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    bool NeedsHealing() const override { return IsAlive() && m_health < 0.8f * m_maxHealth; }
    struct HealRecord
    {
        float amount = 0.0f;
        float duration = 0.0f;
        String effect;
    };
    void Heal(float amount, float duration, const String& effect) override
    {
        m_heals.push_back({amount, duration, effect});
    }
    const std::vector<HealRecord>& GetHeals() const { return m_heals; }
    float GetHealth() const override { return m_health; }
    float GetMaxHealth() const { return m_maxHealth; }
    void SetHealth(float health, float maximum)
    {
        m_health = health;
        m_maxHealth = maximum;
    }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetActivity() const { return m_activity; }
    void SetActivity(int32_t activity) { m_activity = activity; }
    // The need of sleep marks the dwarf as tired.
    bool NeedsSleep() const { return m_needsSleep; }
    void SetNeedsSleep(bool needs) { m_needsSleep = needs; }
    bool IsControlled() const { return m_controlled; }
    void SetControlled(bool controlled) { m_controlled = controlled; }
    // -1 left or +1 right.
    int32_t GetFacing() const { return m_facing; }
    void SetFacing(int32_t facing) { m_facing = facing; }
    // The steering of a controlled dwarf: -1, 0 or +1 each.
    int32_t controlHorizontal = 0;
    int32_t controlVertical = 0;

    // A visual effect that runs on the dwarf for a while (an aura); counted down with the dwarves.
    struct TimedEffectRecord
    {
        int32_t reservedA = 0;
        int32_t reservedB = 0;
        int32_t effectIndex = -1;
        float remaining = 0.0f;
        int16_t active = 1;
    };
    std::vector<TimedEffectRecord>& GetTimedEffects() { return m_timedEffects; }

    // The orders given so far, as "bed", "train!" (forced) and so on.
    const std::vector<std::string>& GetOrders() const { return m_orders; }

private:
    void Order(const char* name, bool force);

    bool m_alive = true;
    float m_health = 100.0f;
    float m_maxHealth = 100.0f;
    int32_t m_state = 0;
    int32_t m_activity = 0;
    bool m_needsSleep = false;
    bool m_controlled = false;
    int32_t m_facing = 1;
    std::vector<std::string> m_orders;
    std::vector<TimedEffectRecord> m_timedEffects;
    std::vector<HealRecord> m_heals;
};

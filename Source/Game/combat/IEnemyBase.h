// Interface of everything that can be attacked.
// Stand-in: the owning player index that creature creation sets, the order mark, the alive test
// with its mark-dead, and the damage taken counted without effect; health, the damage rules, reach
// and the type tests come with combat.
#pragma once

#include <cstdint>

class IEnemyBase
{
public:
    virtual ~IEnemyBase() = default;

    // The index of the player whose machine runs the object; -1 for none.
    int32_t GetOwnerPlayerIndex() const { return m_ownerPlayerIndex; }
    void SetOwnerPlayerIndex(int32_t index) { m_ownerPlayerIndex = index; }

    // The mark the player's orders put on the object: shown while set, of one of the kinds below.
    static constexpr int32_t kMarkTarget = 0;
    static constexpr int32_t kMarkScissors = 1;
    static constexpr int32_t kMarkLasso = 2;
    static constexpr int32_t kMarkRelease = 3;
    bool IsMarked() const { return m_marked; }
    int32_t GetMarkKind() const { return m_markKind; }
    void SetMark(bool marked, int32_t kind)
    {
        m_marked = marked;
        m_markKind = kind;
    }

    // False once marked dead.
    virtual bool IsAlive() const { return !m_dead; }
    void MarkDead() { m_dead = true; }

    // Damage of the kind from the attacker (null: none). Stand-in: adds the amount to the total.
    virtual void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
    {
        (void)attacker, (void)kind;
        m_damageTaken += amount;
        ++m_hits;
    }
    float GetDamageTaken() const { return m_damageTaken; }
    int32_t GetHitCount() const { return m_hits; }

private:
    int32_t m_ownerPlayerIndex = -1;
    bool m_marked = false;
    int32_t m_markKind = kMarkTarget;
    float m_damageTaken = 0.0f;
    int32_t m_hits = 0;
    bool m_dead = false;
};

// Interface of everything that can be attacked.
// Stand-in: the owning player index that creature creation sets, the order mark, the damage
// taken counted without effect, an alive mark (with its mark-dead) and one type code set by the
// owner; health, the damage rules and the full type tests come with combat.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class GameObject;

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

    // Damage of the kind from the attacker (null: none). Stand-in until combat deals
    // damage: adds the amount to the total.
    virtual void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
    {
        (void)attacker, (void)kind;
        m_damageTaken += amount;
        ++m_hits;
    }
    float GetDamageTaken() const { return m_damageTaken; }
    int32_t GetHitCount() const { return m_hits; }

    virtual bool IsAlive() const { return m_alive; }
    // The current health.
    virtual float GetHealth() const { return m_health; }
    void SetCurrentHealth(float health) { m_health = health; }
    void SetAlive(bool alive) { m_alive = alive; }
    void MarkDead() { m_alive = false; }
    // The attackable kind (the codes of the target-kind names, "worker", "monster" …).
    int32_t GetTypeCode() const { return m_typeCode; }
    void SetTypeCode(int32_t code) { m_typeCode = code; }
    virtual bool IsType(int32_t code) const { return code != 0 && code == m_typeCode; }
    // The game object that is the attackable object or carries it as a behaviour; null when it is
    // neither.
    const GameObject* GetGameObject() const;
    // The squared distance in cells from the cell of its game object to the cell; the largest
    // value without a game object.
    virtual int64_t CellDistanceSqTo(const vec2i& cell) const;
    // True when any code of the list passes IsType, tested one by one.
    bool IsAnyTypeInList(const std::vector<int32_t>& codes) const
    {
        for (int32_t code : codes)
            if (IsType(code))
                return true;
        return false;
    }

private:
    int32_t m_ownerPlayerIndex = -1;
    bool m_marked = false;
    int32_t m_markKind = kMarkTarget;
    float m_damageTaken = 0.0f;
    int32_t m_hits = 0;
    bool m_alive = true;
    float m_health = 100.0f;
    int32_t m_typeCode = 0;
};

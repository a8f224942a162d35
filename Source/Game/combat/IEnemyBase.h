// Interface of everything that can be attacked.
// Stand-in: the owning player index that creature creation sets, the order mark, the damage
// taken counted without effect (the attacker hears of it), an alive mark (with its mark-dead), one
// type code set by the owner with its category bits, and the side, class, size, attack figures and
// counters that fighting dwarves read; each kind's own damage rules come with combat and the
// creatures.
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

    // Damage of the kind from the attacker (null: none): the attacker hears of the damage it
    // dealt first. Stand-in until combat deals damage: adds the amount to the total.
    virtual void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
    {
        (void)kind;
        if (attacker)
            attacker->OnDamageDealt(this, amount);
        m_damageTaken += amount;
        ++m_hits;
    }
    // Notifications to an attacker: the damage it dealt to the victim (before the victim's health
    // changes), and the victim it killed with a blow of the kind. Nothing in the base.
    virtual void OnDamageDealt(IEnemyBase* victim, float amount) { (void)victim, (void)amount; }
    virtual void OnKill(IEnemyBase* victim, int32_t kind) { (void)victim, (void)kind; }
    // A creature's attack on the object has begun (its "attack_begin" marker); the attacker may
    // be null. Nothing in the base.
    virtual void OnAttackBegin(IEnemyBase* attacker) { (void)attacker; }
    // The attackable interface's own step, once a frame from the owner's update: the hits of flying
    // missiles on the object. Nothing in the base; the creatures' missile hits come with the
    // missiles' flight (combat), which launches nothing that flies yet.
    virtual void UpdateMissileHits() {}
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
    // The category bits of type codes: creature, attackable object, building, animal, monster.
    static constexpr int32_t kCategoryCreature = 0x400;
    static constexpr int32_t kCategoryAttackable = 0x800;
    static constexpr int32_t kCategoryBuilding = 0x1000;
    static constexpr int32_t kCategoryAnimal = 0x4000;
    static constexpr int32_t kCategoryMonster = 0x8000;
    static constexpr int32_t kCategoryBits = 0xFC00;
    // A code with bits outside the category bits names one exact type; a code made only of
    // category bits asks whether the type code has any of them. False for 0.
    virtual bool IsType(int32_t code) const
    {
        if (code == 0)
            return false;
        if ((code & ~kCategoryBits) != 0)
            return code == m_typeCode;
        return (m_typeCode & code) != 0;
    }
    // The side: 1 the colony's, 2 its enemies'; 0 none.
    virtual int32_t GetSide() const { return m_side; }
    void SetSide(int32_t side) { m_side = side; }
    // The class the fighters weigh: 2 fighters, 4 never chosen unless marked, 8 passive objects
    // (animals, nests, buildings), 16 ghosts.
    virtual int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    virtual float GetMaxHealth() const { return m_maxHealth; }
    void SetEnemyMaxHealth(float health) { m_maxHealth = health; }
    // The damage of one attack and the seconds between two attacks.
    virtual float GetAttackDamage() const { return m_attackDamage; }
    virtual float GetAttackInterval() const { return m_attackInterval; }
    void SetAttack(float damage, float interval)
    {
        m_attackDamage = damage;
        m_attackInterval = interval;
    }
    // The body size compared with a dwarf's.
    virtual int32_t GetBodySize() const { return m_bodySize; }
    void SetBodySize(int32_t size) { m_bodySize = size; }
    // Missed shots at the object; the fighters give it up after "cancelmisscount" misses.
    int32_t GetMissCount() const { return m_missCount; }
    void SetMissCount(int32_t count) { m_missCount = count; }
    // Dwarves hunting the object, and how often a fighter chose it.
    int32_t GetHunterCount() const { return m_hunterCount; }
    void SetHunterCount(int32_t count) { m_hunterCount = count; }
    int32_t GetSelectionCount() const { return m_selectionCount; }
    void AddSelection() { ++m_selectionCount; }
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
    int32_t m_side = 0;
    int32_t m_kind = 2;
    float m_maxHealth = 100.0f;
    float m_attackDamage = 0.0f;
    float m_attackInterval = 1.0f;
    int32_t m_bodySize = 0;
    int32_t m_missCount = 0;
    int32_t m_hunterCount = 0;
    int32_t m_selectionCount = 0;
};

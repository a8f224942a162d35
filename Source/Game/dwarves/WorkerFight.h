// The dwarf's fight decisions that need only what the dwarf knows of itself: whether it may fight
// or fly, whom it counts as hostile, its courage and retreat rule, its attack damage and the
// damage-taken factor, its best weapon and attack range, the hunt target, the kills with their
// achievements, the shield block chance and the fight's frame timers. The dwarf holds one as
// m_fight (with the fight's state, WorkerFightState.h) and forwards to it; the target search, the
// blow, shots and casts stay the dwarf's.
#pragma once

#include "Source/Game/dwarves/WorkerFightState.h"

#include <cstdint>

class IEnemyBase;
class VoduvResource;

class WorkerFight : public WorkerFightState
{
public:
    // What the fight reaches of its dwarf; the decisions ask it on every call.
    class IHost
    {
    public:
        virtual int32_t GetState() const = 0;
        virtual int32_t GetActivity() const = 0;
        virtual bool IsSteered() const = 0;
        virtual bool IsAnsweringHorn() const = 0;
        virtual bool IsClickPathRequested() const = 0;
        virtual float GetHealth() const = 0;
        virtual float GetMaxHealth() const = 0;
        // The definition's health thresholds.
        virtual float GetAttackHealth() const = 0;
        virtual float GetEscapeAloneHealth() const = 0;
        virtual float GetEscapeMostHealth() const = 0;
        virtual float GetBaseAttack() const = 0;
        virtual float GetAttackInterval() const = 0;
        // The creature's armour factor (an armour affecter raises it).
        virtual float GetArmor() const = 0;
        virtual int32_t GetMonkKind() const = 0;
        virtual float GetMonkArmor(int32_t kind) const = 0;
        // The item in an equipment slot (-1 empty) and the weapon in hand.
        virtual int32_t GetSlotItem(int32_t slot) const = 0;
        virtual int32_t GetHeldWeapon() const = 0;
        virtual float GetSkillEfficiency(int32_t skill) const = 0;
        // The dwarf as an attackable object, and its current target (null: none).
        virtual const IEnemyBase* GetSelfAsEnemy() const = 0;
        virtual IEnemyBase* GetAttackTarget() const = 0;
        // Whether the path search may enter the dwarf's own cell, and its target's cell.
        virtual bool IsOwnCellOpen() const = 0;
        virtual bool IsTargetCellOpen() const = 0;
        // The dwarves fighting the object, and the courage test against it (the foes around it).
        virtual int32_t CountAttackersOf(const IEnemyBase* target) const = 0;
        virtual bool IsBraveEnough(IEnemyBase* candidate) const = 0;

    protected:
        ~IHost() = default;
    };

    // The kills at which the achievements unlock.
    static constexpr int32_t kKillsForAchievement = 100;

    void SetHost(IHost* host) { m_host = host; }

    // False in a timed idle (activity 29) unless answering a horn, and while a click path is
    // requested.
    bool CanFight() const;
    // A training device is an opponent only for the dwarf training at it; otherwise a foe is any
    // object of side 2 that is neither the dwarf itself nor a dwarf. False for null.
    bool IsHostileTo(const IEnemyBase* other) const;
    // Never in the attack state or while steered; always while walking, jumping or climbing;
    // otherwise when the dwarf's own cell cannot be entered.
    bool MayFly() const;
    // The "distance" of the weapon in hand (the base range without one), times 1.5 when the
    // target's cell cannot be entered.
    float GetAttackRange() const;
    // 1 / (1 + the summed "armor" of the slots) over the creature's armour factor; for a monk
    // 1 / its kind's armour value.
    float GetDamageTakenFactor() const;
    // The weapon's "attack" (the base attack when it has none; base itself without a weapon)
    // plus that times the efficiency of the stance's skill (swordsman; archer or mage at range),
    // plus that times the hunter efficiency against an animal, slug or toad.
    float ComputeAttackDamage(const IEnemyBase* target, const VoduvResource* weapon, float base) const;
    // The best equipped item for the property; -1 when none. For the attack: none for a monk,
    // the weapon slot's item first, and a staff counts 100 while a magic elixir is in stock; an
    // item of the weapon slot gains 0.1 on a tie.
    int32_t ChooseBestItem(int32_t property) const;
    // Whether the dwarf dares a foe: the time it takes to die at the incoming damage per second
    // (through the damage-taken factor) at least 1.5 x 0.96^allies times the time it takes to
    // kill the foe's health with blows of the damage.
    bool DaresFight(float damage, float incomingPerSecond, float targetHealth, int32_t allies) const;
    // Never while always engaging or for null; always from a worm; never from a dwarf or a
    // passive creature. Otherwise below the escape health (alone or among several attackers, raised
    // by a tenth of the maximum health for each further visible foe but never past the attack
    // health) the dwarf retreats below half a point of health or when it is not brave enough.
    bool ShouldRetreat(IEnemyBase* threat) const;

    // The hunted animal while it lives (its guard), else null.
    IEnemyBase* GetHuntTarget() const;
    void StartHunt(IEnemyBase* target, const vec2i& cell);
    void ClearHuntTarget();

    // The skill a kill trains: a monster trains the stance's skill (archer for an arrow in melee),
    // an animal killed by an arrow the hunter skill; 0 for none.
    int32_t SkillOfKill(bool monster, bool animal, int32_t kind) const;
    // One more kill: the kills achievement at kKillsForAchievement, the banshee statistic, and
    // an arrow kill counted for every dwarf with its own achievement.
    void CountKill(bool arrow, bool banshee);
    // The shield block chance of a "swordsman" value: 0.4 * sin(value / 100 * pi / 2) within
    // 0.1 and 0.4.
    static float ShieldBlockChance(float swordsman);
    // The kills of kind "arrow" by every dwarf of the running program.
    static int32_t GetArrowKills() { return s_arrowKills; }
    static void ResetArrowKills() { s_arrowKills = 0; }

    // The frame's timers: the under-attack timer runs down, and the attack notice ends outside
    // the attack state.
    void UpdateTimers(float dt);

private:
    IHost* m_host = nullptr;
    static inline int32_t s_arrowKills = 0;
};

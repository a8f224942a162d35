// The dwarf's fight decisions on what it knows of itself.
#include "Source/Game/dwarves/WorkerFight.h"

#include "Source/Game/ai/Activities.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/WorkerTypes.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The attackable kind of a passive creature.
constexpr int32_t kFightDecisionPassive = 8;
} // namespace

bool WorkerFight::CanFight() const
{
    if (m_host->GetActivity() == Activities::kActivityTimedIdle && !m_host->IsAnsweringHorn())
        return false;
    return !m_host->IsClickPathRequested();
}

bool WorkerFight::IsHostileTo(const IEnemyBase* other) const
{
    if (!other)
        return false;
    // A training device is settled here, before the side test, so its side never matters. With no
    // attack target the comparison is against null and gives false.
    if (other->IsType(WorkerTypes::kTypeTrainingDevice))
        return other == m_host->GetAttackTarget();
    return other != m_host->GetSelfAsEnemy() && !other->IsType(WorkerTypes::kTypeDwarf) && other->GetSide() == 2;
}

bool WorkerFight::MayFly() const
{
    const int32_t state = m_host->GetState();
    if (state == Activities::kStateAttacking || m_host->IsSteered())
        return false;
    // The range test relies on the jumping and climbing states having consecutive values; a state
    // inserted between kStateJumpUp and kStateClimbing would count as flying too.
    if (state == Activities::kStateWalking ||
        (state >= Activities::kStateJumpUp && state <= Activities::kStateClimbing))
        return true;
    return !m_host->IsOwnCellOpen();
}

float WorkerFight::GetAttackRange() const
{
    const float base = static_cast<float>(attackRangeBase);
    float range = base;
    if (const VoduvResource* weapon = VoduvResource::Get(m_host->GetHeldWeapon()))
        range = weapon->properties.GetFloat(Prop_distance, base, base);
    if (m_host->GetAttackTarget() && !m_host->IsTargetCellOpen())
        range *= 1.5f;
    return range;
}

float WorkerFight::GetDamageTakenFactor() const
{
    // A monk's protection comes from its kind alone: neither the equipment slots nor GetArmor
    // enter into it.
    const int32_t monk = m_host->GetMonkKind();
    if (monk != WorkerTypes::kMonkNone)
    {
        const float armor = m_host->GetMonkArmor(monk);
        return armor > 0.0f ? 1.0f / armor : 1.0f;
    }
    float armor = 0.0f;
    for (int32_t slot = 0; slot < static_cast<int32_t>(WorkerTypes::kEquipSlots); ++slot)
        if (const VoduvResource* resource = VoduvResource::Get(m_host->GetSlotItem(slot)))
            armor += resource->properties.GetFloat(Prop_armor, 1.0f, 0.0f);
    // An armour affecter multiplies the protection.
    const float total = (1.0f + armor) * m_host->GetArmor();
    // Armour has diminishing returns: a sum of 1 with an armour factor of 1 halves the damage, a
    // sum of 3 quarters it. A total of zero or less leaves the damage unchanged instead of
    // dividing by it.
    return total > 0.0f ? 1.0f / total : 1.0f;
}

float WorkerFight::ComputeAttackDamage(const IEnemyBase* target, const VoduvResource* weapon, float base) const
{
    if (!weapon)
        return base;
    const float baseAttack = m_host->GetBaseAttack();
    float b = weapon->properties.GetFloat(Prop_attack, baseAttack, 0.0f);
    if (b == 0.0f)
        b = baseAttack;
    int32_t skill = Prop_swordsman;
    if (rangedStance)
        skill = weapon->HasProperty(Prop_magic_staff) ? Prop_mage : Prop_archer;
    // Both skill bonuses are taken from b, so they add up and do not compound: b = 10 with
    // efficiencies 0.2 and 0.1 gives 10 + 2 + 1 = 13 against an animal.
    float result = b + b * m_host->GetSkillEfficiency(skill);
    if (target && (target->IsType(IEnemyBase::kCategoryAnimal) || target->IsType(WorkerTypes::kTypeSlugOrToad)))
        result += b * m_host->GetSkillEfficiency(Prop_hunter);
    return result;
}

int32_t WorkerFight::ChooseBestItem(int32_t property) const
{
    if (property == Prop_attack)
    {
        if (m_host->GetMonkKind() != WorkerTypes::kMonkNone)
            return -1;
        // A filled weapon slot ends the search whatever its attack value, so for Prop_attack the
        // loop below runs only when that slot is empty.
        if (const int32_t weapon = m_host->GetSlotItem(WorkerTypes::kWeaponSlot); weapon >= 0)
            return weapon;
    }
    int32_t best = -1;
    float bestValue = 0.0f;
    const bool elixir =
        property == Prop_attack && VoduvResource::GetStockCountOfFirstWithProperty(Prop_magic_elexir) >= 1;
    for (int32_t slot = 3; slot < WorkerTypes::kSlotCount; ++slot)
    {
        const VoduvResource* item = VoduvResource::Get(m_host->GetSlotItem(slot));
        if (!item)
            continue;
        float value = item->properties.GetFloat(static_cast<PropertyEnum>(property), 1.0f, 0.0f);
        if (property == Prop_attack && item->HasProperty(Prop_magic_staff) && elixir)
            value = 100.0f;
        // Only a nonzero value gets the bonus, so an item without the property cannot win through
        // it. Of two items worth 2.0, the weapon-slot one counts 2.1.
        if (value != 0.0f && item->GetEquipSlot() == WorkerTypes::kWeaponSlot)
            value += 0.1f;
        // The strict comparison keeps the lower slot among equal values, and starting from 0 rules
        // out negative ones.
        if (value != 0.0f && value > bestValue)
        {
            bestValue = value;
            best = item->index;
        }
    }
    return best;
}

bool WorkerFight::DaresFight(float damage, float incomingPerSecond, float targetHealth, int32_t allies) const
{
    const float scaled = incomingPerSecond * GetDamageTakenFactor();
    // This test comes first: a dwarf that deals no damage refuses even a harmless foe. The two
    // early returns also keep both divisions below away from zero.
    if (damage <= 0.0f)
        return false;
    if (scaled <= 0.0f)
        return true;
    const float timeToKill = m_host->GetAttackInterval() * targetHealth / damage;
    const float timeToDie = m_host->GetHealth() / scaled;
    // Allies lower the required margin. With an interval of 1, damage 5 and target health 20 the
    // kill takes 4, so a lone dwarf must last 6; with ten allies about 4 is enough.
    const float courage = 1.5f * std::pow(0.96f, static_cast<float>(allies));
    return timeToDie >= courage * timeToKill;
}

bool WorkerFight::ShouldRetreat(IEnemyBase* t) const
{
    if (alwaysEngage || !t)
        return false;
    if (t->IsType(WorkerTypes::kTypeWorm))
        return true;
    if (t->IsType(WorkerTypes::kTypeDwarf) || t->GetKind() == kFightDecisionPassive)
        return false;
    const int32_t attackers = m_host->CountAttackersOf(t);
    const float escape = attackers <= 1 ? m_host->GetEscapeAloneHealth() : m_host->GetEscapeMostHealth();
    const float attackHealth = m_host->GetAttackHealth();
    float group = static_cast<float>(visibleEnemies - 1) * m_host->GetMaxHealth() * 0.1f;
    // Caps the threshold at the attack health: escape 4, attack health 6 and a group term of 3 cut
    // the term to 2, so the dwarf considers retreat below 6.
    if (escape + group > attackHealth)
        group = attackHealth - escape;
    const float health = m_host->GetHealth();
    if (health >= escape + group)
        return false;
    return health < 0.5f || !m_host->IsBraveEnough(t);
}

// huntEnemy is a raw pointer, so it is handed out only while the guard still holds; read the
// target through here and not from the field.
IEnemyBase* WorkerFight::GetHuntTarget() const { return huntGuard || !huntEnemy ? huntEnemy : nullptr; }

void WorkerFight::StartHunt(IEnemyBase* target, const vec2i& cell)
{
    huntEnemy = target;
    // A target that is not a SafeRefContainer leaves the guard empty, and GetHuntTarget then
    // returns null although huntEnemy is set.
    huntGuard.Set(dynamic_cast<SafeRefContainer*>(target));
    huntRetries = 0;
    huntCell = cell;
}

// huntCell keeps its last value; only StartHunt replaces it.
void WorkerFight::ClearHuntTarget()
{
    huntEnemy = nullptr;
    huntGuard.Set(nullptr);
    huntRetries = 0;
}

int32_t WorkerFight::SkillOfKill(bool monster, bool animal, int32_t kind) const
{
    // The monster test wins when both flags are set, so the hunter skill is reached only by
    // animals that are not monsters.
    if (monster)
    {
        if (!rangedStance)
            return kind == Prop_arrow ? Prop_archer : Prop_swordsman;
        if (kind == Prop_arrow)
            return Prop_archer;
        if (kind == Prop_magic_fireball || kind == Prop_magic_spark)
            return Prop_mage;
        return 0;
    }
    return animal && kind == Prop_arrow ? Prop_hunter : 0;
}

void WorkerFight::CountKill(bool arrow, bool banshee)
{
    ++kills;
    if (kills >= kKillsForAchievement)
        StoreAchievements::SetAchievement("ACH_DWARF_KILLS");
    if (banshee)
        StoreAchievements::AddStat(10, "stat_ach_kill_banshee", 1);
    // The short circuit raises the shared counter for arrow kills only. It is static, so the total
    // spans all dwarves, unlike kills.
    if (arrow && ++s_arrowKills >= kKillsForAchievement)
        StoreAchievements::SetAchievement("ACH_ARCHERS_KILLS");
}

float WorkerFight::ShieldBlockChance(float swordsman)
{
    const float s = std::clamp(swordsman / 100.0f, 0.0f, 1.0f);
    // The curve rises fast and then flattens: 50 gives about 0.28 and 100 gives 0.4. Below roughly
    // 16 the lower bound of 0.1 applies, so even an unskilled dwarf has that chance.
    return std::clamp(0.4f * std::sin(s * std::numbers::pi_v<float> / 2.0f), 0.1f, 0.4f);
}

void WorkerFight::UpdateTimers(float dt)
{
    // The timer is not stopped at zero and keeps falling into negative values.
    underAttackTimer -= dt;
    if (m_host->GetState() != Activities::kStateAttacking)
        attackNotified = 0;
}

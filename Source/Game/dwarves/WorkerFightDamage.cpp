// The dwarf as an attackable object: the shield block, the damage it takes through its protections
// and caps, the counter-attack, what the damage it deals and its kills count for, and the research
// bonus on its maximum health.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/combat/TimedDamageBehaviour.h"
#include "Source/Game/combat/WaveLossHook.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
bool DamageIsOtherPlayersCopy(const Worker& dwarf)
{
    return GameSession::IsNetworkGame() && NetworkHelper::HlkClientExists() &&
           dwarf.GetOwnerPlayerIndex() != NetworkHelper::GetLocalPlayerIndex();
}

// The attackable kind of a fighter, and the tag of a foe that is to be fought before the others.
constexpr int32_t kFighterKind = 2;
constexpr const char* kPriorityTag = "enemy_priority";
} // namespace

void Worker::OnAttackBegin(IEnemyBase* attacker)
{
    if (!m_fight.shieldReady || m_fight.shieldBlockPending)
        return;
    if (attacker)
    {
        const GameObject* object = attacker->GetGameObject();
        if (!object)
            return;
        const float dx = object->GetTransform()->GetPosition().x - GetExactPosition().x;
        const int32_t side = dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
        if (side != GetFacing())
            return;
    }
    // A shield is an "armor" item in one of the two accessory slots.
    bool shield = false;
    for (int32_t slot : {6, 7})
        shield = shield || VoduvResource::HasProperty(m_record.slotItems[static_cast<size_t>(slot)], Prop_armor);
    if (!shield)
        return;
    if (Random::Float() <= ShieldBlockChance(GetSkillValue(Prop_swordsman)))
        m_fight.shieldBlockPending = 1;
}

// A blow: ignored while dead, held, invulnerable; lowered by the undead armour, a shield
// block, the armour and the ground, to a fifth while fleeing, capped at half the maximum
// health, dropped once the last 5 seconds' damage passes half the maximum health; then help is
// called, health lowered, death and the kill credit, or the counter-attack.
void Worker::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    if (GetState() == kStateDead || IsDead() || IsInvulnerable() || IsHeld())
        return;
    m_fight.underAttackTimer = kUnderAttackTime;
    float damage = amount;

    const bool undead = attacker && std::any_of(kUndeadTypes.begin(), kUndeadTypes.end(),
                                                [attacker](int32_t type) { return attacker->IsType(type); });
    if (undead)
        for (int32_t item : m_record.slotItems)
            if (const VoduvResource* resource = VoduvResource::Get(item);
                resource && resource->HasProperty(Prop_undead_armor))
                damage -= resource->properties.GetFloat(Prop_undead_armor, damage, 0.0f);

    // A dwarf a rider carries has no shield arm free. The block stays pending until the dwarf has
    // shown it ("shield_block", ended by the animation choice).
    if (m_fight.shieldBlockPending && m_fight.shieldReady && !IsHeldByRider())
    {
        m_fight.shieldReady = 0;
        if (kind == kDamageClose)
        {
            // The blow lands on the shield; a hard one may knock the dwarf down.
            if (damage >= 0.8f && Random::Float() < 0.3f)
                EnterFallStun();
            return;
        }
    }

    // The level's dwarf protection around the home point comes with the networked levels.
    damage = ScaleIncomingDamage(damage);
    if (World* world = GetWorld() ? GetWorld() : CurrentWorld)
    {
        const vec2i& cell = GetOccupiedCell();
        if (world->IsInside(cell.x, cell.y))
            if (const BlockType* block = world->GetFrontBlock(cell.x, cell.y);
                block && block->HasProperty(Prop_armoring))
                damage -= block->properties.GetFloat(Prop_armoring, damage, 0.0f);
    }
    if (GetActivity() == kActivityFleeing)
        damage *= 0.2f;
    damage = std::min(damage, m_maxHealth * 0.5f);

    auto* log = GetComponent<TimedDamageBehaviour>();
    if (!log)
    {
        log = new TimedDamageBehaviour(kDamageKeepWindow);
        AddComponent(log);
    }
    log->AddDamage(damage);
    if (log->SumRecent(kDamageWindow) > m_maxHealth * 0.5f)
        return;

    SendGlobalEvent(EventName("Worker_OnAttack"), Arguments1<Worker*>(this));
    IEnemyBase::ApplyDamage(attacker, damage, kind);
    if (damage > 0.0f)
    {
        CallForHelp(attacker, m_health - damage < GetAttackHealth());
        m_health -= damage;
        if (damage >= 0.2f)
            m_fight.pain = 1;
        if (!m_fight.attackNotified && attacker && !DamageIsOtherPlayersCopy(*this))
        {
            // The battle notice and the minimap's attack mark at the dwarf's cell, once per fight.
            m_fight.attackNotified = 1;
            RaiseTroubleEvent(kEventBattle);
            if (MiniMap* map = MiniMap::InstanceIfExists())
                map->AddAttackMarker(GetOccupiedCell());
        }
    }
    if (m_health <= 0.0f)
    {
        m_health = 0.0f;
        Die();
        if (attacker)
        {
            // A dwarf a hosted game's wave monster killed is a loss of its wave.
            WaveLossHook::Report(attacker);
            attacker->OnKill(this, kDamageClose);
            if (attacker->IsType(kTypeMite))
                StoreAchievements::SetAchievement("ACH_DWARF_KILLED_BY_MITE");
        }
        return;
    }
    // A held dwarf does not fight back.
    if (attacker && !IsHeldByRider() && !IsHeldByZombie())
        CounterAttack(attacker);
}

void Worker::CounterAttack(IEnemyBase* attacker)
{
    RememberAttacker(attacker, kUnderAttackTime);
    if (GameSession::GetNetworkMode() == 1 && !IsCellAllowed(GetOccupiedCell()))
        return;
    VoduvResource* weapon = VoduvResource::Get(ChooseBestItem(Prop_attack));
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if (weapon && weapon->HasProperty(Prop_missile))
    {
        m_fight.rangedStance = 1;
        // A staff fights at range only with a spell to cast; one whose earlier spell still waits
        // keeps its target.
        bool chosenWhilePending = false;
        if (weapon->HasProperty(Prop_magic_staff))
        {
            const bool pending = m_fight.healingResource != -1;
            const bool chosen = ChooseSpell(weapon, 1.0f);
            m_fight.rangedStance = chosen ? 1 : 0;
            chosenWhilePending = chosen && pending;
        }
        if (!chosenWhilePending && !GetAttackTarget())
        {
            SetAttackTarget(attacker);
            EngageTarget();
            return;
        }
        const bool moving = state != kStateStanding;
        if (state == kStateAttacking || !AllDone() ||
            ((activity == kActivityFight || activity == kActivityFleeing) && moving))
            return;
        SetAttackTarget(attacker);
        PositionForShot();
        return;
    }
    IEnemyBase* target = GetAttackTarget();
    if (state == kStateAttacking && target && !target->IsType(kCategoryBuilding))
        return;
    if (target == attacker && state != kStateTimedIdle)
        return;
    if ((state == kStateWaitingForPath && activity == kActivityFight) || state == kStateToLeftSide ||
        state == kStateToRightSide)
        return;
    // A marked foe that fights, or one that asks to be fought first, is left only for another
    // marked one.
    if (target && target->IsMarked() && !attacker->IsMarked())
    {
        const GameObject* object = target->GetGameObject();
        if (target->GetKind() == kFighterKind || (object && object->HasTag(HashString(kPriorityTag))))
            return;
    }
    SetAttackTarget(attacker);
    EngageTarget();
    if (GetActivity() != kActivityFight)
        Flee(attacker);
}

void Worker::OnDamageDealt(IEnemyBase* victim, float amount)
{
    if (DamageIsOtherPlayersCopy(*this) || amount <= 0.0f)
        return;
    // The damage a biome level's match counts (the counters keep only a biome level's figures).
    MatchStatistics::Add(MatchStatistics::kDamageDealt, amount);
    const float maximum = victim ? victim->GetMaxHealth() : amount;
    const float experience = std::min(amount, maximum) / 10.0f * 200.0f;
    CharLevels::Instance()->AddPoints(static_cast<int32_t>(experience));
}

void Worker::OnKill(IEnemyBase* victim, int32_t kind)
{
    if (!victim || DamageIsOtherPlayersCopy(*this))
        return;
    if (victim->IsType(kTypeOpposingDwarf))
        MatchStatistics::Add(MatchStatistics::kPartnerDwarvesKilled, 1.0f);
    else if (victim->IsType(kTypeBattleEntity))
        MatchStatistics::Add(MatchStatistics::kPoints, MatchStatistics::kPointsEnemyBuilding);
    const bool monster = victim->IsType(kCategoryMonster);
    if (const int32_t skill = m_fight.SkillOfKill(monster, !monster && victim->IsType(kCategoryAnimal), kind))
        GrowSkill(skill, 1.0f);
    m_fight.killScore += 1.0f;
    m_fight.CountKill(kind == Prop_arrow, victim->IsType(kTypeBanshee));
}

// Listens to the blackboard's "library_healt" for the dwarf's life (the start hook); the
// listener outlives no dwarf: it does nothing once the dwarf is gone.
void Worker::ListenToHealthBonus()
{
    // The blackboard keeps its listeners for good, so the listener follows the dwarf by a guard.
    auto guard = std::make_shared<SafeRef<SafeRefContainer>>(this);
    Blackboard::Subscribe(HashString("library_healt"), new Blackboard::Listener([guard](const SimpleVariant& value) {
                              if (auto* dwarf = dynamic_cast<Worker*>(guard->Get()))
                                  dwarf->OnHealthBonusChanged(value);
                          }));
}

// The research bonus in percent of the base maximum health.
void Worker::OnHealthBonusChanged(const SimpleVariant& value)
{
    m_maxHealth = m_body.baseMaxHealth * (1.0f + value.AsFloat(0.0f) / 100.0f);
}

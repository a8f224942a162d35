// The combat layer: the attack target, the attacker memory and the think step.
#include "Source/Game/combat/Battle.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "core/Config.h"

#include <algorithm>

namespace
{
// The object whose death ends a record or a target: the attackable object's own game object or
// behaviour; null for a bare attackable side.
SafeRefContainer* GuardTarget(IEnemyBase* object) { return object ? dynamic_cast<SafeRefContainer*>(object) : nullptr; }

// The cell of the attackable object's game object; (0, 0) without one.
vec2i CellOf(const IEnemyBase* object)
{
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    return owner ? owner->GetTransform()->GetCell() : vec2i(0, 0);
}

uint64_t NetworkIdOf(const IEnemyBase* object)
{
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    const BaseIdentifierItem* identity = owner ? owner->GetIdentity() : nullptr;
    return identity ? identity->GetIdentifier() : 0;
}
} // namespace

// The creature joins the attackable registry when it is made and leaves it before its own members
// are destroyed, so that no query meets it half taken apart.
Battle::Battle(const String& kindName, World* world) : AI(kindName, world) {}

Battle::~Battle()
{
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->Unregister(this);
}

void Battle::ChangeHealth(float delta) { AI::SetHealth(std::clamp(AI::GetHealth() + delta, 0.0f, AI::GetMaxHealth())); }

void Battle::Update(float dt)
{
    RunFirstUpdate(dt);
    UpdateAffecters(dt);
    AI::Update(dt);
}

void Battle::PlayCurrentAnimation(bool loop) { AI::PlayCurrentAnimation(loop); }

IEnemyBase* Battle::GetAttackTarget() const
{
    // A target whose object died is gone; a bare attackable side has no object to watch.
    return m_targetWatched && !m_targetGuard ? nullptr : m_attackTarget;
}

void Battle::SetAttackTarget(IEnemyBase* target)
{
    m_attackTarget = target;
    m_targetGuard.Set(GuardTarget(target));
    m_targetWatched = m_targetGuard.Get() != nullptr;
    m_targetId = NetworkIdOf(target);
}

bool Battle::ClearTarget()
{
    const bool had = GetAttackTarget() != nullptr;
    SetAttackTarget(nullptr);
    return had;
}

bool Battle::CanKeepTarget(IEnemyBase* target) const
{
    if (!target || !target->IsAlive())
        return false;
    if (GetState() == kStateAttacking)
        if (const auto* creature = dynamic_cast<const AI*>(target);
            creature && creature->GetActivity() == kActivityFleeing)
        {
            const int64_t radius = GetRadius();
            if (target->CellDistanceSqTo(GetOccupiedCell()) > radius * radius)
                return false;
        }
    return true;
}

void Battle::ResetBattle()
{
    m_timedAttackers.clear();
    m_stayingAttackers.clear();
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    const uint64_t id = m_targetId;
    SetAttackTarget(id != 0 && enemies ? enemies->FindByIdRef(id) : nullptr);
}

void Battle::ForgetGone(std::vector<AttackerRecord>& list)
{
    std::erase_if(list, [](const AttackerRecord& record) { return record.guard && !*record.guard; });
}

bool Battle::Contains(const std::vector<AttackerRecord>& list, const IEnemyBase* object)
{
    return std::any_of(list.begin(), list.end(), [object](const AttackerRecord& record) {
        return record.attacker == object && (!record.guard || *record.guard);
    });
}

void Battle::Remove(std::vector<AttackerRecord>& list, const IEnemyBase* object)
{
    std::erase_if(list, [object](const AttackerRecord& record) { return record.attacker == object; });
}

void Battle::RememberAttacker(IEnemyBase* attacker, float keepTime)
{
    if (!attacker)
        return;
    Remove(m_timedAttackers, attacker);
    Remove(m_stayingAttackers, attacker);
    AttackerRecord record;
    record.attacker = attacker;
    if (SafeRefContainer* target = GuardTarget(attacker))
        record.guard = std::make_unique<SafeRef<SafeRefContainer>>(target);
    record.keepTime = keepTime;
    record.cell = CellOf(attacker);
    (keepTime < 0.0f ? m_stayingAttackers : m_timedAttackers).push_back(std::move(record));
}

bool Battle::IsRememberedAttacker(const IEnemyBase* object) const
{
    return object && (Contains(m_timedAttackers, object) || Contains(m_stayingAttackers, object));
}

void Battle::UpdateBattle(float dt)
{
    ForgetGone(m_timedAttackers);
    ForgetGone(m_stayingAttackers);
    for (AttackerRecord& record : m_timedAttackers)
        record.keepTime -= dt;
    std::erase_if(m_timedAttackers, [](const AttackerRecord& record) { return record.keepTime <= 0.0f; });
    // Only attackers with an object have a cell to leave.
    std::erase_if(m_stayingAttackers,
                  [](const AttackerRecord& record) { return record.guard && CellOf(record.attacker) != record.cell; });

    m_thinkTimer += dt;
    if (m_thinkTimer < m_thinkInterval)
        return;
    m_thinkTimer = 0.0f;
    if (IEnemyBase* target = GetAttackTarget(); target && !CanKeepTarget(target))
        ClearTarget();
    if (!CanFight())
        return;
    CheckPathBlocker();
    IEnemyBase* target = GetAttackTarget();
    const Config* config = Config::InstanceIfExists();
    if (target && config && config->cancelmisscount > 0 && target->GetMissCount() >= config->cancelmisscount)
    {
        ClearTarget();
        target = GetAttackTarget();
    }
    if (target)
    {
        if (ShouldRetreat(target))
            Retreat(target);
        else
            ApproachTarget();
        return;
    }
    IEnemyBase* candidate = FindTarget();
    if (!candidate)
        return;
    WakeForCombat();
    if (WantsToAttack(candidate))
    {
        SetAttackTarget(candidate);
        EngageTarget();
    }
    else if (ShouldRetreat(candidate))
        Retreat(candidate);
}

void Battle::RefreshEquipmentSlots(bool hideAll)
{
    std::vector<Ref<IAnimation>>& animations = GetAnimations();
    IAnimation* current = GetCurrentAnimation();
    for (const Ref<IAnimation>& animation : animations)
        if (animation && (hideAll || animation.Get() != current))
            animation->Stop();
    if (current && !hideAll && !current->IsPlaying())
        PlayCurrentAnimation(true);
}

void Battle::SaveState(IByteStream& stream) { AI::SaveState(stream); }

bool Battle::LoadState(IByteStream& stream) { return AI::LoadState(stream); }

bool Battle::HandleNetMessage(const uint8_t* data, size_t size) { return IEnemyBase::HandleNetMessage(data, size); }

bool Battle::HasLivingAttackerNear(const vec2i& cell, int64_t belowSq) const
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    for (const std::vector<AttackerRecord>* list : {&m_timedAttackers, &m_stayingAttackers})
        for (const AttackerRecord& record : *list)
        {
            if (!record.attacker || (record.guard && !*record.guard))
                continue;
            if ((enemies && !enemies->IsActive(record.attacker)) || !record.attacker->IsAlive())
                continue;
            if (record.attacker->CellDistanceSqTo(cell) < belowSq)
                return true;
        }
    return false;
}

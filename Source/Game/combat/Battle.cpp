// The combat layer: the target, the two memories and the attack cycle.
#include "Source/Game/combat/Battle.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/Config.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// The safe references to a fighter it has room for from the start.
constexpr size_t kFighterRefsRoom = 16;
// Room for the objects a fighter ignores or has seen flee at once, so that a strike in play that
// makes it ignore its attacker allocates nothing.
constexpr size_t kMemoryRoom = 4;
// The object whose death ends a target: the attackable's own game object or behaviour; null for
// a bare attackable side.
SafeRefContainer* GuardTarget(IEnemyBase* object) { return object ? dynamic_cast<SafeRefContainer*>(object) : nullptr; }

float DoAgainTime()
{
    const Config* config = Config::InstanceIfExists();
    return config ? config->doagaintime : 0.0f;
}

// A creature's activity, or 0 for another attackable.
int32_t ActivityOf(const IEnemyBase* object)
{
    const auto* creature = dynamic_cast<const AI*>(object);
    return creature ? creature->GetActivity() : 0;
}

// The attackable's width and height: a creature's "params/width" and "height", else 60 x 60.
vec2i SizeOf(const IEnemyBase* object)
{
    if (const auto* creature = dynamic_cast<const AI*>(object))
        return vec2i(creature->GetWidth(), creature->GetHeight());
    return vec2i(60, 60);
}

int8_t FacingOf(const IEnemyBase* object)
{
    const auto* creature = dynamic_cast<const AI*>(object);
    return creature ? creature->GetFacing() : 0;
}

bool HasPriorityTag(const IEnemyBase* object)
{
    static const HashString kPriority("enemy_priority");
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    return owner && owner->HasTag(kPriority);
}
} // namespace

// The creature joins the attackable registry when it is made and leaves it before its own members
// are destroyed, so that no query meets it half taken apart.
Battle::Battle(const String& kindName, World* world) : AI(kindName, world)
{
    m_halfCell = CellSize() / 2.0f;
    // The attackable layer of the object queries.
    SetLayerMask(GetLayerMask() | kAttackableLayer);
    // Room for the safe references of the fighters that take it as their target, so that a fight
    // that starts allocates nothing.
    ReserveRefs(kFighterRefsRoom);
    m_ignoreList.reserve(kMemoryRoom);
    m_fleeList.reserve(kMemoryRoom);
}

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

// ---- The target ----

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
    m_targetId = target ? target->GetNetworkId() : 0;
}

IEnemyBase* Battle::GetSecondTarget() const { return m_secondWatched && !m_secondGuard ? nullptr : m_secondTarget; }

void Battle::SetSecondTarget(IEnemyBase* object)
{
    m_secondTarget = object;
    m_secondGuard.Set(GuardTarget(object));
    m_secondWatched = m_secondGuard.Get() != nullptr;
}

bool Battle::ClearTarget()
{
    if (IEnemyBase* target = GetAttackTarget())
        target->SetMissCount(0);
    SetAttackTarget(nullptr);
    AI::SetActivity(kActivityNone);
    AI::SetState(kStateStanding);
    m_provoked = false;
    return true;
}

void Battle::DropTarget()
{
    SetAttackTarget(nullptr);
    AI::SetActivity(kActivityNone);
    AI::SetState(kStateStanding);
}

bool Battle::CanKeepTarget(IEnemyBase* target) const
{
    if (!target || target->IsOutOfReach())
        return false;
    if (GetActivity() != kActivityAttack)
        return true;
    if (ActivityOf(target) == kActivityFleeing)
    {
        const int64_t radius = GetRadius();
        if (target->CellDistanceSqTo(GetCell()) > radius * radius)
            return false;
    }
    return true;
}

void Battle::ResetBattle()
{
    m_ignoreList.clear();
    m_fleeList.clear();
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    const uint64_t id = m_targetId;
    SetAttackTarget(id != 0 && enemies ? enemies->FindById(id) : nullptr);
}

// ---- The steps the species answer ----

void Battle::OnTargetFound(IEnemyBase* candidate)
{
    (void)candidate;
    WakeForCombat();
}

void Battle::StartAttack() { EngageTarget(); }

bool Battle::CanEngage(IEnemyBase* candidate) { return WantsToAttack(candidate); }

bool Battle::ShouldGiveUp(IEnemyBase* target) { return ShouldRetreat(target); }

void Battle::OnCannotEngage(IEnemyBase* object) { Retreat(object); }

void Battle::OnNoTarget() { CheckPathBlocker(); }

bool Battle::CanSeekTarget() { return CanFight(); }

void Battle::ChaseTarget() { ApproachTarget(); }

int32_t Battle::GetQueuePosition() const
{
    if (!GetAttackTarget() || !s_queueCounter)
        return 0;
    return s_queueCounter(*this);
}

// ---- The memories ----

Battle::MemoryEntry Battle::MakeEntry(IEnemyBase* object, float keepTime) const
{
    MemoryEntry entry;
    entry.id = object->GetNetworkId();
    entry.object = object;
    entry.cell = object->GetCell();
    entry.time = WorldClock;
    entry.keepTime = keepTime < 0.0f ? DoAgainTime() : keepTime;
    return entry;
}

const Battle::MemoryEntry* Battle::FindEntry(const std::vector<MemoryEntry>& list, const IEnemyBase* object)
{
    // Objects are matched by network id; two objects that have none are told apart by address.
    const uint64_t id = object ? object->GetNetworkId() : 0;
    for (const MemoryEntry& entry : list)
        if (id != 0 ? entry.id == id : entry.object == object)
            return &entry;
    return nullptr;
}

void Battle::IgnoreTarget(IEnemyBase* object, float keepTime)
{
    if (!object || FindEntry(m_ignoreList, object))
        return;
    m_ignoreList.push_back(MakeEntry(object, keepTime));
}

void Battle::NoteFleeSeen(IEnemyBase* object)
{
    if (!object || FindEntry(m_fleeList, object))
        return;
    m_fleeList.push_back(MakeEntry(object, kDefaultKeepTime));
}

bool Battle::Holds(const MemoryEntry& entry, const IEnemyBase* object)
{
    const float age = WorldClock - entry.time;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    // Where the object stands is asked only while it is registered (alive as an object).
    const bool registered = entry.object == object && (!enemies || enemies->Contains(object));
    const bool onCell = registered && object->GetCell() == entry.cell;
    return (onCell || age <= entry.keepTime) && age <= 3.0f * DoAgainTime();
}

bool Battle::IsIgnoredNow(const IEnemyBase* object) const
{
    if (!object)
        return true;
    const MemoryEntry* entry = FindEntry(m_ignoreList, object);
    return entry && Holds(*entry, object);
}

bool Battle::IsIgnored(const IEnemyBase* object)
{
    if (!object)
        return true;
    MemoryEntry* entry = FindEntry(m_ignoreList, object);
    if (!entry)
        return false;
    if (Holds(*entry, object))
        return true;
    // The last entry takes the stale one's place.
    *entry = m_ignoreList.back();
    m_ignoreList.pop_back();
    return false;
}

void Battle::ForgetIgnored(const IEnemyBase* object)
{
    if (MemoryEntry* entry = FindEntry(m_ignoreList, object))
    {
        *entry = m_ignoreList.back();
        m_ignoreList.pop_back();
    }
}

void Battle::DropUnregistered(std::vector<MemoryEntry>& list)
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    // The pointer of an object that left the registry is never followed.
    std::erase_if(list, [enemies](const MemoryEntry& entry) {
        if (!entry.object)
            return true;
        if (enemies && !enemies->Contains(entry.object))
            return true;
        return !entry.object->IsAlive();
    });
}

bool Battle::HasLivingAttackerNear(const vec2i& cell, int64_t belowSq) const
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    for (const std::vector<MemoryEntry>* list : {&m_ignoreList, &m_fleeList})
        for (const MemoryEntry& entry : *list)
        {
            if (!entry.object || (enemies && !enemies->Contains(entry.object)) || !entry.object->IsAlive())
                continue;
            if (entry.object->CellDistanceSqTo(cell) < belowSq)
                return true;
        }
    return false;
}

// ---- The attack cycle ----

void Battle::UpdateBattle(float dt)
{
    m_thinkTimer += dt;
    if (m_thinkTimer < m_thinkInterval)
        return;
    const float elapsed = m_thinkTimer;
    m_thinkTimer = 0.0f;

    // 1. Nothing while dead, held or out of play.
    if (GetState() == kStateDead || IsHeld() || IsDead())
        return;
    // 2.
    if (m_resetPending)
    {
        m_resetPending = false;
        ResetBattle();
    }
    if (m_turnTimer > 0.0f)
        m_turnTimer -= elapsed;
    // 3.
    DropUnregistered(m_fleeList);
    DropUnregistered(m_ignoreList);
    // 4. The candidate is held until the end of the step (the registry keeps it).
    IEnemyBase* candidate = FindTarget();
    // 5.
    if (candidate && GetActivity() == kActivityFleeing)
        NoteFleeSeen(candidate);
    // 6. A marked hostile or priority candidate takes the place of an unmarked target.
    if (IEnemyBase* target = GetAttackTarget(); GetActivity() == kActivityAttack && target && !target->IsMarked() &&
                                                candidate && candidate->IsMarked() &&
                                                (candidate->GetHostility() == kHostile || HasPriorityTag(candidate)))
        DropTarget();

    IEnemyBase* target = GetAttackTarget();
    bool noFight = true;
    if (GetActivity() != kActivityAttack)
    {
        // 7.
        if (GetState() == kStateAttacking)
            AI::SetState(kStateStanding);
        const int32_t activity = GetActivity();
        const bool idleDone = activity != kActivityTimedIdle || GetIdleTimer() > 1.0f;
        const bool fleeing = activity == kActivityFleeing && !m_provoked;
        const bool standing = IsOnGround() || !HasGravity() || GetState() == kStateClimbing;
        if (idleDone && CanSeekTarget() && !fleeing && activity != kActivityEscaping && !target && standing)
        {
            if (candidate)
            {
                OnTargetFound(candidate);
                if (CanEngage(candidate))
                {
                    m_fleeList.clear();
                    SetAttackTarget(candidate);
                    m_targetCell = candidate->GetCell();
                    StartAttack();
                }
                else
                    OnCannotEngage(candidate);
            }
            return;
        }
    }
    else if (target)
        noFight = RunAttack(target);
    if (!noFight)
        return;

    // 9. No fight.
    OnNoTarget();
    target = GetAttackTarget();
    const int32_t activity = GetActivity();
    if (activity == kActivityAttack && !target)
    {
        AI::SetActivity(kActivityNone);
        AI::SetState(kStatePathBroken);
    }
    else if (activity != kActivityAttack && activity != kActivityTimedIdle && target)
        SetAttackTarget(nullptr);
    if (GetActivity() == kActivityFleeing && GetState() == kStateArrived)
    {
        AI::SetState(kStateStanding);
        AI::SetActivity(kActivityNone);
    }
    else if (GetActivity() == kActivityNone && GetState() == kStateAttacking)
        AI::SetState(kStateStanding);
}

bool Battle::RunAttack(IEnemyBase* target)
{
    // 8.1
    if (ShouldGiveUp(target))
    {
        OnCannotEngage(target);
        return false;
    }
    // 8.2 The reach, in whole units.
    const int32_t q = GetQueuePosition();
    const int32_t w = GetWidth();
    const int32_t tw = SizeOf(target).x;
    const int32_t reach = w * q / 2 + (tw + w) / 2 + w / 3;
    const vec2f at = target->GetPosition();
    const vec2f own = GetPosition();
    const int32_t dx = std::abs(static_cast<int32_t>(at.x) - static_cast<int32_t>(own.x));
    const int32_t dy = std::abs(static_cast<int32_t>(at.y) - static_cast<int32_t>(own.y));
    const float cell = CellSize();
    const bool tooHigh = static_cast<float>(dy) > cell * m_verticalReach;
    const int32_t closeReach = static_cast<float>(dy) <= cell / 2.0f ? reach : reach / 2;
    const bool close = dx <= closeReach && !tooHigh;
    const bool inRange = static_cast<float>(dx) <= static_cast<float>(reach) + m_halfCell && !tooHigh;
    // 8.3 A target that moved on is chased again, where the creature may go.
    if (!inRange && target->GetCell() != m_targetCell)
    {
        const vec2i goal = target->GetCell();
        if (CanEnterCell(goal.x, goal.y, false, false))
        {
            m_targetCell = goal;
            ChaseTarget();
            return false;
        }
    }
    // 8.4
    if (GetState() == kStateStanding)
        AI::SetActivity(kActivityNone);
    if (GetState() == kStateAttacking && !CanKeepTarget(target))
    {
        ClearTarget();
        return false;
    }
    // 8.5
    if (GetState() == kStateWalking && !m_isRanged && close)
        AI::SetState(kStatePathBroken);
    // 8.6
    if (GetState() == kStateArrived)
    {
        m_lastTurnDirection = GetFacing();
        if (m_isRanged)
        {
            StepToward(target);
            if (!IsMovementState18To20(GetState()))
                AI::SetState(kStateAttacking);
        }
        else
        {
            m_sideStep = false;
            if (q >= kQueueLimit)
            {
                IgnoreTarget(target);
                DropTarget();
                return false;
            }
            if (close)
                AI::SetState(kStateAttacking);
            else if (at.x > own.x)
                EnterState20(kStateAttacking);
            else if (at.x < own.x)
                EnterState19(kStateAttacking);
            else
                AI::SetState(kStateStanding);
        }
    }
    // 8.7
    if (GetState() != kStateAttacking)
        return true;
    // 8.8
    FaceTarget(target, dx, closeReach);
    // 8.9
    if (!inRange)
    {
        if (!m_isRanged)
        {
            if (target->GetTypeCode() == kTrainingDeviceType)
            {
                StartAttack();
                return false;
            }
            SetSecondTarget(target);
            DropTarget();
            return false;
        }
    }
    else if (!m_isRanged && q >= kQueueLimit)
    {
        IgnoreTarget(target, 1.0f);
        DropTarget();
        return false;
    }
    // 8.10
    if (target->IsAlive())
    {
        const Config* config = Config::InstanceIfExists();
        if (m_isRanged && config && target->GetMissCount() >= config->cancelmisscount)
        {
            IgnoreTarget(target);
            ClearTarget();
            return false;
        }
        return true;
    }
    IgnoreTarget(target);
    ClearTarget();
    return false;
}

void Battle::StepToward(IEnemyBase* target)
{
    const vec2f at = target->GetPosition();
    const vec2f own = GetPosition();
    const vec2i targetCell = target->GetCell();
    const vec2i cell = GetCell();
    if (targetCell.y == cell.y || at.x == own.x)
        return;
    int32_t toward = at.x > own.x ? 1 : -1;
    // A target above: step away from it when the cell above is free, so that the shot clears.
    if (targetCell.y < cell.y)
        if (GetMoveWorld() && IsCellAboveFree(cell))
            toward = -toward;
    if (toward > 0)
        EnterState20(kStateAttacking);
    else
        EnterState19(kStateAttacking);
    m_sideStep = true;
}

void Battle::FaceTarget(IEnemyBase* target, int32_t dx, int32_t closeReach)
{
    const float tx = target->GetPosition().x;
    const float x = GetPosition().x;
    int8_t wanted = tx > x ? 1 : (tx < x ? -1 : static_cast<int8_t>(-FacingOf(target)));
    if (wanted == 0)
        wanted = GetFacing();
    if (GetFacing() == wanted)
        m_lastTurnDirection = GetFacing();
    else if (m_turnTimer > 0.0f)
        SetFacing(m_lastTurnDirection);
    else
    {
        m_lastTurnDirection = wanted;
        SetFacing(wanted);
        m_turnTimer = kTurnInterval;
    }
    // A melee creature too close to a target that fights back backs off at half its walk.
    vec2f velocity = GetVelocity();
    if (!m_isRanged && dx < closeReach && ActivityOf(target) == kActivityAttack)
        velocity.x = static_cast<float>(-(GetFacing() * GetWalkSpeed()) / 2);
    else
        velocity.x = 0.0f;
    SetVelocity(velocity);
}

// ---- Animations and saving ----

void Battle::RefreshEquipmentSlots(bool hideAll)
{
    std::vector<Ref<IAnimation>>& animations = GetAnimations();
    IAnimation* current = GetCurrentAnimation();
    for (const Ref<IAnimation>& animation : animations)
        if (animation && (hideAll || animation.Get() != current))
            animation->Stop();
    // The current one starts again, looping, only when it never ran or is a loop that stopped: an
    // animation played once that has come to its end stays ended, so its end can be seen.
    if (current && !hideAll)
    {
        const bool neverStarted = !current->IsPlaying() && !current->IsFinished() && !current->IsPaused();
        if (neverStarted || (current->IsLooping() && !current->IsPlaying() && !current->IsPaused()))
            PlayCurrentAnimation(true);
    }
}

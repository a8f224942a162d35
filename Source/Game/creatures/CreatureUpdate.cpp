// The creature's frame and its two movement activities (go to a cell, wander), the portal march
// and the replica's step.
#include "Source/Game/creatures/Creature.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/creatures/AnimalTrapEntity.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/FarmManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/CollisionManager.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <cmath>

namespace
{
const uint32_t kParamCatchByFarm = HashName("NET_PARAM_CATCH_BY_FARM");
// The sound slot of "sounds/step".
constexpr int32_t kStepSoundSlot = 5;
// The number of the "escape" animation.
constexpr int32_t kAnimEscape = 24;
// The level temperature of a cold climate.
constexpr int32_t kColdClimate = 0;
// How near the cell's centre a creature on a holding block counts as centred, in world units.
constexpr float kHoldCentring = 5.0f;

// The number of the "dies_end" animation.
int32_t DiesEndAnimation()
{
    static const int32_t number = AI::AnimationNumber("dies_end");
    return number;
}

// The wander's walk: a given reach, to one side, with no goal cell. The path request makes one
// without a reach only when none is given, which the wander never does.
class WanderWalk : public PathWalk
{
public:
    WanderWalk(AI* owner, PathContainer* container, int32_t reach = 0) : PathWalk(owner, container, reach) {}
};
} // namespace

void Creature::StopMoving()
{
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}

void Creature::UpdateAttachedEffects()
{
    Effecter* effects = Effecter::InstanceIfExists();
    const bool gone = IsGone();
    for (size_t i = 0; i < m_attachedEffects.size();)
    {
        const int32_t handle = m_attachedEffects[i];
        if (gone && effects)
            effects->Stop(handle);
        if (gone || !effects || effects->IsFinished(handle))
        {
            m_attachedEffects.erase(m_attachedEffects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        effects->SetPositionStatic(handle, GetPosition());
        ++i;
    }
}

void Creature::Update(float dt)
{
    World* world = GetMoveWorld();
    const vec2i cell = GetCell();
    // Fire burns a creature that burns.
    if (m_burnsInFire)
        if (const FireManager* fire = FireManager::InstanceIfExists(); fire && fire->IsBurning(cell))
            SetHealth(AI::GetHealth() - 0.1f * dt);

    if (GameSession::IsNetworkGame())
        SetBool(kParamCatchByFarm, m_caughtByFarm);
    UpdateFreezing();

    m_goToCooldown -= dt;
    m_wanderCooldown -= dt;
    if (m_blockCheckCooldown > 0.0f)
        m_blockCheckCooldown -= dt;

    // The life time: an invisible creature leaves without the death effects.
    if (m_lifeTime != -1.0f)
    {
        m_lifeTime -= dt;
        if (m_lifeTime <= 0.0f)
        {
            if (GetAlpha() > 1)
                Die();
            else
                AI::Die();
        }
    }

    // The hearts follow the health (they show only a change).
    EnergyUI::SetValue(dt, AI::GetHealth());
    UpdateAnimationEvents();
    UpdateAttachedEffects();
    if (m_speciesTimer != -1.0f)
        m_speciesTimer -= dt;
    FitIntoHole(world);
    // A corpse lies behind the living.
    if (IsGone())
        m_drawLayer = kLayerCorpse;
    LieDown(world);

    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        if (m_effect != -1)
            effects->SetPositionStatic(m_effect, GetPosition());
        if (m_boneEffect != -1 && !m_boneEffectBone.empty())
            effects->SetPositionStatic(m_boneEffect, GetBonePoint(m_boneEffectBone));
    }

    UpdateHoldingBlock(world);
    // Set anew each frame, so the affecters' factor never builds up over frames.
    SetSpeedFactor(m_holdSpeed * GetSpeed());

    if (GetState() != kStateTimedIdle && GetState() != kStateCentring)
    {
        // A farm animal being sheared, or marked to be, stands still.
        if (m_caughtByFarm && (m_cutting || (IsMarked() && GetMarkKind() == kMarkScissors)))
            EnterIdle(0, 0, 5.0f);
        // An animal that a trap holds stays idle in its cage.
        if (world && world->IsInside(cell.x, cell.y))
            if (const AnimalTrapEntity* trap = FindAnimalTrapAtCell(cell); trap && trap->GetCaughtId() != 0)
                if (const BaseIdentifierItem* identity = GetIdentity();
                    identity && identity->GetIdentifier() == trap->GetCaughtId())
                    EnterIdle(0, 0, 5.0f);
    }

    if (m_cutting)
    {
        m_cuttingTimer -= dt;
        if (m_cuttingTimer <= 0.0f)
        {
            m_cutting = false;
            StopMoving();
        }
    }

    UpdateFarmAndOrders(world, cell);

    // Lava and sea water kill.
    if (world && world->IsInside(cell.x, cell.y))
    {
        const CellPos at{cell.x, cell.y};
        if (Water::IsLavaCell(*world, at) ||
            (world->FrontBlockHasProperty(cell.x, cell.y, Prop_sea_water) && Water::GetWaterLevel(*world, at) > 0))
            Die();
    }

    if (m_useGoToHandling)
        UpdateGoToHandling();

    Battle::Update(dt);
    // The combat layer's frame: the missiles that fly into the creature, then the owner's state
    // for the other machines' copies (only in a network game).
    UpdateMissileHits();
    SendNetState(dt);

    if (IsOnGround())
        m_holdTimer = -1.0f;

    // The corpse goes once its fade has ended.
    if (GetState() == kStateDead && !IsRemovable() && !IsAnyPlaying() && !KeepsBodyWhenDead())
        AI::Die();

    UpdatePortalMarch();
    PlayStepOnEvent();
}

void Creature::FitIntoHole(const World* world)
{
    if (!world || !IsOnGround() || (IsActiveMovementState(GetState()) && !IsGone()))
        return;
    if (!(GetVelocity() == vec2f(0.0f, 0.0f)) || GetAnimationIndex() == DiesEndAnimation())
        return;
    // A body that rests on the edges of a hole no wider than a cell would stay there: set into the
    // hole's column, it falls.
    const vec2i cell = GetCell();
    if (world->IsCellBlockedAt(cell.x, cell.y + 1))
        return;
    if (!CollisionManager::IsEmpty() && CollisionManager::Query(cell).code != 0)
        return;
    const int32_t size = world->GetCellSize();
    const int32_t half = GetWidth() / 2;
    const int32_t left = cell.x * size;
    vec2f at = GetExactPosition();
    at.x = at.x < static_cast<float>(left + size / 2) ? static_cast<float>(left + half + 1)
                                                      : static_cast<float>(left + size - half - 1);
    SetExactPosition(at);
}

bool Creature::IsHeldBy(const BlockType* block) const
{
    return block && block->properties.HasFlag(Prop_creature) &&
           IsAnyTypeInList(block->properties.FindValue(Prop_creature).kinds);
}

vec2f Creature::GetBonePoint(const String& bone) const
{
    const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(GetCurrentAnimation());
    if (!skeleton || bone.empty())
        return GetPosition();
    return GetPosition() + skeleton->GetBonePosition(bone.c_str(), GetFacing(), 1.0f);
}

void Creature::UpdateHoldingBlock(const World* world)
{
    const vec2i cell = GetCell();
    const BlockType* block = world ? world->GetBlockAt(cell.x, cell.y) : nullptr;
    if (!IsHeldBy(block))
    {
        m_holdAligned = false;
        if (m_holdTimer <= 0.0f)
            m_holdSpeed = 1.0f;
        return;
    }
    // A held creature of a listed type on the cell keeps the block's hold.
    if (const MonstersManager* monsters = MonstersManager::InstanceIfExists())
        for (const Creature* other : monsters->GetCreatures())
            if (other->GetCell() == cell && !other->IsDying() && other->IsHeldBy(block) && other->m_holdSpeed == 0.0f)
                return;
    m_holdTimer = -1.0f;
    m_holdSpeed = 1.0f;
    const float centre = static_cast<float>(cell.x * world->GetCellSize() + world->GetCellSize() / 2);
    if (std::fabs(GetPosition().x - centre) < kHoldCentring)
        m_holdAligned = true;
    else if (!m_holdAligned)
        return;
    const float speed = block->properties.GetFloat(Prop_speed, 1.0f, 100.0f);
    m_holdSpeed = speed;
    if (speed == 0.0f)
        SetVelocity(vec2f(0.0f, 0.0f));
}

void Creature::UpdateFreezing()
{
    if (!dynamic_cast<const SpineAniWrapper*>(GetCurrentAnimation()))
        return;
    if (AffecterContainer::IsFrozen())
        PauseAnimation(true);
    else if (!IsMovementState6To8(GetState()))
        PauseAnimation(false);
}

void Creature::LieDown(const World* world)
{
    // The lying body takes the cell's width, less a margin, and the box of its height.
    if (world && GetAnimationIndex() == DiesEndAnimation())
        SetSize(world->GetCellSize() - 3, GetHeight());
}

void Creature::UpdateAnimationEvents()
{
    IAnimation* playing = GetCurrentAnimation();
    if (!playing)
        return;
    // The attack warning: the target may prepare a dodge.
    if (GetState() == kStateAttacking && playing->GetEvent() == "attack_begin")
        if (IEnemyBase* target = GetAttackTarget())
        {
            playing->ClearEvent();
            target->OnAttackBegin(this);
        }
    // A breath cloud at the mouth on a cold level; the event stays for the others that read it.
    if (!m_coldBreath.empty() && playing->GetEvent() == "breath")
        if (const LevelConfig* level = LevelConfig::InstanceIfExists();
            level && level->GetTemperatureIndex() == kColdClimate)
        {
            const auto width = static_cast<float>(GetWidth());
            const auto height = static_cast<float>(GetHeight());
            const vec2f at = GetPosition();
            const vec2f mouth(at.x - 0.4f * height, at.y + 0.4f * width * static_cast<float>(GetFacing()));
            Effecter::Instance()->Play(m_coldBreath.c_str(), &mouth, false, false, 0.5f, kEffectLayer, 0.0f, false,
                                       false, 0.0f, 3.0f);
        }
}

void Creature::RefreshFarmAt(const vec2i& cell)
{
    if (const FarmManager* farms = FarmManager::InstanceIfExists())
        if (Farms* run = farms->FindRun(cell))
            run->Recount();
}

void Creature::UpdateFarmAndOrders(World* world, const vec2i& cell)
{
    if (m_caughtByFarm && world)
    {
        // Off the fence the animal is no farm animal any more, and no order holds it.
        if (!world->IsInside(cell.x, cell.y) || !world->FrontBlockHasProperty(cell.x, cell.y, Prop_farm_fence))
        {
            m_caughtByFarm = false;
            StopMoving();
            SetMark(false, kMarkTarget);
            RefreshFarmAt(cell);
        }
        else if (GetState() == kStateWalking)
        {
            const vec2i next = GetTargetCell();
            if (next != kNoCell &&
                (!world->IsInside(next.x, next.y) || !world->FrontBlockHasProperty(next.x, next.y, Prop_farm_fence)))
                StopMoving();
        }
    }
    if (!IsMarked())
        return;
    // A shearing or catching order lasts as long as its job waits at the creature's cell.
    uint32_t job = 0;
    if (GetMarkKind() == kMarkScissors && m_caughtByFarm)
        job = CharTask::kShear;
    else if (GetMarkKind() == kMarkLasso)
        job = CharTask::kCatch;
    if (job == 0)
        return;
    const AIManager* manager = AIManager::InstanceIfExists();
    if (!manager || !manager->FindTask(CellPos{cell.x, cell.y}, job))
    {
        SetMark(false, kMarkTarget);
        StopMoving();
    }
}

void Creature::PlayStepSound()
{
    if (SoundInstance* sound = GetSound(kStepSoundSlot))
        sound->Start(GetPosition(), -1.0f, false);
}

void Creature::PlayStepOnEvent()
{
    IAnimation* playing = GetCurrentAnimation();
    if (!playing || playing->GetEvent() != "step")
        return;
    const int32_t current = GetAnimationIndex();
    const bool moving = current == kAnimMove || current == kAnimEscape || GetState() == kStateWalking;
    if (!moving)
        return;
    playing->ClearEvent();
    PlayStepSound();
}

void Creature::UpdateGoToHandling()
{
    const int32_t activity = GetActivity();
    if (activity != kActivityGoTo && activity != kActivityWander)
        return;
    if (!m_pathMan)
    {
        StopMoving();
        return;
    }
    const bool goTo = activity == kActivityGoTo;
    float& cooldown = goTo ? m_goToCooldown : m_wanderCooldown;
    if (GetState() == kStateWaitingForPath)
    {
        bool taken = false;
        PathStruct* found = m_pathMan->PopFinished(taken);
        if (found)
        {
            delete found;
            cooldown = 0.0f;
            SetPathIndex(0);
            SetState(kStateWalking);
        }
        else if (taken)
        {
            SetPathIndex(0);
            const bool longPath = GetPath() && GetPath()->points.size() > 1;
            SetState(!goTo || longPath ? kStateWalking : kStateArrived);
        }
    }
    if (GetState() == kStateWalking && GetPath() && GetPath()->points.size() > 1)
        cooldown = 0.0f;
    if (GetState() != kStateArrived)
        return;
    if (goTo)
    {
        if (GetCell() == m_wanderHome)
            Wander(m_wanderRange.x, m_wanderRange.y, false);
    }
    else if (m_wanderHome == vec2i(0, 0) || m_wanderHome == GetCell())
        StopMoving();
    else
        WalkTo(m_wanderHome, false);
}

bool Creature::WalkTo(const vec2i& cell, bool force)
{
    if (m_goToCooldown > 0.0f && !force)
        return false;
    SetActivity(kActivityGoTo);
    m_goToCooldown = Config::Instance()->doagaintime;
    RenewPathMan();
    const vec2i from = GetCell();
    const int64_t dx = cell.x - from.x;
    const int64_t dy = cell.y - from.y;
    m_pathMan->AddPath<PathMaker>(nullptr, from, cell, static_cast<uint8_t>(kArriveOnGoal),
                                  static_cast<int32_t>(dx * dx + dy * dy));
    SetState(kStateWaitingForPath);
    return true;
}

PathMan* Creature::RenewPathMan()
{
    // A search list that no one else holds is emptied and kept, with its spare searches, instead
    // of being replaced by a new one.
    if (m_pathMan && m_pathMan->GetRefCount() == 1)
        m_pathMan->Clear();
    else
        m_pathMan = new PathMan(this);
    return m_pathMan.Get();
}

bool Creature::Wander(int32_t minimum, int32_t maximum, bool force)
{
    if (m_wanderCooldown > 0.0f && !force)
        return false;
    SetActivity(kActivityWander);
    m_wanderCooldown = Config::Instance()->doagaintime;
    m_wanderHome = GetCell();
    m_wanderRange = vec2i(minimum, maximum);
    RenewPathMan();
    const int32_t reach = Random::Range(minimum, maximum) * m_wanderDirection;
    auto* container = new PathContainer();
    // The walk ends on the cell it reaches: without an arrival rule no cell of the search would
    // be taken as the end and the path would stay empty.
    m_pathMan->AddPath<WanderWalk>(new WanderWalk(this, container, reach), m_wanderHome, kNoCell,
                                   static_cast<uint8_t>(kArriveOnGoal), reach);
    SetState(kStateWaitingForPath);
    m_wanderDirection = -m_wanderDirection;
    return true;
}

bool Creature::IsDwarfNear(int32_t radius) const
{
    return s_dwarfNear && s_dwarfNear(GetCell(), static_cast<int64_t>(radius) * radius);
}

void Creature::UpdatePortalMarch()
{
    if (m_portalMarchDone || !IsOnGround() || !m_bornInPortal || m_portalTarget == vec2i(0, 0) ||
        !NetworkHelper::HlkClientExists())
        return;
    const vec2i cell = GetCell();
    const int64_t dx = m_portalTarget.x - cell.x;
    const int64_t dy = m_portalTarget.y - cell.y;
    if (dx * dx + dy * dy > 16)
        return;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t percent = level && level->Has("params/monstersWaveAttackWarehouse")
                                ? level->GetInt("params/monstersWaveAttackWarehouse")
                                : 40;
    vec2i target;
    if (RandomChance(static_cast<float>(percent) / 100.0f))
    {
        m_portalMarchDone = true;
        // The march turns to the main warehouse; a colony without one leaves the march as it is.
        if (!s_march.warehouseCell || !s_march.warehouseCell(target))
            return;
    }
    else if (!s_march.nextWaypoint || !s_march.nextWaypoint(cell, target))
        return;
    m_portalTarget = target;
    WalkTo(m_portalTarget, true);
}

void Creature::PlayStepEffect(float dt)
{
    // The copy follows its owner: positions, health, animations, the missiles that hit it, and
    // the state asked for again after a silence.
    UpdateReplica(dt);
    if (GameSession::IsNetworkGame())
        SetBool(kParamCatchByFarm, m_caughtByFarm);
    SendNetState(dt);
    PlayStepOnEvent();
    if (Effecter* effects = Effecter::InstanceIfExists(); effects && m_boneEffect != -1 && !m_boneEffectBone.empty())
        effects->SetPositionStatic(m_boneEffect, GetBonePoint(m_boneEffectBone));
}

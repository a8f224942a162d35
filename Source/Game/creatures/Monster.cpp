// The hostile creature: its frame, the strike, the blocking targets, harmful blocks and the kill
// bookkeeping.
#include "Source/Game/creatures/Monster.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathEscapeToDark.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathMonster.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BAEQuake.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/IColonyExperience.h"
#include "Source/Game/world/World.h"
#include "core/MathUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>

namespace
{
// The attackable's cell: the cell of its game object's position.
bool CellOfAttackable(const IEnemyBase* object, const World* world, vec2i& cell)
{
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    if (!owner || !world || world->GetCellSize() <= 0)
        return false;
    const vec2f at = owner->GetTransform()->GetPosition();
    const float size = static_cast<float>(world->GetCellSize());
    cell = vec2i(static_cast<int32_t>(at.x / size), static_cast<int32_t>(at.y / size));
    return true;
}

// The kill streak's clock advances with the creature update pass.
[[maybe_unused]] const bool s_killClock =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Always, -100, &Monster::AdvanceKillClock), true);

// Seconds a monster waits behind a walker of its own type.
constexpr float kBlockedWait = 0.7f;
} // namespace

Monster::Monster(const String& kindName, World* world) : Creature(kindName, world)
{
    SetTypeCode(kTypeMonster);
    SetKind(kHostile);
    SetSide(kClanMonsters);
    m_speciesDelay = Random::Float() * 3.0f;
    m_attacksDevices = Random::Float() <= 0.2f;
}

Monster::~Monster() = default;

// ---- Parameters ----

TiXmlElement* Monster::LoadParams()
{
    TiXmlElement* definition = Creature::LoadParams();
    // With or without parameters, the hearts of its kind.
    EnergyUI::Init("gfx/characters/extra/heart_green");
    if (XmlParam::HasChild(definition, "params"))
    {
        m_escapeDistance = XmlParam::ReadInt(definition, "params/escape_distance", 0);
        m_fearRadius = XmlParam::ReadInt(definition, "params/fear_radius", 4);
        m_hitSound = XmlParam::ReadString(definition, "sounds/hit", String("hit_body_body"));
        m_attackPush = XmlParam::ReadBool(definition, "params/attack_push", false);
    }
    m_healthBarImage = String(kHeartImage);
    return definition;
}

// ---- The frame ----

int32_t Monster::CountLivingDwarves()
{
    if (s_livingDwarves)
        return s_livingDwarves();
    const AIManager* dwarves = AIManager::InstanceIfExists();
    return dwarves ? dwarves->CountLivingWorkers() : 0;
}

void Monster::Update(float dt)
{
    // 1. Removal once no dwarf lives.
    int32_t living = 1;
    if (s_livingDwarves)
        living = s_livingDwarves();
    else if (const AIManager* dwarves = AIManager::InstanceIfExists())
        living = dwarves->HasLivingWorker() ? 1 : 0;
    if (GetActivity() == kActivityLocked || living > 0)
        m_despawnTimer = 0.0f;
    else
    {
        m_despawnTimer += dt;
        if (m_despawnTimer > kDespawnDelay)
            OnColonyGone();
    }

    // 2. The strike on the "attack" event of the attack or dig animation.
    const int32_t state = GetState();
    if (state == kStateAttacking || state == kStateWorking)
        if (IAnimation* animation = GetCurrentAnimation())
        {
            const String event = animation->GetEvent();
            if (event == "eff")
                animation->ClearEvent();
            else if (event == "attack" && (state == kStateWorking || GetAttackTarget()))
            {
                animation->ClearEvent();
                Strike();
            }
        }

    // 3. An arrival with nothing to do stands; an escape that stands is over.
    if (GetActivity() == kActivityNone && GetState() == kStateArrived)
        SetStateRaw(kStateStanding);
    if (GetState() == kStateStanding && GetActivity() == kActivityFleeing)
        SetActivity(kActivityNone);

    // 4. The creature's frame.
    Creature::Update(dt);

    // 5. Wait behind a walker of the same type.
    const int32_t activity = GetActivity();
    if (IsActiveMovementState(GetState()) && GetRemainingPathPoints() >= 1 && activity != kActivityTimedIdle &&
        activity != kActivityAttack)
        if (const MonstersManager* monsters = MonstersManager::InstanceIfExists())
            if (monsters->IsBlockedAhead(this, GetTypeCode()))
                ResetToIdle(kBlockedWait, GetActivity(), GetState(), false);
}

bool Monster::StartWalking()
{
    SetPathIndex(0);
    AI::StartWalking();
    return true;
}

void Monster::PlaySoundHere(const String& name) const
{
    if (name.empty())
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(name, GetPosition(), vec2f(0.0f, 0.0f));
}

void Monster::ReportBuildingAttack(IEnemyBase* target) const
{
    if (!target || !target->IsType(IEnemyBase::kCategoryBuilding) || target->GetSide() != kClanDwarfs)
        return;
    const Frustum* frustum = Frustum::InstanceIfExists();
    const bool offScreen = !frustum || !frustum->IsPointVisible(GetPosition());
    if (s_buildingAttack)
        s_buildingAttack(GetCell(), offScreen);
}

void Monster::Strike()
{
    World* world = GetMoveWorld();
    // 1. A holding block of this type slows the strike to nothing.
    if (world)
    {
        const vec2i cell = GetCell();
        if (const BlockType* block = world->GetBlockAt(cell.x, cell.y))
            if (block->properties.HasFlag(Prop_slowdown) && IsHeldBy(block) &&
                block->properties.GetFloat(Prop_speed, static_cast<float>(GetWalkSpeed()), 0.0f) == 0.0f)
                return;
    }

    IEnemyBase* target = GetAttackTarget();
    // 2. The blow in the attack state.
    if (GetState() == kStateAttacking && target && target->IsAlive())
    {
        target->ApplyDamage(this, GetAttack(), 0);
        if (IsBornInPortal() && target->GetHealth() <= 0.0f && s_waveVictim)
            s_waveVictim();
        if (m_attackPush)
            if (auto* creature = dynamic_cast<AI*>(target))
            {
                const vec2f push = creature->GetPushVelocity();
                if (push.x == 0.0f && push.y == 0.0f)
                    creature->AddImpulse(vec2f(static_cast<float>(GetFacing()) * 100.0f, -100.0f));
            }
        PlaySoundHere(m_hitSound);
    }
    // 3. The quake of the block being dug.
    else if (GetState() == kStateWorking && world)
    {
        const vec2i cell = GetTargetCell() == kNoCell ? GetCell() : GetTargetCell();
        world->GetBlockEffects().AddEffect(CellPos{cell.x, cell.y}, Ref<BlocksAniEffect>(new BAEQuake(0)));
    }
    // 4. The notice of a colony building under attack.
    ReportBuildingAttack(target);
}

void Monster::CollectAttackablesNear(const vec2i& cell, int32_t radius, std::vector<IEnemyBase*>& out)
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    const World* world = CurrentWorld;
    if (!enemies || !world || world->GetCellSize() <= 0)
        return;
    // CellOfAttackable for every entry, with the cell size read once: the monsters ask this of
    // the whole list each time they look around.
    const float size = static_cast<float>(world->GetCellSize());
    const int64_t limit = static_cast<int64_t>(radius) * radius;
    for (IEnemyBase* object : enemies->GetActive())
    {
        const GameObject* owner = object->GetGameObject();
        if (!owner)
            continue;
        const vec2f at = owner->GetTransform()->GetPosition();
        const int64_t dx = static_cast<int64_t>(static_cast<int32_t>(at.x / size)) - cell.x;
        const int64_t dy = static_cast<int64_t>(static_cast<int32_t>(at.y / size)) - cell.y;
        if (dx * dx + dy * dy <= limit)
            out.push_back(object);
    }
}

void Monster::FindBlockingTarget()
{
    // 1. Not while striking, nor at the end of a wait.
    if (GetState() == kStateAttacking)
        return;
    if (GetActivity() == kActivityTimedIdle && GetIdleTimer() <= 1.0f)
        return;
    World* world = GetMoveWorld();
    if (!world)
        return;

    // 2. The first colony object on the monster's cell or the next one of its path.
    const vec2i own = GetCell();
    const PathPoint* nextPoint = GetPath()->GetPointAt(GetPathIndex() + 1);
    const vec2i next = nextPoint ? nextPoint->Cell() : kNoCell;
    // The list's storage is kept from call to call (every monster asks this each frame); a call
    // that starts while the list is in use finds it taken and makes its own.
    thread_local std::vector<IEnemyBase*> t_spareNear;
    std::vector<IEnemyBase*> near = std::move(t_spareNear);
    near.clear();
    CollectAttackablesNear(own, 2, near);
    IEnemyBase* taken = nullptr;
    vec2i takenCell;
    for (IEnemyBase* object : near)
    {
        if (object == this)
            continue;
        if (object->IsType(kTypeMainWarehouse) && !IsPortalMarchDone())
            continue;
        if (object->IsType(kTypeDevice) && !m_attacksDevices)
            continue;
        vec2i at;
        if (!CellOfAttackable(object, world, at) || (at != own && at != next))
            continue;
        const bool take = (IsPortalMarchDone() && object->IsType(kTypeMainWarehouse)) ||
                          object->GetSide() == kClanDwarfs ||
                          (IsType(kTypeGoblinHunter) && object->IsType(kTypeCaveGoblin)) || object->IsType(0x8C2C) ||
                          object->IsType(0x8C2D) || object->IsType(0x8C2E);
        if (take)
        {
            taken = object;
            takenCell = at;
            break;
        }
    }
    t_spareNear = std::move(near);
    if (!taken)
        return;
    // 3. A portal-spawned monster leaves the dwarves to its march.
    if (IsPortalSpawned() && (taken->IsType(kTypeWorker) || taken->GetSide() == kClanDwarfs))
        return;
    // 4. Take it when it is near, alive, new and in sight.
    if (IsRememberedAttacker(taken) || taken->CellDistanceSqTo(own) >= 9 || !taken->IsAlive() ||
        taken == GetAttackTarget() ||
        !HasCellLineOfSight(world, CellPos{own.x, own.y}, CellPos{takenCell.x, takenCell.y}))
        return;
    SetAttackTarget(taken);
    ChaseTarget();
}

void Monster::TakeBlockDamage()
{
    const World* world = GetMoveWorld();
    if (!world)
        return;
    const vec2i cell = GetCell();
    const BlockType* block = world->GetBlockAt(cell.x, cell.y);
    if (!block || !block->properties.HasFlag(Prop_attack))
        block = world->GetBlockAt(cell.x, cell.y + 1);
    if (!block || !block->properties.HasFlag(Prop_attack))
        return;
    Creature::ApplyDamage(nullptr, 2.0f * block->properties.GetFloat(Prop_attack, 1.0f, 0.0f), 0);
}

bool Monster::AcceptsBlockType(int32_t type) const
{
    const World* world = GetMoveWorld();
    const BlockType* block = world ? world->GetBlockType(type) : nullptr;
    if (!block)
        return true;
    return !block->properties.HasFlag(Prop_creep_plant) && !block->properties.HasFlag(Prop_predator_plant) &&
           !block->properties.HasFlag(Prop_hedgehog);
}

// ---- Life and death ----

void Monster::Die()
{
    // 1. A dwarf job's aim passes to another monster on the cell.
    if (s_jobAim.isAimed && s_jobAim.moveAim && s_jobAim.isAimed(this))
        if (const MonstersManager* monsters = MonstersManager::InstanceIfExists())
            if (Creature* other = monsters->FindMonsterAtCell(GetCell(), this))
                s_jobAim.moveAim(this, other);

    // 2. The creature's death.
    Creature::Die();

    // 3. A kill counts once.
    if (GetState() == kStateDead && !IsDeathCounted() && IsKilled())
    {
        if (IColonyExperience* colony = IColonyExperience::Get())
            colony->AddExperience("kill_monster", ClampedInt(GetMaxHealth() / 10.0f), 1.0f);
        SetDeathCounted(true);
        if (s_streakTimer < kStreakWindow)
        {
            ++s_streakKills;
            if (s_streakKills >= kStreakAchievementKills)
                StoreAchievements::SetAchievement("ACH_MULTIKILLER");
        }
        else
        {
            s_streakTimer = 0.0f;
            s_streakKills = 1;
        }
    }
}

Ref<PathMaker> Monster::CreatePathMaker() { return Ref<PathMaker>(new PathMonster(this, GetPath())); }

// ---- Darkness ----

void Monster::EscapeToDark()
{
    ClearTarget();
    SetActivity(kActivityFleeing);
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathEscapeToDark(this, container.Get(), m_escapeDistance));
    const vec2i cell = GetCell();
    // The goal (0, 0) stands for none: the strategy's goal test ends the search.
    if (PathInstance* request = AddRequest(maker.Get(), cell, vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            PathContainer* path = search.GetContainer();
            const size_t points = path ? path->GetPoints().size() : 0;
            if (!found && points < 3)
            {
                m_noEscape = true;
                return;
            }
            m_noEscape = false;
            SetPath(path);
            StartWalking();
        };
    }
}

bool Monster::IsCellDark(const vec2i& cell) const
{
    World* world = GetMoveWorld();
    if (!world)
        return false;
    const Color3i light = world->GetLightAtCell(CellPos{cell.x, cell.y}, 0, -1);
    return light.r == kUnlitLevel && light.g == kUnlitLevel && light.b == kUnlitLevel;
}

bool Monster::IsSkeletonCellSolid(const vec2i& cell) const
{
    // The passage marks of the block above the cell and of the block linked to it are not carried
    // by the block data: neither opens a cell here.
    const World* world = GetMoveWorld();
    if (!world)
        return false;
    const BlockType* front = world->GetFrontBlock(cell.x, cell.y);
    if (!front || (front->flags & BlockType::kFlagSkeletonOpen) ||
        world->TestCellFlags(cell.x, cell.y, kCellSkeletonFree))
        return false;
    return world->FindItemEntityAt(CellPos{cell.x, cell.y}, 0) == nullptr;
}

// ---- Attackable answers ----

int32_t Monster::GetClan() const
{
    if (IsPortalSpawned() && !IsNetworkReplica() && GameSession::IsBiome())
        return kClanDwarfs;
    return kClanMonsters;
}

bool Monster::IsInRegistry() const
{
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (!monsters)
        return false;
    const std::vector<Creature*>& creatures = monsters->GetCreatures();
    return std::find(creatures.begin(), creatures.end(), this) != creatures.end();
}

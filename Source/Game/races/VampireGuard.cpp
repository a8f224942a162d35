// The vampire guard: its parameters and light, dormancy and waking, the per-frame fight steps, its
// animations, target search and chase, the strikes, damage factors, raising, death loot and its
// record with the older layouts.
#include "Source/Game/races/VampireGuard.h"

#include "Source/Game/combat/MFireball.h"
#include "Source/Game/combat/MFlyMagicBase.h"
#include "Source/Game/combat/MSpark.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/PathMonsterRetreat.h"
#include "Source/Game/render/AniFade.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <tinyxml.h>

namespace
{
// The registration is a static initialiser, so the species is known before any guard is created;
// the bool exists only to make the call run.
[[maybe_unused]] const bool s_vampireGuardRow = MonstersManager::RegisterSpecies(
    VampireGuard::kAi, [](const String& kind, World* world) -> Creature* { return new VampireGuard(kind, world); });

constexpr const char* kSparkItem = "vampire_spark";
constexpr const char* kFireItem = "vampire_fire";
constexpr const char* kRecipeResource = "recipe";
// The fireball's flight: the distance over this many units, times the factor, in seconds.
constexpr float kFireUnits = 180.0f;
// A shot over 450 units takes 450 / 180 * 0.4 = 1 second, so the speed is the same at every
// distance.
constexpr float kFireFactor = 0.4f;
// The chance in a hundred that a ranged shot is a spark.
constexpr int32_t kSparkChance = 30;
// In the older id list, a number below this is a loot skin and anything else is the hash of a
// recipe name; LoadState tells them apart this way.
constexpr int32_t kRecordsBelowCount = 20;
// The guard's light, outside the world while it is dormant.
constexpr vec2f kNoLightPoint{-100.0f, -100.0f};
// A resource's rest state when it is dropped as a scroll.
constexpr int32_t kScrollRestState = 4;

// Scratch lists shared by all guards to save allocations. Their contents hold only until the next
// fill, so nothing may keep a reference into them.
std::vector<IEnemyBase*> s_guardNearby;
std::vector<vec2i> s_raiseCells;

// The products are 64-bit, and callers compare against squared limits so no root is needed. Cells
// (0,0) and (3,4) give 25.
int64_t GuardCellDistanceSquared(const vec2i& a, const vec2i& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

AI* AsCreature(IEnemyBase* object) { return object ? dynamic_cast<AI*>(object->GetGameObject()) : nullptr; }

// With no world to ask, the object counts as visible.
bool IsHiddenObject(const World* world, const IEnemyBase* object)
{
    const IGameWorld* cells = IGameWorld::Of(world);
    const vec2i cell = object->GetCell();
    return cells && cells->IsCellHidden(cell.x, cell.y);
}

// Breadth-first over the cell and the in-grid cells of its row and the row below (never up),
// collecting up to count standable cells in visiting order.
void FindStandableCellsNear(const World* world, const vec2i& start, size_t count, std::vector<vec2i>& out)
{
    // Cleared before the world is looked up, so a failed lookup leaves the caller an empty list
    // and not the previous result.
    out.clear();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!cells)
        return;
    // The queue is also the visited set: entries are never removed, only passed by the index, so
    // the duplicate check below covers every cell already seen.
    static std::vector<vec2i> s_queue;
    s_queue.clear();
    s_queue.push_back(start);
    for (size_t next = 0; next < s_queue.size() && out.size() < count; ++next)
    {
        const vec2i cell = s_queue[next];
        // A cell that cannot be stood on is still expanded below, so the walk passes through solid
        // ground to reach free cells behind it.
        if (IsStandableCell(world, CellPos{cell.x, cell.y}))
            out.push_back(cell);
        // The order of steps decides which cells win: if all are standable, start (10,5) with a
        // count of 3 gives (10,5), (9,5), (11,5).
        for (const vec2i step : {vec2i(-1, 0), vec2i(1, 0), vec2i(-1, 1), vec2i(0, 1), vec2i(1, 1)})
        {
            const vec2i n(cell.x + step.x, cell.y + step.y);
            if (n.x < 0 || n.y < 0 || n.x >= cells->GetWidth() || n.y >= cells->GetHeight() ||
                std::find(s_queue.begin(), s_queue.end(), n) != s_queue.end())
                continue;
            // A bounded walk: the cells within a few columns and rows of the start.
            if (std::abs(n.x - start.x) > 8 || n.y - start.y > 8)
                continue;
            // The limits leave at most 17 columns by 9 rows, 153 cells, which keeps the linear
            // duplicate search cheap.
            s_queue.push_back(n);
        }
    }
}
} // namespace

// ---- The light ----

VampireGuard::GuardLight::GuardLight(const VampireGuard* owner)
    : DLight(2, 0.2f, Color3i(130, 255, 130), true), m_owner(owner)
{
}

vec2i VampireGuard::GuardLight::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    // The light reads the owner's flag on each call, so whoever changes m_dormant has to call
    // Refresh afterwards for the light to move.
    if (m_owner->m_dormant)
        return vec2i(static_cast<int32_t>(kNoLightPoint.x), static_cast<int32_t>(kNoLightPoint.y));
    return m_owner->GetCell();
}

vec2f VampireGuard::GuardLight::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    return m_owner->m_dormant ? kNoLightPoint : m_owner->GetPosition();
}

// ---- Making ----

VampireGuard::VampireGuard(const String& kindName, World* world) : Monster(kindName, world), m_light(this)
{
    SetTypeCode(kTypeVampireGuard);
    AddTag(HashString("dig_obstacle"));
    AddTag(HashString("mcompas_target"));
    AddTag(HashString(kGuardianTag));
}

VampireGuard::~VampireGuard() = default;

TiXmlElement* VampireGuard::LoadParams()
{
    // Without a params block the method returns early, and the damage factors and the lord flag
    // keep the values they had.
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition || !definition->FirstChildElement("params"))
        return definition;
    m_vulnerabilityMithril = XmlParam::ReadFloat(definition, "params/vulnerability_mithril", 3.0f);
    m_vulnerabilityShortRange = XmlParam::ReadFloat(definition, "params/vulnerability_short_range", 1.5f);
    m_deadLord = XmlParam::HasChild(definition, "params/dead_lord");
    // The extra speed is drawn per guard, so two guards of one kind may walk at different speeds.
    SetWalkSpeed(GetWalkSpeed() + Random::Int(5));
    return definition;
}

// ---- The frame ----

void VampireGuard::Wake(int32_t revealRadius)
{
    // The flag must change before Refresh, because the light works out its place from it.
    m_dormant = false;
    GuardLight::Refresh();
    if (World* world = GetMoveWorld())
        GroundShaping::RevealCells(*world, GetCell(), revealRadius);
}

// Returns true when the frame is used up, which makes Update stop there. That includes the frame
// in which the guard wakes, so its fight steps begin on the next one.
bool VampireGuard::UpdateDormant()
{
    // A guard of a monster wave is awake from its first frame.
    const bool wave = IsBornInPortal() || IsPortalSpawned();
    if (!m_deadLord)
    {
        const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
        const vec2i cell = GetCell();
        // An ordinary guard wakes for a wave, when its own cell has been revealed, or when a dwarf
        // comes within its radius plus 2; a radius of 6 gives 8.
        if (wave || (cells && !cells->IsCellHidden(cell.x, cell.y)) || IsDwarfNear(GetRadius() + 2))
            Wake(2);
        return true;
    }
    if (wave)
    {
        m_dormant = false;
        GuardLight::Refresh();
    }
    // Such a peer drops dormancy straight away, with no search, camera move or wake scene.
    if (GameSession::IsBiome() && GameSession::IsNetworkPeerWithoutLobby())
    {
        m_dormant = false;
        GuardLight::Refresh();
        return true;
    }
    s_guardNearby.clear();
    CollectAttackablesNear(GetCell(), 6, s_guardNearby);
    const World* world = GetMoveWorld();
    // The lord ignores its own cell's visibility. It needs a living object of one of the wake
    // types, within 6 cells and standing in a revealed cell; the first match starts the scene.
    for (IEnemyBase* object : s_guardNearby)
    {
        if (!object->IsAnyTypeInRange(std::begin(kWakeTypes), std::end(kWakeTypes)) || !object->IsAlive() ||
            IsHiddenObject(world, object))
            continue;
        if (s_clearSelection)
            s_clearSelection();
        Wake(5);
        if (IGameCamera* camera = IGameCamera::Get())
            camera->ScrollCameraTo(GetPosition(), true);
        SetStateRaw(kStateWakeScene);
        return true;
    }
    // Nobody is near, so the lord is held in its resting pose, facing left.
    SetFacing(-1);
    if (const IGameWorld* cells = IGameWorld::Of(world))
    {
        const float size = static_cast<float>(cells->GetCellSize());
        const vec2f at = GetExactPosition();
        // Rows grow downwards, so this puts the feet on the bottom edge of the cell. With cells of
        // 40, row 5 and height 60, the centre is at 6 * 40 - 30 = 210 and the feet at 240.
        SetExactPosition(
            vec2f(at.x, static_cast<float>(GetCell().y + 1) * size - static_cast<float>(GetHeight()) * 0.5f));
    }
    // Started only on a change, otherwise the animation would begin again each frame.
    if (GetAnimationIndex() != kAnimDormant)
    {
        SetAnimation(kAnimDormant);
        if (GetCurrentAnimation())
            PlayCurrentAnimation(true);
    }
    RefreshEquipmentSlots(false);
    return true;
}

void VampireGuard::PruneRaised()
{
    const vec2i own = GetCell();
    // Forgets raised creatures that no longer exist, are dead or have strayed too far from the
    // guard. Each entry dropped makes room under the limits that ApplyDamage and RaiseUndead
    // check.
    m_raised.remove_if([&own](const SafeRef<AI>& entry) {
        const AI* raised = entry.Get();
        const auto* enemy = dynamic_cast<const IEnemyBase*>(raised);
        return !raised || !enemy || !enemy->IsAlive() ||
               GuardCellDistanceSquared(raised->GetCell(), own) > kRaisedReachSquared;
    });
}

// A null object gives 0, which looks like standing on the same cell, so callers test the target
// first.
int64_t VampireGuard::DistanceSquaredTo(const IEnemyBase* object) const
{
    return object ? GuardCellDistanceSquared(object->GetCell(), GetCell()) : 0;
}

// Leaves the target itself alone; a caller that wants it forgotten calls ClearTarget first.
void VampireGuard::StopAttack()
{
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}

void VampireGuard::Update(float dt)
{
    ResetMovementTimers();
    if (m_dormant)
    {
        // The keep-alive is sent here because a dormant guard returns before reaching the rest of
        // the frame.
        SendKeepAlive(dt);
        if (UpdateDormant())
            return;
    }
    if (m_deadLord && GetAnimationIndex() == kAnimQuake)
        if (const IAnimation* animation = GetCurrentAnimation(); animation && animation->GetEvent() == "earthquake")
        {
            if (IGameCamera* camera = IGameCamera::Get())
                camera->GetCameraAnimation().AddAnimation(new AniShake(10.0f, 7.0f, 0.3f, 0));
            PlaySoundHere(String("earthquake"));
        }
    PruneRaised();
    Monster::Update(dt);
    // The base update may have ended in death, and the steps below must not give a dead guard a
    // new state.
    if (GetState() == kStateDead || IsDying())
        return;

    IEnemyBase* target = GetAttackTarget();
    IAnimation* animation = GetCurrentAnimation();
    // The choice to break off is made only while the animation reports "pre", so a blow past that
    // point is not cut short here.
    if (GetActivity() == kActivityAttack && target && animation && animation->GetEvent() == "pre")
    {
        const AI* creature = AsCreature(target);
        if (creature && creature->GetActivity() == kActivityFleeing)
        {
            ClearTarget();
            StopAttack();
            return;
        }
        if (!m_deadLord)
        {
            // With radius 8, half is 4 and reach is 10. A melee guard still walking gives up when
            // the target is over 4 cells off and not attacking. A shooter stops when it is within
            // 4, and either kind stops beyond 10. ChaseTarget can then choose melee or ranged
            // afresh.
            const int64_t d = DistanceSquaredTo(target);
            const int64_t half = GetRadius() / 2;
            const int64_t reach = GetRadius() + 2;
            const int32_t targetState = creature ? creature->GetState() : kStateStanding;
            if ((GetState() == kStateWalking && !IsRanged() && d > half * half && targetState != kStateAttacking) ||
                (GetState() == kStateAttacking && ((IsRanged() && d <= half * half) || d > reach * reach)))
                StopAttack();
        }
    }
    // The countdown to the next raising runs only during an attack, so an idle guard does not use
    // it up.
    if (GetActivity() == kActivityAttack)
        m_raiseTimer -= dt;
    if (GetState() == kStateRaising)
    {
        // Until OnAnimationEvent has switched to the raise animation this is null and the state
        // simply waits; otherwise the finish of some earlier animation could end the raising at
        // once.
        IAnimation* raising = GetAnimationIndex() == kAnimRaise ? GetCurrentAnimation() : nullptr;
        if (raising)
        {
            if (raising->IsFinished())
                StopAttack();
            else if (raising->GetEvent() == "attack")
                RaiseUndead(m_raiseCell);
        }
    }
    else
        UpdateBattle(dt);
    // ChaseTarget enters the waiting state before it asks for a path, and the request may not be
    // granted. Without this fallback the guard would wait for an answer that never comes.
    if (GetState() == kStateWaitingForPath && !FindRequest(this))
        SetState(kStateStanding);
}

// Picks the animation for attacking and raising and leaves every other state to the base class.
void VampireGuard::OnAnimationEvent(float dt)
{
    const int32_t state = GetState();
    if (state == kStateAttacking && !IsRanged())
    {
        const int32_t index = GetAnimationIndex();
        const IAnimation* current = GetCurrentAnimation();
        // A swing in progress plays to its end before the next one is chosen.
        if ((index == kAnimAction || index == kAnimStab) && current && !current->IsFinished())
            return;
        // The stab is chosen about 3 times in 10, and only if this kind has that animation. The
        // choice matters beyond looks, since Strike adds a push for it.
        const int32_t next = GetAnimation(kAnimStab) && Random::Float() < 0.3f ? kAnimStab : kAnimAction;
        SetAnimation(next);
        if (GetCurrentAnimation())
            PlayCurrentAnimation(true);
    }
    else if (state == kStateAttacking)
    {
        if (GetAnimationIndex() != kAnimBow)
        {
            SetAnimation(kAnimBow);
            if (GetCurrentAnimation())
                PlayCurrentAnimation(true);
        }
    }
    else if (state == kStateRaising)
    {
        if (GetAnimationIndex() != kAnimRaise)
        {
            SetAnimation(kAnimRaise);
            if (GetCurrentAnimation())
                PlayCurrentAnimation(false);
        }
    }
    else
    {
        Monster::OnAnimationEvent(dt);
        return;
    }
    RefreshEquipmentSlots(false);
}

void VampireGuard::UpdateReplica(float dt)
{
    // Dormancy is not worked out on a replica, so the flag is cleared before each update;
    // otherwise the light would stay outside the world.
    m_dormant = false;
    Monster::UpdateReplica(dt);
}

bool VampireGuard::IsGuardOutOfPlay() const
{
    // The lord stays out of play through its waking animation too, even though it is no longer
    // dormant by then.
    return (m_deadLord && GetAnimationIndex() == kAnimWake) || m_dormant || IsHeld() || GetState() == kStateDead ||
           IsGone() || GetActivity() == kActivityLocked || !IsCreatureActive();
}

// Only a dwarf's held weapon counts; a null attacker, another creature or an empty hand gives
// false.
bool VampireGuard::HasMithrilWeapon(const IEnemyBase* attacker)
{
    const auto* dwarf = attacker ? dynamic_cast<const Worker*>(attacker->GetGameObject()) : nullptr;
    const VoduvResource* weapon = dwarf ? VoduvResource::Get(dwarf->GetHeldWeapon()) : nullptr;
    return weapon && weapon->properties.Has(1, Prop_mithril);
}

// A dormant, held or locked guard reports itself as not alive, so code that filters on IsAlive
// passes over it although it has not died.
bool VampireGuard::IsAlive() const { return !IsGuardOutOfPlay() && Monster::IsAlive(); }

// ---- Moving ----

bool VampireGuard::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    // The guard needs headroom: a cell is passable only if the one above it is free as well.
    if (!IsCellAboveFree(node.node))
        return false;
    return Monster::CanMoveBetween(neighbour, node);
}

// ---- Fighting ----

IEnemyBase* VampireGuard::FindTarget()
{
    // The lord takes no target until the quake animation is over.
    if (m_deadLord && GetAnimationIndex() == kAnimQuake)
        return nullptr;
    SetCandidateCount(0);
    const vec2i own = GetCell();
    s_guardNearby.clear();
    CollectAttackablesNear(own, GetRadius() + 2, s_guardNearby);
    const World* world = GetMoveWorld();
    IEnemyBase* best = nullptr;
    // This is 100 cells squared; a candidate at or beyond that distance would be counted but not
    // chosen.
    int64_t bestDistance = 10000;
    int32_t candidates = 0;
    for (IEnemyBase* object : s_guardNearby)
    {
        if (object == static_cast<IEnemyBase*>(this) || object->GetSide() != kClanDwarfs || !object->IsAlive() ||
            IsHiddenObject(world, object))
            continue;
        // Agrees with Update, which drops a target once it flees; picking one here would make the
        // guard take it up and drop it in turn.
        if (const AI* creature = AsCreature(object); creature && creature->GetActivity() == kActivityFleeing)
            continue;
        const int64_t d = GuardCellDistanceSquared(object->GetCell(), own);
        // A distance of 1 is a cell sharing an edge and needs no sight test; a diagonal neighbour
        // has 2 and does. The line starts one cell above the guard's own, at its upper half.
        if (d != 1 &&
            !HasCellLineOfSight(world, CellPos{own.x, own.y - 1}, CellPos{object->GetCell().x, object->GetCell().y}))
            continue;
        // OnPathDone remembers targets it found no way to reach, and skipping them here lets the
        // guard turn to somebody else.
        if (IsRememberedAttacker(object))
            continue;
        ++candidates;
        // The strict comparison keeps the first object found when two are equally near.
        if (d < bestDistance)
        {
            best = object;
            bestDistance = d;
        }
    }
    SetCandidateCount(candidates);
    return best;
}

void VampireGuard::ChaseTarget()
{
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    SetActivity(kActivityAttack);
    const int64_t d = DistanceSquaredTo(target);
    const int64_t half = GetRadius() / 2;
    const int64_t reach = GetRadius() + 2;
    const AI* creature = AsCreature(target);
    const bool targetAttacks = creature && creature->GetState() == kStateAttacking;
    // Ranged needs a target beyond half the radius, within radius plus 2 and not itself attacking.
    // With radius 8 that is a squared distance of 17 to 100, the same bounds at which Update
    // breaks off, so the choice is not undone at once.
    SetRanged(!m_deadLord && !targetAttacks && half * half < d && d <= reach * reach);
    SetState(kStateWaitingForPath);
    // Older searches are dropped so that a late answer for a previous target cannot steer the
    // guard.
    CancelRequests();
    // A shooter asks for a place between half and the full radius from the target, while a melee
    // guard uses the normal search.
    Ref<PathMaker> maker =
        IsRanged() ? Ref<PathMaker>(new PathMonsterRetreat(this, GetPath(), target, GetRadius() / 2, GetRadius()))
                   : CreatePathMaker();
    maker->SetTimeLimit(kChaseSearchSeconds);
    if (PathInstance* request = AddRequest(maker.Get(), GetCell(), target->GetCell(), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            (void)search;
            OnPathDone(found);
        };
    }
}

void VampireGuard::OnPathDone(bool found)
{
    IEnemyBase* target = GetAttackTarget();
    // A search that failed but left two or more points is still walked, which brings the guard
    // closer; a single point would not move it.
    if (found || GetPath()->GetPoints().size() >= 2)
    {
        SetPath(GetPath());
        SetPathIndex(0);
        SetState(kStateWalking);
        return;
    }
    const int64_t radius = GetRadius();
    // With no way to walk, an ordinary guard shoots from where it stands if the target is inside
    // its radius: with radius 8, a squared distance below 64.
    if (!m_deadLord && target && DistanceSquaredTo(target) < radius * radius)
    {
        SetRanged(true);
        SetState(kStateAttacking);
        return;
    }
    // Out of range as well, so the target is noted as unreachable for FindTarget to skip.
    if (target)
        RememberAttacker(target, -1.0f);
    SetState(kStateStanding);
}

void VampireGuard::Strike()
{
    IEnemyBase* target = GetAttackTarget();
    // The guard may have left the attack, or the target died, between the start of the swing and
    // the blow.
    if (GetState() != kStateAttacking || !target || !target->IsAlive())
        return;
    AI* creature = AsCreature(target);
    const float facing = GetFacing() >= 0 ? 1.0f : -1.0f;
    // The stab throws the target forward and up, negative y being upwards. The test for zero push
    // keeps impulses from piling up on a target already being thrown.
    if (GetAnimationIndex() == kAnimStab && creature && creature->GetPushVelocity() == vec2f(0.0f, 0.0f))
        creature->AddImpulse(vec2f(facing * 300.0f, -200.0f));
    if (!IsRanged())
    {
        target->ApplyDamage(this, GetAttack(), 0);
        if (HasAttackPush() && creature && creature->GetPushVelocity() == vec2f(0.0f, 0.0f))
            creature->AddImpulse(vec2f(facing * 100.0f, -100.0f));
        PlaySoundHere(GetHitSound());
        return;
    }
    IGameWorld* world = IGameWorld::OfMutable(GetMoveWorld());
    if (!world)
        return;
    const vec2f launch = GetBonePoint(String("fireball"));
    // Both kinds of shot leave from the same bone point; about 30 in 100 are sparks and the rest
    // fireballs.
    if (Random::Int(100) < kSparkChance)
    {
        MSpark::Strike(launch, target, world->FindItem(HashString(kSparkItem)), this, true, 1.0f);
        return;
    }
    Item* item = world->FindItem(HashString(kFireItem));
    if (!item)
        return;
    // Created without a valid cell, since the real starting point is the launch point set on its
    // transform below.
    ItemEntity* entity = world->CreateItemEntity(item, InvalidCellPosition, nullptr, -1);
    if (auto* fireball = dynamic_cast<MFireball*>(entity))
    {
        // The aim is a fixed point taken now, so a target that moves away can leave the fireball's
        // path.
        const vec2f aim = target->GetPosition();
        fireball->SetAttacker(this);
        fireball->SetFlightTime(std::hypot(aim.x - launch.x, aim.y - launch.y) / kFireUnits * kFireFactor);
        fireball->SetTarget(aim);
        fireball->GetTransform()->SetPosition(launch);
        fireball->SetPower(1.0f);
        fireball->SetArcHeight(0.0f);
        // Launched last, once the attacker, flight time, aim and position are all in place.
        MFlyMagicBase::Launch(*fireball);
    }
}

void VampireGuard::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    // The factors multiply. With the defaults of 3 and 1.5, a mithril blow of kind 0 worth 10
    // becomes 10 * 3 * 1.5 = 45.
    if (HasMithrilWeapon(attacker))
        damage *= m_vulnerabilityMithril;
    if (kind == 0)
        damage *= m_vulnerabilityShortRange;
    Monster::ApplyDamage(attacker, damage, kind);
    // During the quake the lord still takes the damage but neither changes target nor begins a
    // raising.
    if (m_deadLord && GetAnimationIndex() == kAnimQuake)
        return;
    if (attacker)
    {
        IEnemyBase* target = GetAttackTarget();
        // A guard with a target turns to a new attacker only for a hit of kind 0, and only if the
        // present target is not adjacent. A diagonal neighbour has a squared distance of 2, so the
        // switch starts at 4, two cells away.
        if (attacker != target && GetState() != kStateRaising &&
            (!target || (kind == 0 && DistanceSquaredTo(target) > 3)))
        {
            SetAttackTarget(attacker);
            // If an attack is already going on, only the target changes and no new path is
            // requested here.
            if (GetActivity() != kActivityAttack)
                ChaseTarget();
        }
        const vec2i own = GetCell();
        // Each hit from somebody out of sight brings the raising 2 seconds nearer: a timer at 15
        // is used up after eight such hits.
        if (m_raiseTimer > 0.0f && !HasCellLineOfSight(GetMoveWorld(), CellPos{own.x, own.y - 1},
                                                       CellPos{attacker->GetCell().x, attacker->GetCell().y}))
            m_raiseTimer -= 2.0f;
    }
    // The timer running out does not start a raising by itself; the next hit does, provided there
    // is room for more raised creatures.
    if (GetState() != kStateRaising && m_raiseTimer <= 0.0f && m_raised.size() < kRaiseLimit)
    {
        SetStateRaw(kStateRaising);
        // The cell is fixed at the moment of the hit, so the undead rise there even if the
        // attacker has moved on before the animation reaches its event.
        if (attacker)
            m_raiseCell = attacker->GetCell();
        else if (const IEnemyBase* target = GetAttackTarget())
            m_raiseCell = target->GetCell();
        else
            m_raiseCell = GetCell();
    }
}

void VampireGuard::RaiseUndead(const vec2i& cell)
{
    // With one creature left, up to three more can join it, making four at most; with two or more
    // nothing happens and the timer is not redrawn.
    if (m_raised.size() > 1)
        return;
    // The timer is reset before any cell is found, so a place with no room still costs the guard a
    // full wait.
    m_raiseTimer = static_cast<float>(Random::Range(15, 40));
    FindStandableCellsNear(GetMoveWorld(), cell, 3, s_raiseCells);
    MonstersManager* monsters = MonstersManager::Instance();
    for (const vec2i& at : s_raiseCells)
    {
        // The lord raises one fixed kind; an ordinary guard raises a zombie about 40 times in 100
        // and a skeleton otherwise.
        const char* kind = m_deadLord ? kDeadLordRaised : (Random::Int(100) < 40 ? "zombie" : "skeleton");
        Creature* raised = monsters->CreateCreature(String(kind), at, true, nullptr);
        if (!raised)
            continue;
        // Animations already running are stopped first so they do not play alongside the fade-in.
        for (const Ref<IAnimation>& animation : raised->GetAnimations())
            if (animation.Get())
                animation->Stop();
        raised->AddAnimation(new AniFade(0.0f, 255.0f, 1.0f));
        raised->ResetToIdle(1.5f, kActivityNone, kStateStanding, false);
        // Recorded so that PruneRaised can follow it and the limits can count it.
        m_raised.emplace_back(raised);
    }
}

// ---- Death ----

void VampireGuard::DropLoot()
{
    World* worldPtr = GetMoveWorld();
    IGameWorld* world = IGameWorld::OfMutable(worldPtr);
    if (!worldPtr || !world)
        return;
    const vec2i cell = GetCell();
    // The random rune is left out on a replica.
    if (!IsNetworkReplica())
    {
        static std::vector<int32_t> s_runes;
        s_runes.clear();
        // Resources are numbered from 0 without gaps as far as this loop is concerned: the first
        // null ends it.
        for (int32_t i = 0; const VoduvResource* resource = world->GetResource(i); ++i)
            if (resource->enabled != 0 && resource->properties.Has(1, Prop_rune))
                s_runes.push_back(i);
        // The check also protects the random index, which needs at least one entry.
        if (!s_runes.empty())
            GroundShaping::DropResourceAtCell(
                *worldPtr, cell, s_runes[static_cast<size_t>(Random::Int(static_cast<int32_t>(s_runes.size())))]);
    }
    // A client creates one portal shard per recorded skin and returns before the recipes, so it
    // unlocks nothing here.
    if (NetworkHelper::IsHLKClient())
    {
        Item* shard = GroundShaping::FindItemWithProperty(*worldPtr, Prop_portal_shard);
        if (!shard)
            return;
        for (const int32_t skin : m_lootSkins)
            if (ItemEntity* entity = world->CreateItemEntity(shard, CellPos{cell.x, cell.y}, nullptr, -1))
            {
                entity->OnMessage(String("skin"), SimpleVariant(static_cast<int32_t>(skin)));
                entity->OnMessage(String("add_random_velocity"), SimpleVariant());
            }
        return;
    }
    const int32_t scroll = world->FindResourceIndex(HashString(kRecipeResource));
    for (const std::string& name : m_guardedRecipes)
    {
        Recipe* recipe = GroundShaping::FindRecipe(*worldPtr, name);
        // An unknown name or a recipe already available gives no experience and no scroll.
        if (!recipe || recipe->IsAvailable())
            continue;
        recipe->RollRandomIngredients();
        recipe->allowed = true;
        recipe->SetEnabled(true);
        if (CharLevels* levels = CharLevels::InstanceIfExists())
            levels->AddExperience("new_recipe", -1, 1.0f);
        // With no scroll resource in the world the recipe is still unlocked; only the drop is
        // skipped.
        if (scroll < 0)
            continue;
        const std::vector<DynamicEntity*>& dropped =
            GroundShaping::DropResourcesAt(*worldPtr, scroll, recipe->index, 1, GetPosition(), kScrollRestState);
        if (!dropped.empty() && dropped.front())
            dropped.front()->SetGlow(true);
    }
}

void VampireGuard::Die()
{
    // A second call would drop the loot and report the death again.
    if (GetState() == kStateDead)
        return;
    // Loot comes before the base death because it reads the guard's world, cell and position.
    DropLoot();
    Monster::Die();
    if (s_bossDeath)
        s_bossDeath(String(GetBestiaryName()));
}

// ---- Saving ----

void VampireGuard::SaveState(IByteStream& stream)
{
    // LoadState reads these fields in the same order, each list behind its count and the base
    // record last. A change here needs a new version there.
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_guardedRecipes.size()));
    for (const std::string& name : m_guardedRecipes)
        FileUtils::WriteString(stream, name);
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_lootSkins.size()));
    for (const int32_t skin : m_lootSkins)
        FileUtils::WriteInt(stream, skin);
    FileUtils::WriteFloat32(stream, m_raiseTimer);
    FileUtils::WriteInt(stream, m_raiseCell.x);
    FileUtils::WriteInt(stream, m_raiseCell.y);
    FileUtils::WriteRaw8(stream, m_dormant ? 1 : 0);
    Monster::SaveState(stream);
}

bool VampireGuard::LoadState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // Emptied first because the loops below only append; loading over a used guard would otherwise
    // mix two lists.
    m_guardedRecipes.clear();
    m_lootSkins.clear();
    // The project's own files written before the guards carry the record of the plain mob that
    // stood in for them: its home cell, then the monster's record.
    if (version >= SaveVersion::kVampireGuardRecordsMissing && version < SaveVersion::kVampireGuardRecords)
    {
        // The home cell is read only to move the stream on to the monster's record; the raise
        // timer, raise cell and dormancy keep their present values.
        vec2i home;
        if (!FileUtils::ReadInt(stream, home.x) || !FileUtils::ReadInt(stream, home.y))
            return false;
        if (!Monster::LoadState(stream))
            return false;
        AddTag(HashString(kGuardianTag));
        return true;
    }
    if (version >= SaveVersion::kVampireGuardLists)
    {
        int32_t count = 0;
        // The count is checked against the stream at 4 bytes an entry before the loop, so a
        // damaged count fails early instead of driving a huge read.
        if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            std::string name;
            if (!FileUtils::ReadString(stream, name))
                return false;
            m_guardedRecipes.push_back(std::move(name));
        }
        if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t skin = 0;
            if (!FileUtils::ReadInt(stream, skin))
                return false;
            m_lootSkins.push_back(skin);
        }
    }
    else if (version >= SaveVersion::kVampireGuardIds)
    {
        int32_t count = 0;
        // Ids grew from 4 to 8 bytes, so the space check depends on the version too.
        const int idSize = version >= SaveVersion::kObjectId64 ? 8 : 4;
        if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, idSize))
            return false;
        const std::vector<Recipe>* recipes = GroundShaping::Recipes(GetMoveWorld());
        for (int32_t i = 0; i < count; ++i)
        {
            uint64_t id = 0;
            if (!FileUtils::ReadId64(stream, id))
                return false;
            const auto high = static_cast<uint32_t>(id >> 32);
            const auto low = static_cast<uint32_t>(id & 0xFFFFFFFFu);
            // Skins and name hashes both fit in 32 bits, so an id with any high bits set is
            // neither and is skipped.
            if (high != 0)
                continue;
            // For example, 7 becomes skin 7, while 20 or more is looked up as a recipe.
            if (low < static_cast<uint32_t>(kRecordsBelowCount))
            {
                m_lootSkins.push_back(static_cast<int32_t>(low));
                continue;
            }
            if (!recipes)
                continue;
            // The hash cannot be turned back into a name, so every recipe's name is hashed,
            // ignoring case, until one matches. An id with no match is dropped, and the next save
            // writes names.
            for (const Recipe& recipe : *recipes)
                if (HashNoCaseSdbm(recipe.name.Text().c_str()) == low)
                {
                    m_guardedRecipes.emplace_back(recipe.name.Text().c_str());
                    break;
                }
        }
    }
    else
    {
        // The oldest layout holds a single id here, read only to reach the base record; the raise
        // fields below are not in it either.
        uint64_t discarded = 0;
        if (!FileUtils::ReadId64(stream, discarded))
            return false;
    }
    if (version >= SaveVersion::kVampireGuardIds)
    {
        // Read into locals first, so a stream that ends partway leaves the members unchanged.
        float raiseTimer = 0.0f;
        vec2i raiseCell;
        uint8_t dormant = 0;
        if (!FileUtils::ReadFloat32(stream, raiseTimer) || !FileUtils::ReadInt(stream, raiseCell.x) ||
            !FileUtils::ReadInt(stream, raiseCell.y) || !FileUtils::ReadRaw8(stream, dormant))
            return false;
        m_raiseTimer = raiseTimer;
        m_raiseCell = raiseCell;
        m_dormant = dormant != 0;
    }
    if (!Monster::LoadState(stream))
        return false;
    AddTag(HashString(kGuardianTag));
    return true;
}

// The little dragon: growth, fire and egg defence, the ring searches, targets, messages, network
// age, record and its row of the creature factory.
#include "Source/Game/races/LittleDragon.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/combat/MFlyMagicBase.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/dwarves/WorkerRecordAccess.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Elfs.h"
#include "Source/Game/races/PathFlyRetreat.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>

namespace
{
// The bool exists only so that its initializer runs at static initialization and adds the species
// row; nothing reads it, hence the attribute. The row hands back a new LittleDragon for the kind
// it is asked for.
[[maybe_unused]] const bool s_littleDragonRow = MonstersManager::RegisterSpecies(
    "little_dragon", [](const String& kind, World* world) -> Creature* { return new LittleDragon(kind, world); });

constexpr int32_t kDragonAnimAction = 8;
// Starting value for the best squared distance in FindNearestDwarf. A dwarf 100 or more cells away
// could be counted as a candidate but not chosen, since 100 * 100 is not below 10000.
constexpr int64_t kDragonNoTarget = 10000;
constexpr int32_t kDragonTypeDwarf = 1;

// Squared distance in cells, to be compared with squared radii so that no root is needed. Each
// difference is widened to 64 bits before subtracting, so distant cells do not overflow. Cells (2,
// 3) and (5, 7) give 9 + 16 = 25.
int64_t DragonSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Whether the dwarf carries a unit of the resource.
bool DragonCarriesResource(Worker& dwarf, int32_t resource)
{
    const std::vector<int32_t>& carried = dwarf.GetCarried();
    return std::find(carried.begin(), carried.end(), resource) != carried.end();
}
} // namespace

LittleDragon::LittleDragon(const String& kindName, World* world) : Flyes(kindName, world)
{
    SetTypeCode(kTypeLittleDragon);
    SetFlightValues(kMinorFlight, kFlightDistance);
    SetBurnsInFire(false);
}

LittleDragon::~LittleDragon() = default;

// ---- Parameters ----

TiXmlElement* LittleDragon::LoadParams()
{
    TiXmlElement* definition = Flyes::LoadParams();
    m_riseTime = XmlParam::ReadFloat(definition, "params/rise_time", kDefaultRiseTime);
    m_fireItem = XmlParam::ReadString(definition, "params/fire", String(kDefaultFire));
    if (!(m_riseTime > 0.0f))
    {
        // Born fully grown (also for a rise time that is not a number).
        m_riseTime = 1.0f;
        // Age equal to the rise time is the same state that a received network fraction of 1
        // produces.
        m_age = 1.0f;
    }
    // Cell (0, 0) stands for "not placed yet". If the dragon has no cell at this point, SetCell
    // takes the home from the first placement instead.
    m_useSpawnHome = XmlParam::HasChild(definition, "params/use_spawn_home");
    if (m_useSpawnHome && GetCell() != vec2i(0, 0))
        SetHomeCentre(GetCell());
    // Repeated after the base has loaded its parameters, so the dragon's flight values stand
    // whatever that load left behind.
    SetFlightValues(kMinorFlight, kFlightDistance);
    // Keeps the ungrown maximum. Update computes each frame's maximum from this value and not from
    // the current one, so growth does not compound from frame to frame.
    m_baseMaxHealth = GetMaxHealth();
    // A negative index means no egg resource is known, and FireAtTarget then skips its checks for
    // dwarves carrying eggs. Resetting it first keeps an index from an earlier load from
    // surviving.
    m_eggResource = -1;
    if (const VoduvResource* egg = VoduvResource::FindFirstWithProperty(Prop_dragon_egg))
        if (const IGameWorld* world = IGameWorld::Of(GetMoveWorld()))
            m_eggResource = world->FindResourceIndex(egg->name);
    return definition;
}

void LittleDragon::SetCell(int32_t x, int32_t y)
{
    Flyes::SetCell(x, y);
    // The registry reads the parameters before it places the creature: the placement is the home.
    if (m_useSpawnHome && GetHomeCentre() == vec2i(0, 0))
        SetHomeCentre(vec2i(x, y));
}

// ---- The frame ----

void LittleDragon::Update(float dt)
{
    // 1. Maximum health follows the growth; health keeps its fraction of it.
    const float g = GetGrowth();
    // The fraction has to be taken before the maximum changes. With health 50 of 100 and a grown
    // maximum of 150, health becomes 75. A maximum of zero counts as full health and avoids the
    // division.
    const float maximum = GetMaxHealth();
    const float fraction = maximum > 0.0f ? GetHealth() / maximum : 1.0f;
    const float grown = m_baseMaxHealth * kHealthGrowth * g + m_baseMaxHealth;
    SetMaxHealth(grown);
    SetHealth(grown * fraction);
    // 2. The copies learn the growth (only a change goes out).
    SetFloatParam(HashNoCaseSdbm(kAgeParam), g);
    // 3 to 5.
    Flyes::Update(dt);
    UpdateBattle(dt);
    // 6. The breath on the "attack" event of "action".
    if (GetState() == kStateAttacking && GetAttackTarget())
        if (IAnimation* action = GetAnimation(kDragonAnimAction); action && action->GetEvent() == "attack")
        {
            // Clearing the event before firing gives one fireball per animation event; left in
            // place, it could fire again on the next frame.
            action->ClearEvent();
            FireAtTarget();
        }
    // 7 and 8: the ends of a withdrawal or a wait hand the dragon back to its idle flights.
    if (GetState() == kStateWaitingForPath && GetRequests().empty())
    {
        // Nothing is queued that could end the wait, so the dragon would hang here. This also
        // covers a refused request and the egg-defence exits of FireAtTarget, which leave the wait
        // set with their searches cancelled but keep the target.
        ClearFleeList();
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
    if (GetActivity() == kActivityFleeing && (GetState() == kStateArrived || GetState() == kStateStanding))
    {
        ClearFleeList();
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
    else if (GetActivity() == kActivityAttack && GetState() == kStateWaitingForPath && !FindRequest(this))
    {
        // Other requests may still be in the list, but none is the dragon's own, so no completion
        // will come to move the attack on.
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
    // 9. The wing beat.
    if (IAnimation* current = GetCurrentAnimation(); current && current->GetEvent() == "flap")
    {
        current->ClearEvent();
        PlayStepSound();
    }
}

void LittleDragon::Draw(const vec2f& offset)
{
    const float scale = GetDrawScale();
    // The scale is changed only for this draw and put back afterwards; otherwise it would multiply
    // again on each frame. A growth of 0.5 draws the dragon at 1.5 times its size.
    SetDrawScale(scale * (1.0f + GetGrowth()));
    Flyes::Draw(offset);
    SetDrawScale(scale);
}

void LittleDragon::OnFirstUpdate(float dt)
{
    Flyes::OnFirstUpdate(dt);
    if (!IsBornInPortal())
        return;
    // With a rise time of 1 the age is itself the fraction grown. Difficulty index 0 gives the
    // floor of 0.1, index 2 gives 0.4, and 5 or more gives a fully grown dragon.
    m_riseTime = 1.0f;
    const float difficulty = static_cast<float>(MonstersManager::GetDifficultyIndex());
    m_age = std::min(std::max(difficulty / 5.0f, 0.1f), 1.0f);
}

bool LittleDragon::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    // A home of (0, 0) means none is set, and the dragon is then not tied to any area.
    const vec2i home = GetHomeCentre();
    if (home != vec2i(0, 0) && DragonSquaredCells(home, vec2i(x, y)) > GetHomeRadius())
        return false;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    // The neighbouring cell at y - 1 must be free as well as the cell itself. The test is skipped
    // where that cell lies outside the world.
    if (world && world->IsInside(x, y - 1) && world->IsCellBlocked(x, y - 1, false, false, CellPos{x, y}))
        return false;
    return Flyes::CanStandAt(x, y, from);
}

// ---- Fighting ----

IEnemyBase* LittleDragon::FindNearestDwarf(Battle& self)
{
    // Reset before the early return, so that a missing dwarf manager leaves a count of zero and
    // not the previous search's count.
    self.SetCandidateCount(0);
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!dwarves)
        return nullptr;
    // The qualified call takes the AI base's own GetCell and bypasses any override.
    const vec2i own = self.AI::GetCell();
    const int64_t radiusSq = static_cast<int64_t>(self.GetRadius()) * self.GetRadius();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kDragonNoTarget;
    int32_t candidates = 0;
    for (Worker* dwarf : dwarves->GetWorkers())
    {
        if (!dwarf || dwarf->IsOutOfPlay() || dwarf->IsDead() || dwarf->GetState() == kStateDead ||
            dwarf->IsSheltering())
            continue;
        const vec2i at = dwarf->GetCell();
        const int64_t distance = DragonSquaredCells(at, own);
        // The radius itself is excluded: with radius 5, an offset of (3, 4) gives 25 and is
        // skipped, while (4, 2) gives 20 and passes.
        if (distance >= radiusSq)
            continue;
        // A dwarf in a directly adjacent cell needs no line of sight. A diagonal neighbour has
        // squared distance 2 and is still tested.
        if (distance != 1 && !HasCellLineOfSight(self.GetMoveWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        IEnemyBase* object = static_cast<IEnemyBase*>(dwarf);
        // Remembered attackers are passed over before counting, so they appear neither in the
        // result nor in the candidate count.
        if (self.IsRememberedAttacker(object))
            continue;
        ++candidates;
        // The strict comparison keeps the earlier dwarf in the manager's list when two are equally
        // near.
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    self.SetCandidateCount(candidates);
    return best;
}

IEnemyBase* LittleDragon::FindTarget() { return FindNearestDwarf(*this); }

// Queues a search for a cell in a ring around the threat. The goal cell passed is only (0, 0),
// since the threat and the two radii describe the destination. The result arrives later in
// OnRetreatPathDone, and both the approach and the withdrawal use this route.
void LittleDragon::RequestRing(IEnemyBase* threat, int32_t inner, int32_t outer)
{
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathFlyRetreat(this, container.Get(), threat, inner, outer));
    PathInstance* request = AddRequest(maker.Get(), GetPositionCell(), vec2i(0, 0), PathContainer::kOnGoal);
    // Without a request no completion will come; a caller that has set the waiting state is
    // released by Update once the request list is empty.
    if (!request)
        return;
    request->requester = this;
    // The completion holds a plain pointer to the dragon, so the request must be cancelled or
    // finished before the dragon is destroyed.
    request->onFinishedFn = [this](bool found, PathMaker& search) { OnRetreatPathDone(found, search); };
}

void LittleDragon::OnRetreatPathDone(bool found, PathMaker& search)
{
    (void)found;
    // The path decides, not the found flag: a partial path is flown as well. With no points the
    // previous path stays, and the state still moves to walking so that the wait ends.
    PathContainer* path = search.GetContainer();
    if (path && !path->GetPoints().empty())
    {
        SetPath(path);
        SetPathIndex(0);
    }
    SetState(kStateWalking);
}

void LittleDragon::ApproachTarget()
{
    ResetMovementTimers();
    // An attack already under way keeps its search; only the movement timers above are reset.
    if (GetActivity() == kActivityAttack)
        return;
    SetActivity(kActivityAttack);
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    // The dragon's own queued searches go without their completions.
    CancelRequests();
    // The outer edge stays one cell short of the radius, where the withdrawal ring begins. With
    // radius 8 the approach reaches out to 7 and the withdrawal starts at 8.
    RequestRing(target, kApproachInner, GetRadius() - 1);
    SetState(kStateWaitingForPath);
}

void LittleDragon::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    // The base applies the damage first, so the IsGone test below sees its outcome. The dragon
    // then turns on a new attacker only if it is not already attacking and does not remember that
    // attacker.
    Flyes::ApplyDamage(attacker, damage, kind);
    if (!attacker || GetActivity() == kActivityAttack || attacker == GetAttackTarget() ||
        IsRememberedAttacker(attacker) || IsGone())
        return;
    SetAttackTarget(attacker);
    ApproachTarget();
}

void LittleDragon::FireAtTarget()
{
    IEnemyBase* target = GetAttackTarget();
    IGameWorld* world = IGameWorld::OfMutable(GetMoveWorld());
    // Without a world the item stays null, so the check below also guards the later uses of the
    // world.
    Item* item = world ? world->FindItem(HashString(m_fireItem)) : nullptr;
    if (!target || !item)
        return;
    // 1. The muzzle: half a cell ahead, half the height up.
    const float g = GetGrowth();
    const float cell = static_cast<float>(world->GetCellSize());
    const vec2f muzzle(GetPosition().x + cell / 2.0f * static_cast<float>(GetFacing()),
                       GetPosition().y - static_cast<float>(GetHeight() / 2) * (1.0f + g) / (1.0f + g));
    // 2. The fireball.
    ItemEntity* entity = world->CreateItemEntity(item, InvalidCellPosition, nullptr, -1);
    // An item whose entity is not a fireball launches nothing, yet the dragon still goes on to the
    // egg checks and the withdrawal.
    if (auto* fireball = dynamic_cast<MFireball*>(entity))
    {
        const vec2f aim = target->GetPosition();
        fireball->SetAttacker(this);
        // Flight time grows in proportion to the distance, so near and far shots travel at the
        // same speed. The aim is the target's position at this moment, passed as a point.
        fireball->SetFlightTime(std::hypot(aim.x - muzzle.x, aim.y - muzzle.y) / kFireUnits * kFireFactor);
        fireball->SetTarget(aim);
        fireball->GetTransform()->SetPosition(muzzle);
        fireball->SetPower(1.0f);
        fireball->SetArcHeight(0.0f);
        // Launching comes last, once attacker, time, target, start and power are all set.
        MFlyMagicBase::Launch(*fireball);
    }
    // 3.
    SetActivity(kActivityFleeing);
    // Set before the egg checks so that their early returns leave a wait without requests, which
    // Update turns back into standing with the target kept.
    SetState(kStateWaitingForPath);
    CancelRequests();
    // 4. Egg defence: a target that carries an egg, or stands near one, is not left.
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (m_eggResource >= 0 && target->IsType(kDragonTypeDwarf))
        if (Worker* dwarf = dynamic_cast<Worker*>(target->GetGameObject());
            dwarf && DragonCarriesResource(*dwarf, m_eggResource))
            return;
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    for (ItemEntity* egg : world->CollectItemEntities(Prop_dragon_egg))
    {
        if (!egg)
            continue;
        // The radius is inclusive here, unlike in FindNearestDwarf: with radius 5, an egg at
        // squared distance 25 still holds the dragon.
        if (DragonSquaredCells(target->GetCell(), egg->GetCellPos()) <= radiusSq)
            return;
        if (m_eggResource < 0 || !dwarves)
            continue;
        for (Worker* dwarf : dwarves->GetWorkers())
            if (dwarf && DragonCarriesResource(*dwarf, m_eggResource))
            {
                // The carrier replaces the target whatever its distance, and the dragon does not
                // withdraw.
                SetAttackTarget(static_cast<IEnemyBase*>(dwarf));
                return;
            }
    }
    // 5. Withdrawal to the ring just beyond the radius, without the target.
    RequestRing(target, GetRadius(), GetRadius() + kRetreatWidth);
    // Cleared only after the ring search has been given the target as its threat. The egg-defence
    // exits above do not reach this line.
    SetAttackTarget(nullptr);
}

// ---- Messages and network ----

void LittleDragon::OnMessage(const String& message, const SimpleVariant& value)
{
    Flyes::OnMessage(message, value);
    // Records the post where the dragon is now; a later "GuardTemple" sends it back there, so this
    // message has to arrive first for the post to be meaningful.
    if (message == String("TempleGuardian"))
        m_guardCell = GetCell();
    else if (message == String("GuardTemple"))
    {
        // Drops pending searches, so an older approach or withdrawal cannot replace the path to
        // the post.
        CancelRequests();
        Ref<PathContainer> container(new PathContainer());
        Ref<PathMaker> maker(new FlyPath(this, container.Get()));
        PathInstance* request = AddRequest(maker.Get(), GetPositionCell(), m_guardCell, 3);
        if (!request)
            return;
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            PathContainer* path = search.GetContainer();
            // Unlike the ring searches, this one must have succeeded for its path to be taken. On
            // failure the old path stays, but the state changes to walking all the same.
            if (found && path && !path->GetPoints().empty())
            {
                SetPath(path);
                SetPathIndex(0);
            }
            SetState(kStateWalking);
        };
    }
}

void LittleDragon::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash != HashNoCaseSdbm(kAgeParam))
    {
        Flyes::OnNetParamReceived(nameHash, value);
        return;
    }
    const float fraction = value.AsFloat();
    // Outside input: only a finite fraction of the growth is taken.
    if (value.kind != NetParamValue::kFloat || !std::isfinite(fraction) || fraction < 0.0f || fraction > 1.0f)
        return;
    // The network carries the fraction grown, and age is rebuilt with the local rise time: 0.25 of
    // a rise time of 200 gives an age of 50.
    m_age = fraction * m_riseTime;
}

// ---- The record ----

void LittleDragon::SaveState(IByteStream& stream)
{
    // The species' fields come before the base record, and LoadState must read them in this same
    // order.
    FileUtils::WriteFloat32(stream, m_age);
    FileUtils::WriteInt(stream, m_guardCell.x);
    FileUtils::WriteInt(stream, m_guardCell.y);
    Flyes::SaveState(stream);
}

bool LittleDragon::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (SaveVersion::IsGuardianRecordMissing(version))
    {
        // The project's own files written before the species hold the flies' record alone for a
        // little dragon, and a plain mob's record for a temple's fire dragon: the home cell and the
        // framework's record. Either way the species' fields keep their fresh state.
        if (GetCreatureName() != HashString(kKind))
        {
            // The home cell is read only to move the stream past it; the value is dropped.
            // Creature::LoadState is then called directly, because such a record holds no flies'
            // fields.
            vec2i home;
            if (!FileUtils::ReadInt(stream, home.x) || !FileUtils::ReadInt(stream, home.y))
                return false;
            return Creature::LoadState(stream);
        }
        return Flyes::LoadState(stream);
    }
    // Each field is read only from versions that contain it; reading it from an older file would
    // shift everything after it. A skipped field keeps its present value, and a failed read ends
    // the load.
    if (version >= SaveVersion::kLittleDragonAge && !FileUtils::ReadFloat32(stream, m_age))
        return false;
    if (version >= SaveVersion::kGuardianPost &&
        (!FileUtils::ReadInt(stream, m_guardCell.x) || !FileUtils::ReadInt(stream, m_guardCell.y)))
        return false;
    return Flyes::LoadState(stream);
}

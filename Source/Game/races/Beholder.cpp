// The beholder: its dormancy, patrol, target choice, shots, cells and record.
#include "Source/Game/races/Beholder.h"

#include "Source/Game/ai/FlyPathBehaviour.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathMonster.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathStruct.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MFlyMagicBase.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/BeetleBiomeWorld.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/PathBeholderWalk.h"
#include "Source/Game/races/PathBeholderWalkDist.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The factory's class row of the kind.
[[maybe_unused]] const bool s_beholderRow = MonstersManager::RegisterSpecies(
    Beholder::kKind, [](const String& kind, World* world) -> Creature* { return new Beholder(kind, world); });
// The spawn state is the placeholder alone; every file reaches the hook, which reads the versions
// that carry it.
[[maybe_unused]] const bool s_beholderSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateBeholder, 0, &Beholder::SaveSpawnState,
                                         &Beholder::LoadSpawnState),
     true);

// The squared distance between two cells. The coordinates are widened before the subtraction, as
// squares soon outgrow 32 bits: 50000 cells apart already gives 2500000000.
int64_t BeholderSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The attackables around a looking beholder, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_beholderSight;
} // namespace

Beholder::Beholder(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeBeholder);
    // Turns a draw of 0 or 1 into -1 or 1, the side of the first patrol.
    m_direction = static_cast<int8_t>(Random::Int(2) * 2 - 1);
    AddTag(HashString("dig_obstacle"));
    SetVerticalReach(kVerticalReach);
    // Doors stop beholders both while they fly and in their path searches.
    GetSolidRules().Add(new PassRightsBlockDoor());
    GetDenyRules().Add(new PassRightsBlockDoor());
    SetGravity(false);
    // The random idle time keeps beholders made together from all moving at the same moment.
    ResetToIdle(2.0f * Random::Float(), kActivityNone, kStateStanding, false);
}

Beholder::~Beholder() = default;

// Returns true only when the registry exists and a creature was really made.
bool Beholder::Spawn(const vec2i& cell)
{
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    return registry && registry->CreateCreature(String(kKind), cell, true, nullptr) != nullptr;
}

// The base loads the definition first, and this adds the fireball and the bone it leaves from.
// Without a definition both names stay as they were. The flight is attached in either case, since
// UpdateMovement leaves all moving of the body to it.
TiXmlElement* Beholder::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (definition)
    {
        m_fireball = XmlParam::ReadString(definition, "params/fireball", String());
        m_fireballBone = XmlParam::ReadString(definition, "params/fireball_bone", String());
    }
    // A beholder that breathes fire does not burn in it.
    SetBurnsInFire(m_fireball.empty());
    auto* flight = dynamic_cast<FlyPathBehaviour*>(AddComponentOnce(new FlyPathBehaviour()));
    if (flight)
        flight->SetOffset(vec2f(0.0f, kFlightOffsetY));
    return definition;
}

// ---- The frame ----

void Beholder::Update(float dt)
{
    // The timer runs in dormancy too, where it spaces the checks; awake, it spaces the patrols.
    m_thinkTimer -= dt;
    if (m_dormant && !IsWaveMonster())
    {
        SendKeepAlive(dt);
        const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
        const vec2i own = GetCell();
        if (world && !world->TestCellFlags(own.x, own.y, CellFlags::kHidden))
        {
            m_dormant = false;
            // The beholder is awake from here on, so time left on the timer costs it this one
            // frame only.
            if (m_thinkTimer > 0.0f)
                return;
        }
        if (m_dormant)
        {
            if (m_thinkTimer > 0.0f)
                return;
            // A creeping or predator plant grown into its cell is broken.
            if (world && (world->FrontBlockHasProperty(own.x, own.y, Prop_creep_plant) ||
                          world->FrontBlockHasProperty(own.x, own.y, Prop_predator_plant)))
                BeetleBiomeWorld::BreakBlock(GetMoveWorld(), own);
            // The timer is set before the search, so a dormant beholder looks for targets once per
            // kDormantCheck and not on each frame.
            m_thinkTimer = kDormantCheck;
            if (!FindTarget())
                return;
            m_dormant = false;
        }
    }

    Monster::Update(dt);
    // Without gravity it does not land by itself, so it is marked as standing on ground after the
    // base's update and again in UpdateMovement.
    SetOnGround(true);
    UpdateBattle(dt);

    if (GetState() == kStateDead || IsDying())
    {
        // A dying beholder flies no more.
        for (GameBehaviour* behaviour : GetBehaviours())
            if (auto* flight = dynamic_cast<FlyPathBehaviour*>(behaviour))
                flight->SetHalted(true);
        // With the flight halted, gravity is switched back on to bring the body down.
        SetGravity(true);
        return;
    }

    // Wave monsters march whatever their activity; the others patrol only while they have none, so
    // a fight or a wander is not cut short.
    if (IsWaveMonster())
        UpdateWaveMarch();
    else if (GetActivity() == kActivityNone)
        UpdatePatrol();
    UpdateShooting(dt);
}

// Runs the patrol as a cycle of states: standing or arrived, with the timer run out, starts a
// search; waiting takes the finished search and flies it; walking watches for its own kind ahead.
void Beholder::UpdatePatrol()
{
    const int32_t state = GetState();
    if ((state == kStateStanding || state == kStateArrived) && m_thinkTimer <= 0.0f)
        StartPatrol();
    else if (state == kStateWalking)
    {
        MonstersManager* registry = MonstersManager::InstanceIfExists();
        // Another beholder ahead ends the flight with a pause, after which a new patrol can start.
        if (registry && registry->IsBlockedAhead(this, kTypeBeholder))
            ResetToIdle(kSameKindPause, kActivityNone, kStateStanding, false);
    }
    else if (state == kStateWaitingForPath)
    {
        // A patrol search has no goal: it ends on the path to the farthest cell it reached on its
        // side, and that path is flown.
        PathMan* paths = GetPathMan();
        if (!paths)
            SetState(kStateStanding);
        else if (PathStruct* finished = paths->TakeFinished())
        {
            // TakeFinished hands the finished entry over, so it is deleted here before the walk
            // goes on.
            delete finished;
            ResumeWalk();
        }
        else if (paths->Count() == 0)
            SetState(kStateStanding);
    }
}

// ---- The wave ----

void Beholder::UpdateWaveMarch()
{
    const int32_t state = GetState();
    if (state == kStateStanding)
    {
        ChooseWaveGoal();
        return;
    }
    const int32_t activity = GetActivity();
    if ((activity != kActivityWander && activity != kActivityWalkTo) || state != kStateArrived)
        return;
    const vec2i goal = GetPortalTarget();
    // The cell (0, 0) counts as no target.
    if (goal == vec2i(0, 0) || goal == GetCell())
        SetState(kStateStanding);
    else if (GetGoToCooldown() <= 0.0f)
    {
        // The walk starts again from where the beholder can stand, so that its wander home is
        // never a cell in the air.
        const CellPos home = FindNearestStandableCell(GetMoveWorld(), CellPos{GetWanderHome().x, GetWanderHome().y});
        SetWanderHome(vec2i(home.x, home.y));
        WalkTo(goal, false);
    }
}

// Picks the nearest goal not yet found unreachable and asks for a path to it. Rooms come first;
// items are looked at only when there are no rooms at all. With nothing left to choose, the
// beholder wanders.
void Beholder::ChooseWaveGoal()
{
    // A search already under way for this beholder is left to finish; a second would only replace
    // it.
    if (FindRequest(this))
        return;
    World* cells = GetMoveWorld();
    const IGameWorld* world = IGameWorld::Of(cells);
    if (!world)
        return;
    const vec2i own = GetCell();
    bool found = false;
    vec2i goal(0, 0);
    int64_t best = 0;
    const auto consider = [&](const vec2i& cell) {
        if (std::find(m_unreachable.begin(), m_unreachable.end(), cell) != m_unreachable.end())
            return;
        const int64_t distance = BeholderSquaredCells(cell, own);
        // Only a strictly smaller distance replaces the goal, so of two equally near cells the
        // first one seen stays.
        if (!found || distance < best)
        {
            found = true;
            goal = cell;
            best = distance;
        }
    };
    const auto* houses = dynamic_cast<const Houses*>(IRoomRegistry::Of(GetWorld()));
    if (houses && !houses->GetRooms().empty())
        for (const Ref<House>& house : houses->GetRooms())
        {
            if (!house)
                continue;
            // A room without a valid centre is stood for by the lower corner of its bounds. Either
            // cell is then moved to the nearest one that can be stood on, and that moved cell is
            // what the unreachable list holds.
            const CellPos stored = house->centre == InvalidCellPosition ? house->boundsMin : house->centre;
            const CellPos standable = FindNearestStandableCell(cells, stored);
            consider(vec2i(standable.x, standable.y));
        }
    else
        for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        {
            if (!entity)
                continue;
            const vec2i at = entity->GetCellPos();
            // Items in hidden cells are not chosen.
            if (!world->TestCellFlags(at.x, at.y, CellFlags::kHidden))
                consider(at);
        }
    if (!found)
    {
        // This is also reached when rooms exist but each has proved unreachable.
        Wander(kWaveWalkMin, kWaveWalkMax, false);
        return;
    }
    // Older requests and the old path manager go before the new search is added, so no earlier
    // result can come in for a goal given up.
    CancelRequests();
    RenewPathMan();
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathMonster(this, container.Get()));
    if (PathInstance* request = AddRequest(maker.Get(), own, goal, PathContainer::kOnGoal))
    {
        request->requester = this;
        // Called when the search ends, possibly long after this method has returned, so the goal
        // is captured by value.
        request->onFinishedFn = [this, goal](bool reached, PathMaker& search) {
            PathContainer* path = search.GetContainer();
            const size_t points = path ? path->GetPoints().size() : 0;
            // A search that misses the goal is still flown when its path has more than
            // kUnreachablePoints points, as it brings the beholder nearer. Only a shorter one
            // marks the goal as unreachable.
            if (!reached && points <= kUnreachablePoints)
            {
                m_unreachable.push_back(goal);
                // Standing again, the next goal is chosen on the next frame.
                SetState(kStateStanding);
                return;
            }
            SetPath(path);
            SetPathIndex(0);
            SetState(kStateWalking);
        };
    }
    SetActivity(kActivityWalkTo);
    SetState(kStateWaitingForPath);
}

// Looks one path point ahead while the beholder flees or attacks. A creature standing there
// becomes the new attack target, or, in flight from a fight, is reported as one that cannot be
// engaged.
void Beholder::CheckPathBlocker()
{
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if ((activity != kActivityFleeing && activity != kActivityAttack) ||
        (state != kStateWalking && state != kStateClimbing))
        return;
    const PathContainer* path = GetPath();
    const int32_t next = GetPathIndex() + 1;
    // The last point has no next one: with 8 points and index 7, next is 8 and the check ends
    // here.
    if (!path || next < 0 || static_cast<size_t>(next) >= path->points.size())
        return;
    const vec2i cell = path->points[static_cast<size_t>(next)]->Cell();
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    Creature* blocker = registry ? registry->FindCreatureAt(cell, this) : nullptr;
    if (!blocker)
        return;
    if (activity == kActivityFleeing)
    {
        Battle::OnCannotEngage(nullptr);
        return;
    }
    // The target is set only when it changes. The cast is needed because the two pointers have
    // different types for the same object.
    if (GetAttackTarget() != static_cast<IEnemyBase*>(blocker))
        SetAttackTarget(blocker);
    SetTargetCell(cell);
    SetActivity(kActivityAttack);
    StopMoving();
}

// Starts a search to one side and turns the side for the next time, so patrols alternate left and
// right.
void Beholder::StartPatrol()
{
    PathMan* paths = RenewPathMan();
    auto* container = new PathContainer();
    // A patrol search reaches every cell on its side, so a new one a second would keep a crowd's
    // worth of nodes changing hands. The last one is made over instead when only the beholder
    // holds it (and the creature base, as its last search): the same search from the start, on
    // its own nodes.
    const int32_t holders = 1 + (GetPathMaker() == m_patrolSearch.Get() ? 1 : 0);
    if (m_patrolSearch && m_patrolSearch->GetRefCount() == holders)
        m_patrolSearch->Restart(container, m_direction);
    else
        m_patrolSearch = new PathBeholderWalk(this, container, m_direction);
    paths->AddPath<PathBeholderWalk>(m_patrolSearch.Get(), GetCell(), vec2i(0, 0), PathContainer::kOnGoal, m_direction);
    SetState(kStateWaitingForPath);
    // The pause counts from the start of the search and not from the arrival, so a long flight can
    // use it up on the way.
    m_thinkTimer = kPatrolPause;
    // Turned only after both the search and AddPath have received the current side.
    m_direction = static_cast<int8_t>(-m_direction);
}

// Sends the beholder a random distance to one side, the other side each time. During the cooldown
// it returns false and changes nothing, unless forced.
bool Beholder::Wander(int32_t minimum, int32_t maximum, bool force)
{
    if (GetWanderCooldown() > 0.0f && !force)
        return false;
    SetActivity(kActivityWander);
    SetWanderCooldown(Config::Instance()->doagaintime);
    PathMan* paths = RenewPathMan();
    // The sign carries the side: a draw of 7 with direction -1 gives -7, and the next wander goes
    // the positive way.
    const int32_t distance = Random::Range(minimum, maximum) * GetWanderDirection();
    auto* container = new PathContainer();
    paths->AddPath<PathBeholderWalkDist>(new PathBeholderWalkDist(this, container, distance), GetCell(), vec2i(0, 0),
                                         PathContainer::kOnGoal, distance);
    SetState(kStateWaitingForPath);
    SetWanderDirection(-GetWanderDirection());
    return true;
}

void Beholder::UpdateMovement()
{
    SetOnGround(true);
    // The walkers' steps choose its state and velocities; its body is moved by its flight alone.
    // A walker without gravity that ends a climb is set down on the floor of its row, which would
    // take a flyer far below its flight point, out of reach of the path point it flies to.
    const vec2f flying = GetExactPosition();
    Monster::UpdateMovement();
    SetExactPosition(flying);
}

// Sets the cell first and only then lets the path advance, so that progress is judged from where
// the beholder is now. With an offset of -20 and a cell centre at y 100, a body at the centre
// gives the point 110 and one in flight at 80 gives 90, both 10 from the centre.
void Beholder::UpdatePathProgress()
{
    // It flies above the middle of its cells, its body across two rows, where the walkers' rule
    // (a body filling most of a cell) would keep the cell it started in for good and every search
    // would start there. Its cell is the one holding the point halfway down from it to where its
    // flight point's cell centre lies: inside the cell both where it came out (at the centre) and
    // where it flies (above it).
    SetOccupiedCell(CellOfPoint(GetExactPosition() - vec2f(0.0f, 0.5f * kFlightOffsetY)));
    for (GameBehaviour* behaviour : GetBehaviours())
        if (auto* agent = dynamic_cast<IPathAgent*>(behaviour))
        {
            // The first behaviour that can follow paths takes the step alone; the base's walking
            // rule serves only when there is none.
            agent->AdvanceAlongPath();
            return;
        }
    Monster::UpdatePathProgress();
}

// While a shot is under way its animation goes before the base's choice. The first call starts it,
// and later calls only wait for its end, which clears m_shooting. Meanwhile UpdateShooting throws
// the fireball at the animation's event.
void Beholder::OnAnimationEvent(float dt)
{
    if (!m_shooting)
    {
        Monster::OnAnimationEvent(dt);
        return;
    }
    if (GetAnimationIndex() == kAnimShoot)
    {
        const IAnimation* animation = GetCurrentAnimation();
        if (GetAnimations().size() > static_cast<size_t>(kAnimShoot) && (!animation || animation->IsFinished()))
            m_shooting = false;
        return;
    }
    SetAnimation(kAnimShoot);
    PlayCurrentAnimation(false);
}

// ---- Cells ----

bool Beholder::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    if (const World* world = GetMoveWorld(); world && Water::GetWaterLevel(*world, CellPos{x, y + 1}) >= kDeepWater)
        return true;
    return Monster::CanEnterCell(x, y, throughDoors, flag);
}

// Adds the beholder's own limits to the base's rule: no cell under more than deep water, and a
// free cell above, since its body spans two rows.
bool Beholder::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    const World* cells = GetMoveWorld();
    const IGameWorld* world = IGameWorld::Of(cells);
    if (!world)
        return false;
    if (Water::GetWaterLevel(*cells, CellPos{x, y}) > kDeepWater || !Monster::CanStandAt(x, y, from))
        return false;
    // From the horizon row down, only cells with the cave flag will do, except for wave monsters.
    // With the horizon at row 100, row 99 needs no flag and row 100 does.
    if (!IsWaveMonster() && y >= world->GetHorizonRow() && !world->TestCellFlags(x, y, kCaveCellFlag))
        return false;
    return !IsCellBlocked(x, y - 1, false, vec2i(x, y));
}

// ---- Fighting ----

IEnemyBase* Beholder::FindTarget()
{
    // Cleared first, so a search without a tree leaves no old count behind.
    SetCandidateCount(0);
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    const vec2i own = GetCell();
    s_beholderSight.clear();
    tree->QueryCellRadius(own, static_cast<float>(GetRadius()), s_beholderSight, kAttackableLayer);
    const bool warehouses = IsPortalSpawned();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kNoTargetDistance;
    int32_t candidates = 0;
    for (QuadTrees::IQuadTreePoint* point : s_beholderSight)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (!object || object == static_cast<IEnemyBase*>(this))
            continue;
        if (object->IsType(kMainWarehouseType) && !warehouses)
            continue;
        if ((object->IsType(kDeviceType) || object->IsType(kAltarType)) && !AttacksDevices())
            continue;
        if (object->GetSide() != kClanDwarfs || !object->IsAlive() || object->IsOutOfReach())
            continue;
        const vec2i at = object->GetCell();
        // The line of sight is tested after the simpler checks, so it is traced only for objects
        // that could be targets.
        if (!HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        if (warehouses && object->IsType(kMainWarehouseType))
            return object;
        // Remembered attackers are neither chosen nor counted.
        if (IsRememberedAttacker(object))
            continue;
        ++candidates;
        const int64_t distance = BeholderSquaredCells(at, own);
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    SetCandidateCount(candidates);
    return best;
}

// The damage is applied first. Then the beholder turns on its attacker, unless it is already
// attacking, already has that target or remembers the attacker.
void Beholder::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Monster::ApplyDamage(attacker, damage, kind);
    if (GetActivity() == kActivityAttack || (attacker && attacker == GetAttackTarget()) ||
        IsRememberedAttacker(attacker))
        return;
    SetAttackTarget(attacker);
    StopMoving();
}

// Returns the first living object of the shot types that touches a box in front of the beholder
// and is in line of sight. It is the first in the manager's order, not the nearest.
IEnemyBase* Beholder::FindShotTarget() const
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const vec2f at = GetPosition();
    const float d = GetFacing() < 0 ? -1.0f : 1.0f;
    // The box starts kBoxNear ahead and ends at kBoxFar on the side faced. With 10 and 100 at x
    // 500 it covers 510 to 600 facing right and 400 to 490 facing left.
    const float left = d > 0.0f ? at.x + kBoxNear : at.x - kBoxFar;
    const BBox box =
        BBox::FromCornerSize(vec2f(left, at.y - kBoxHalfHeight), vec2f(kBoxFar - kBoxNear, 2.0f * kBoxHalfHeight));
    const vec2i own = GetCell();
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (!object || object == static_cast<const IEnemyBase*>(this) || !object->IsAlive() || object->IsOutOfReach())
            continue;
        if (!object->IsAnyTypeInRange(std::begin(kShotTypes), std::end(kShotTypes)))
            continue;
        if (!object->IntersectsBox(box))
            continue;
        const vec2i cell = object->GetCell();
        if (HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{cell.x, cell.y}))
            return object;
    }
    return nullptr;
}

// Works in two steps: the timer looks for a target and raises m_shooting, and the fireball leaves
// later, when the animation reports its attack event. Without an attack target or a fireball the
// timer stands still.
void Beholder::UpdateShooting(float dt)
{
    if (!GetAttackTarget() || m_fireball.empty())
        return;
    m_shotTimer -= dt;
    if (m_shotTimer <= 0.0f)
    {
        // A new delay is drawn even when nothing is in the box, so the search is not repeated on
        // each frame. A minimum of 2 and a range of 3 with a draw of 0.5 give 3.5.
        m_shotTimer = kShotDelayMin + kShotDelayRange * Random::Float();
        if (IEnemyBase* target = FindShotTarget())
        {
            // The shot goes at the object in the box, which may not be the one attacked so far, so
            // the attack target follows it.
            SetAttackTarget(target);
            m_shooting = true;
        }
    }
    if (!m_shooting)
        return;
    IAnimation* animation = GetCurrentAnimation();
    if (!animation || !(animation->GetEvent() == String("attack")))
        return;
    // The event is cleared before the throw, so one event releases one fireball.
    animation->ClearEvent();
    ReleaseFireball();
}

void Beholder::ReleaseFireball()
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    Item* item = world ? world->FindItem(HashString(m_fireball)) : nullptr;
    IEnemyBase* target = GetAttackTarget();
    // The target can be gone between the start of the animation and its event; then nothing is
    // thrown. A missing world ends here as well, because the item is null then.
    if (!item || !target)
        return;
    const vec2f at = GetPosition();
    vec2f start;
    if (!m_fireballBone.empty())
    {
        const vec2f bone = GetBonePoint(m_fireballBone);
        start = vec2f(bone.x, bone.y + static_cast<float>(GetHeight()) * 0.5f);
    }
    else
    {
        const float half = static_cast<float>(world->GetCellSize()) * 0.5f;
        // Without a bone the fireball starts half a cell ahead, on the side faced, and half the
        // body's height above the position.
        start = vec2f(at.x + half * (GetFacing() < 0 ? -1.0f : 1.0f), at.y - static_cast<float>(GetHeight()) * 0.5f);
    }
    // The aim is the target's position at this moment.
    MFlyMagicBase::Throw(start, target->GetPosition(), item, this, "MFireball", 1.0f, 0.0f);
}

// ---- Saving ----

void Beholder::SaveState(IByteStream& stream)
{
    // The beholder's own fields come before the base's, in the order LoadState reads them.
    FileUtils::WriteRaw8(stream, m_dormant ? 1 : 0);
    FileUtils::WriteRaw8(stream, static_cast<uint8_t>(m_direction));
    FileUtils::WriteFloat32(stream, m_thinkTimer);
    FileUtils::WriteInt(stream, kPlaceholder);
    Monster::SaveState(stream);
}

bool Beholder::LoadState(IByteStream& stream)
{
    uint8_t dormant = 0;
    uint8_t direction = 0;
    float think = 0.0f;
    int32_t placeholder = 0;
    // The placeholder's value is dropped, but it must be read, or the base would start at the
    // wrong byte. All four go into locals first, so a failure here changes no member.
    if (!FileUtils::ReadRaw8(stream, dormant) || !FileUtils::ReadRaw8(stream, direction) ||
        !FileUtils::ReadFloat32(stream, think) || !FileUtils::ReadInt(stream, placeholder))
        return false;
    m_dormant = dormant != 0;
    // Only the side counts: anything but a left turn walks right.
    m_direction = static_cast<int8_t>(direction) < 0 ? -1 : 1;
    m_thinkTimer = think;
    return Monster::LoadState(stream);
}

bool Beholder::SaveSpawnState(IByteStream& stream) { return FileUtils::WriteInt(stream, kPlaceholder); }

bool Beholder::LoadSpawnState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Files of these versions hold no placeholder; reading one would take bytes that belong to
    // what follows.
    if (version >= SaveVersion::kNightSpawnStatesMissing && version < SaveVersion::kNightSpawnStates)
        return true;
    int32_t placeholder = 0;
    return FileUtils::ReadInt(stream, placeholder);
}

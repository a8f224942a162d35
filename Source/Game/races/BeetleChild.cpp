// The beetle child: its plans, flights, digging, raids, target choice and its hive's books.
#include "Source/Game/races/BeetleChild.h"

#include "Source/Game/ai/AI_TaskDig.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/BeetleBiomeWorld.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/PathFlyFree.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace
{
// The factory's class row of the children's kinds.
[[maybe_unused]] const bool s_beetleChildRow = MonstersManager::RegisterSpecies(
    "beetle_child", [](const String& kind, World* world) -> Creature* { return new BeetleChild(kind, world); });

// FindTarget compares these type codes with what each active object reports, so a new kind of prey
// has to be added to its list there as well.
constexpr int32_t kChildPreyPet = 0x430;
// The placement answer of a cell a worker may dig.
constexpr int32_t kDiggablePlacement = 5;
constexpr int32_t kChildPreyZombie = 0x8C2B;
// The order matters: FindTarget takes all three as prey, but in player-against-player levels it
// spares only the first two when they belong to the child's own owner.
constexpr int32_t kChildDwarfTypes[] = {1, 0x8C22, 41};
const uint32_t kChildOwnerParam = HashName(BeetleChild::kOwnerParam);
// The hostility of a child the local player owns in a player-against-player level.
constexpr int32_t kChildNeutral = 8;

// Widened to 64 bits before subtracting, so far-apart cells cannot overflow. A side neighbour
// gives 1, a diagonal one 2, and an offset of (3, 4) gives 25; callers compare with squared limits
// and need no root.
int64_t ChildSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The dig search's queue and marks, kept so that steady frames allocate nothing.
std::deque<vec2i> s_digQueue;
// One byte per world cell, row by row, at y * width + x. All children share these buffers, so one
// search must finish before another starts.
std::vector<uint8_t> s_digVisited;
std::vector<vec2i> s_digCandidates;
} // namespace

BeetleChild::BeetleChild(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeBeetleChild);
    // The child moves only through the tasks of its queue: the creature update's own go-to and
    // wander step would stop each walk the frame it starts.
    SetUseGoToHandling(false);
}

// The hive's list holds plain pointers, so the child has to leave it before its memory goes.
BeetleChild::~BeetleChild()
{
    if (BeetleHive* hive = Hive())
        hive->RemoveChild(this);
}

// Looked up by id on each call instead of keeping a pointer, because hive records can move or go.
// Callers must handle null.
BeetleHive* BeetleChild::Hive() const { return BeetleHiveRegistry::FindHive(m_hiveId); }

// Without a hive this gives (0, 0), and flights and dig searches are then measured from that cell.
vec2i BeetleChild::HiveCell() const
{
    const BeetleHive* hive = Hive();
    return hive ? hive->cell : vec2i(0, 0);
}

// Without a definition the member defaults stand: a warrior with an activity radius of 25.
TiXmlElement* BeetleChild::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (definition)
    {
        m_specialization = XmlParam::ReadString(definition, "params/specialization", String("warrior"));
        // Compared exactly: "Worker" makes a warrior.
        m_warrior = !(m_specialization == String(kWorkerText));
        m_activityRadius = XmlParam::ReadInt(definition, "params/activity_radius", kDefaultActivityRadius);
        // A child does not dive unless its kind says so.
        if (!XmlParam::HasChild(definition, "params/can_dive"))
            SetDiving(false);
        // Workers fly: nothing pulls them down.
        SetGravity(m_warrior);
    }
    return definition;
}

// ---- The frame ----

void BeetleChild::TintForOwner(int32_t owner) { SetGlow(!NetworkHelper::IsLocalPlayer(owner)); }

void BeetleChild::Update(float dt)
{
    // The walk velocity is not cleared here: the path step works it out after the body's move and
    // the next frame's move uses it, so clearing it kept warriors in place and workers flying only
    // up and down.
    if (BeetleHiveRegistry::IsPvpLevel())
        if (const BeetleHive* hive = Hive(); hive && hive->owner != GetOwner())
        {
            // The hive has changed hands: the child takes the new owner and drops the plans made
            // under the old one. Standing with no activity and an empty queue, it passes the
            // checks in Think and can plan afresh.
            SetOwnerPlayerIndex(hive->owner);
            SetIntParam(kChildOwnerParam, hive->owner, false);
            TintForOwner(hive->owner);
            if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
                enemies->RemoveActive(this);
            SetState(kStateStanding);
            SetActivity(kActivityNone);
            AI_TaskManagerV2::Clear();
        }
    // The queue runs before the creature's frame, so a state or path set by a task already counts
    // in this frame's move.
    AI_TaskManagerV2::Update(dt);
    Monster::Update(dt);
    UpdateBattle(dt);
    // Written every frame under the same hash that OnNetParamChanged listens for.
    SetIntParam(kChildOwnerParam, GetOwner(), false);
    if (m_warrior)
    {
        BreakPermeableAhead();
        return;
    }
    Fly(dt);
}

void BeetleChild::Fly(float dt)
{
    // m_standing still holds last frame's answer here. A worker that was not standing is taken out
    // of the falling state at once, which keeps it in the air.
    if (!m_standing && GetState() == kStateFalling)
        SetState(kStateStanding);
    const int32_t state = GetState();
    const PathContainer* path = GetPath();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if ((state == kStateWalking || state == kStateClimbing) && path && world)
    {
        // The flight aims one point past the path index. An index of -1 aims at point 0, and the
        // clamp keeps lower values from wrapping round in the unsigned cast.
        const auto next = static_cast<size_t>(std::max(0, GetPathIndex() + 1));
        const bool atEnd = next >= path->points.size();
        const vec2i cell = atEnd ? GetCell() : path->points[next]->Cell();
        const float size = static_cast<float>(world->GetCellSize());
        const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
        const vec2f d(centre.x - GetPosition().x, centre.y - GetPosition().y);
        const float lengthSq = d.x * d.x + d.y * d.y;
        if (!atEnd && lengthSq > kArriveDistanceSq && dt > 0.0f)
        {
            const float length = std::sqrt(lengthSq);
            // The speed is capped so that one frame cannot overshoot the point. At speed 120, a dt
            // of 0.1 and 11 units to go, the full step would be 12, so the speed drops to 110. The
            // dt check above keeps the division valid.
            const float speed = std::min(static_cast<float>(GetWalkSpeed()) * dt, length) / dt;
            // Close to a point in the middle of the path neither branch runs: the velocity stays
            // as it is and carries the worker on until UpdatePathProgress moves the index.
            SetVelocity(vec2f(d.x / length * speed, d.y / length * speed));
        }
        else if (atEnd || next + 1 >= path->points.size())
        {
            // The end of the flight. With four points and index 2 the aim is point 3, the last, so
            // coming within about 10.5 units of its centre snaps the worker to its own cell, stops
            // it and ends the walking state.
            const vec2i own = GetCell();
            SetCell(own.x, own.y);
            SetVelocity(vec2f(0.0f, 0.0f));
            SetState(kStatePathBroken);
        }
    }
    const vec2f velocity = GetVelocity();
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        m_standing = false;
    else
    {
        const vec2i own = GetCell();
        // The qualified call goes past this class's CanEnterCell, which says yes to a worker for
        // every cell and would make it count as standing anywhere.
        m_standing = AI::CanEnterCell(own.x, own.y, false, true);
    }
    // A dead or removable worker counts as standing, so the check at the top of Fly leaves its
    // falling state alone in the next frame.
    if (GetState() == kStateDead || IsRemovable())
        m_standing = true;
}

void BeetleChild::UpdatePathProgress()
{
    const PathContainer* path = GetPath();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (m_warrior || !path || !world || path->points.empty())
    {
        Monster::UpdatePathProgress();
        return;
    }
    BBox box = GetSizeRect();
    box.SetPosition(GetPosition());
    const float size = static_cast<float>(world->GetCellSize());
    const size_t count = path->points.size();
    // The search starts one point back and the first hit wins. With five points and index 2 it
    // tries points 1 to 4; if point 2 lies in the box the index becomes 3 and Fly aims at point 4.
    // Without a hit the index stays, and an index inside the path never moves back.
    for (size_t i = static_cast<size_t>(std::max(0, GetPathIndex() - 1)); i < count; ++i)
    {
        const vec2i cell = path->points[i]->Cell();
        if (!box.Contains(
                vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size)))
            continue;
        SetPathIndex(static_cast<int32_t>(i + 1 < count ? i + 1 : i));
        return;
    }
}

void BeetleChild::BreakPermeableAhead()
{
    const int32_t state = GetState();
    const PathContainer* path = GetPath();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if ((state != kStateWalking && state != kStateClimbing) || !path || !world)
        return;
    // The same next point that Fly would aim at. The range check comes before the unsigned cast,
    // so a negative index cannot pass as a huge one.
    const int32_t next = GetPathIndex() + 1;
    if (next < 0 || static_cast<size_t>(next) >= path->points.size())
        return;
    const vec2i cell = path->points[static_cast<size_t>(next)]->Cell();
    if (world->FrontBlockHasProperty(cell.x, cell.y, Prop_path_permeable))
        BeetleBiomeWorld::BreakBlock(GetWorld(), cell);
}

// ---- Plans ----

void BeetleChild::Think()
{
    // A new plan only once the last one has run out (the queue thinks every half second).
    const int32_t activity = GetActivity();
    // Fleeing, attacking and escaping children get no new plan even with an empty queue, so a
    // stroll or a dig cannot replace the fight or the flight.
    if (!IsEmpty() || activity == kActivityFleeing || activity == kActivityAttack || activity == kActivityEscaping)
        return;
    // Now and then the water the child stands in is woken as a body of its own. Stand-in, as the
    // altar's pump: the flowing simulation keeps its bodies itself; the wake is what it sees of one.
    if (Random::Float() < kWaterOdds)
        if (World* world = GetWorld();
            world && Water::HasWater(*world, CellPos{GetCell().x, GetCell().y}, kWaterWakeFifths))
            Water::ActivateCell(*world, CellPos{GetCell().x, GetCell().y});
    if (m_warrior)
        ThinkWarrior();
    else
        ThinkWorker();
}

void BeetleChild::OnAnimationEvent(float dt)
{
    const vec2f velocity = GetVelocity();
    if (velocity.x == 0.0f && velocity.y == 0.0f)
    {
        // Only slots from 40 on are replaced; a lower slot is left for the framework to judge.
        if (GetAnimationIndex() >= kFirstOwnAnimation)
            SetAnimationIndex(kAnimIdle);
        Monster::OnAnimationEvent(dt);
    }
    else
    {
        // A tie counts as walking: (3, 3) picks the walk, (2, -5) the climb.
        const int32_t wanted = std::fabs(velocity.x) >= std::fabs(velocity.y) ? kAnimWalk : kAnimClimb;
        if (GetAnimationIndex() != wanted)
        {
            // Set only on a change, otherwise each event would start the loop again from its first
            // frame.
            SetAnimation(wanted);
            PlayCurrentAnimation(true);
        }
    }
    RefreshEquipmentSlots(false);
}

vec2i BeetleChild::RaidGoal() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return vec2i(0, 0);
    // Owner 0 marches on player 1's start; any other owner, including -1 for none, marches on
    // player 0's.
    if (BeetleHiveRegistry::IsPvpLevel())
        return BeetleBiomeWorld::StartPointOf(GetWorld(), GetOwner() == 0 ? 1 : 0);
    return vec2i(world->GetStartCell().x, world->GetStartCell().y);
}

void BeetleChild::ThinkWarrior()
{
    if (!IsPortalSpawned())
    {
        // The odds are rolled first, then the hive must have called a raid and its timer must have
        // run out. If any of these fails, the warrior falls through to the short walk below.
        if (Random::Float() < kRaidOdds)
            if (const BeetleHive* hive = Hive(); hive && hive->raid && hive->raidTimer <= 0.0f)
            {
                Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), RaidGoal(), kActivityWalkTo, 1));
                return;
            }
    }
    else if (GetCell() != RaidGoal() && Random::Float() < kWaveOdds)
    {
        Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), GetPortalTarget(), kActivityWalkTo, 1));
        return;
    }
    // The sign of the reach carries the direction, and both sides are equally likely.
    const int32_t side = Random::Int(2) == 0 ? -1 : 1;
    const int32_t reach = Random::Range(3, 4) * side;
    Add(new AI_TaskGoto(this, new PathWalk(this, new PathContainer(), reach), vec2i(0, 0), kActivityWalkTo, 1));
}

void BeetleChild::ThinkWorker()
{
    if (Random::Float() < kDigOdds)
    {
        // (0, 0) means that no cell was found. The worker then gets no plan at all this time, and
        // a later Think rolls again.
        const vec2i dig = FindDigCell();
        if (dig == vec2i(0, 0))
            return;
        Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), dig, kActivityDig, 2));
        // Queued behind the walk, so the message reaches OnMessage only after it. The cell travels
        // inside the message because OnMessage keeps no memory of the plan.
        Add(new AI_TaskSendMessageValue(this, String("dig"),
                                        SimpleVariant(vec2f(static_cast<float>(dig.x), static_cast<float>(dig.y)))));
        return;
    }
    // Turns 0 to 360 into a heading between 180 and -180: a roll of 90 stays 90, a roll of 270
    // becomes -90.
    const float heading = 180.0f - static_cast<float>(Random::Range(0, 360));
    Add(new AI_TaskGoto(
        this, new PathFlyFree(this, new PathContainer(), 3, kFlightDistance, HiveCell(), m_activityRadius, heading),
        vec2i(0, 0), kActivityWalkTo, 1));
    // A pause of between 1 and 3 after each flight, which also keeps the queue filled so that
    // Think waits.
    Add(new AI_TaskIdle(this, Random::Float() * 2.0f + 1.0f));
}

void BeetleChild::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message != String("dig"))
        return;
    const vec2i cell = value.AsVec2i();
    // The walk may have ended somewhere else. An offset of (1, 1) gives 2 and is accepted, (2, 0)
    // gives 4 and the dig is dropped.
    if (ChildSquaredCells(cell, GetCell()) > 2)
        return;
    // Half the attack strength, cut to a whole number: 5 digs with 2.
    Add(new AI_TaskDig(this, cell, static_cast<int32_t>(GetAttack() * 0.5f), kStateStanding));
}

bool BeetleChild::IsDiggable(const vec2i& cell) const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world || !world->IsInside(cell.x, cell.y))
        return false;
    // Asks the AI's test and not this class's own, which reports no cell as blocked for a worker
    // and would leave nothing to dig.
    if (!AI::IsCellBlocked(cell.x, cell.y, false, vec2i(0, 0)))
        return false;
    if (world->FrontBlockHasProperty(cell.x, cell.y, Prop_ice))
        return false;
    if (BeetleBiomeWorld::PlacementAt(GetWorld(), cell) != kDiggablePlacement)
        return false;
    const BlockType* block = BeetleBiomeWorld::BlockAt(GetWorld(), cell);
    return block && block->name.Hash() != HashName("obsidian_ground");
}

// A breadth-first walk from the child's cell through open cells, collecting the diggable blocks
// beside them and picking one at random. It only chooses the cell; ThinkWorker queues the trip.
vec2i BeetleChild::FindDigCell() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return vec2i(0, 0);
    // With the default radius of 25 the reach is about 16.7 cells and its square about 277.8, so a
    // cell 16 away in a straight line (256) counts and one 17 away (289) does not.
    const float reach = static_cast<float>(m_activityRadius) / 1.5f;
    const float r2 = reach * reach;
    const vec2i hive = HiveCell();
    const vec2i own = GetCell();
    const int32_t width = world->GetWidth();
    const int32_t height = world->GetHeight();
    // The marks are indexed by cell without a check, so the start must lie inside the world.
    if (!world->IsInside(own.x, own.y))
        return vec2i(0, 0);
    s_digQueue.clear();
    s_digCandidates.clear();
    s_digVisited.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const auto mark = [&](const vec2i& c) { s_digVisited[static_cast<size_t>(c.y) * width + c.x] = 1; };
    const auto visited = [&](const vec2i& c) { return s_digVisited[static_cast<size_t>(c.y) * width + c.x] != 0; };
    s_digQueue.push_back(own);
    mark(own);
    const vec2i sides[] = {vec2i(-1, 0), vec2i(1, 0), vec2i(0, -1), vec2i(0, 1)};
    while (!s_digQueue.empty())
    {
        const vec2i c = s_digQueue.front();
        s_digQueue.pop_front();
        // Matters for the start cell, the only one queued without a distance check: a child too
        // far from its hive finds nothing.
        if (static_cast<float>(ChildSquaredCells(hive, c)) > r2)
            continue;
        // A cell that fails this water test offers no dig cells, but the search still passes
        // through it to its neighbours.
        if (!Water::HasWater(*GetWorld(), CellPos{c.x, c.y}, 3) && CanEnterCell(c.x, c.y, false, true))
            for (const vec2i& side : sides)
            {
                const vec2i n(c.x + side.x, c.y + side.y);
                if (IsDiggable(n))
                    s_digCandidates.push_back(n);
            }
        for (const vec2i& side : sides)
        {
            const vec2i n(c.x + side.x, c.y + side.y);
            // The inside check must come first, since visited reads the marks by index.
            if (!world->IsInside(n.x, n.y) || visited(n))
                continue;
            // The search also stays under 10 cells from the child: an offset of (9, 4) gives 97
            // and passes, (6, 8) gives 100 and does not. The world is asked about blocking because
            // a worker's own test would let the search run through solid ground.
            if (static_cast<float>(ChildSquaredCells(hive, n)) > r2 || ChildSquaredCells(n, own) >= 100 ||
                world->IsCellBlocked(n.x, n.y, false, false, CellPos{c.x, c.y}))
                continue;
            // Marked when queued and not when taken out, so no cell enters the queue twice.
            mark(n);
            s_digQueue.push_back(n);
        }
    }
    if (s_digCandidates.empty())
        return vec2i(0, 0);
    return s_digCandidates[static_cast<size_t>(Random::Int(static_cast<int32_t>(s_digCandidates.size())))];
}

// ---- Movement ----

bool BeetleChild::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    if (!m_warrior)
        return true;
    return Monster::CanEnterCell(x, y, throughDoors, flag);
}

bool BeetleChild::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    // Path makers that ask the child get a free way everywhere for a worker. Code that needs the
    // real state of a cell must ask the world or the AI's version.
    if (!m_warrior)
        return false;
    return Monster::IsCellBlocked(x, y, flag, from);
}

// ---- Fighting ----

IEnemyBase* BeetleChild::FindTarget()
{
    if (GetHostility() != kHostile)
        return nullptr;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const bool pvp = BeetleHiveRegistry::IsPvpLevel();
    const vec2i own = GetCell();
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    IEnemyBase* best = nullptr;
    // This start value is also a limit: an object 100 cells away or more is never chosen, whatever
    // the radius, though it can still be counted.
    int64_t bestDistance = kNoTargetDistance;
    int32_t candidates = 0;
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (object == static_cast<IEnemyBase*>(this) || !object->IsAlive() || object->IsOutOfReach())
            continue;
        const bool prey = object->IsAnyType(
            {kChildDwarfTypes[0], kChildDwarfTypes[1], kChildDwarfTypes[2], kChildPreyZombie, kChildPreyPet});
        // Beetles are rivals by owner and not by hive, so two hives of one owner leave each other
        // alone.
        const bool rival =
            object->IsAnyType({kTypeBeetleQueen, kTypeBeetleChild}) && object->GetOwnerPlayerIndex() != GetOwner();
        if (!prey && !rival)
            continue;
        if (pvp && object->IsAnyType({kChildDwarfTypes[0], kChildDwarfTypes[1]}) &&
            object->GetOwnerPlayerIndex() == GetOwner())
            continue;
        // Remembered attackers are passed over here and in ApplyDamage alike, so the two ways of
        // getting a target agree.
        if (IsRememberedAttacker(object))
            continue;
        const vec2i at = object->GetCell();
        const int64_t distance = ChildSquaredCells(at, own);
        // The limit itself is outside: with a radius of 8, a squared distance of 64 is too far.
        if (distance >= radiusSq)
            continue;
        // Only a side neighbour skips the sight test; a diagonal one, at distance 2, still needs
        // it.
        if (distance != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        // At equal distances the object that comes first in the active list stays the target.
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
        ++candidates;
    }
    SetCandidateCount(candidates);
    return best;
}

void BeetleChild::BeginAttack()
{
    IEnemyBase* target = GetAttackTarget();
    // An attack with tasks still queued is left to run; starting over on each call would throw
    // away the walk before it got anywhere.
    if (!target || (GetActivity() == kActivityAttack && !IsEmpty()))
        return;
    SetActivity(kActivityAttack);
    SetState(kStateWaitingForPath);
    AI_TaskManagerV2::Clear();
    SetActivity(kActivityAttack);
    // The path leads to the cell the target holds now. If the target moves on, a later call plans
    // again once this queue has run out.
    Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), target->GetCell(), kActivityAttack, 3));
    Add(new AI_TaskSetState(this, kActivityAttack, kStateAttacking));
}

void BeetleChild::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    Monster::ApplyDamage(attacker, amount, kind);
    if (!attacker || attacker == static_cast<IEnemyBase*>(this))
        return;
    IEnemyBase* target = GetAttackTarget();
    if (GetActivity() == kActivityAttack && target)
    {
        if (attacker == target)
            return;
        const vec2i own = GetCell();
        // The attacker must be strictly nearer to take over. With the target two cells away (4),
        // one on a diagonal (2) passes this test, while another at 4 does not.
        if (ChildSquaredCells(attacker->GetCell(), own) >= ChildSquaredCells(target->GetCell(), own))
            return;
    }
    if (IsRememberedAttacker(attacker))
        return;
    SetAttackTarget(attacker);
    SetActivity(kActivityAttack);
    BeginAttack();
}

void BeetleChild::Die()
{
    Monster::Die();
    if (m_leftHive)
        return;
    // Counted once: the framework may call Die again on a dead creature.
    m_leftHive = true;
    if (BeetleHive* hive = Hive())
    {
        --hive->livingChildren;
        // The mark is read by BeetleEgg::Hatch, which then makes a warrior without rolling the
        // odds.
        if (m_warrior)
            hive->warriorLost = true;
        hive->RemoveChild(this);
    }
}

int32_t BeetleChild::GetHostility() const
{
    // The answer depends on whose machine asks: the same child is neutral for its owner and
    // hostile for the other player. A neutral child also gets no target from FindTarget.
    if (BeetleHiveRegistry::IsPvpLevel())
        return NetworkHelper::IsLocalPlayer(GetOwner()) ? kChildNeutral : kHostile;
    return kHostile;
}

int32_t BeetleChild::GetClan() const
{
    if (BeetleHiveRegistry::IsPvpLevel() && NetworkHelper::IsLocalPlayer(GetOwner()))
        return kClanDwarfs;
    return Monster::GetClan();
}

void BeetleChild::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    Monster::OnNetParamChanged(nameHash, value);
    if (nameHash != kChildOwnerParam)
        return;
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
    // A peer names an owner by its index; one outside the level's players is ignored.
    if (value != -1 && !BeetleHiveRegistry::IsPlayerIndex(value))
        return;
    // -1 stands for no owner; it is stored, but the tint stays as it was.
    SetOwnerPlayerIndex(value);
    if (value != -1)
        TintForOwner(value);
}

// ---- Saving ----

void BeetleChild::SaveState(IByteStream& stream)
{
    // LoadState reads the id before the creature, so this order is part of the file format.
    FileUtils::WriteRaw64(stream, m_hiveId);
    Monster::SaveState(stream);
}

bool BeetleChild::LoadState(IByteStream& stream)
{
    uint64_t id = 0;
    if (!FileUtils::ReadId64(stream, id))
        return false;
    int32_t owner = GetOwner();
    // The version is tested first, so newer files have no bytes taken for an owner and the child
    // keeps the one it has.
    if (FileUtils::GetLoadVersion() < SaveVersion::kBeetleChildOwnerMissing && !FileUtils::ReadInt(stream, owner))
        return false;
    // Set only after the reads above have succeeded, so a stream that ends early leaves hive and
    // owner unchanged.
    m_hiveId = id;
    SetOwnerPlayerIndex(owner);
    return Monster::LoadState(stream);
}

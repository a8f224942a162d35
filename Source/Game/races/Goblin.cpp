// The raiding goblin: its parameters, frame, orders, theft, bag, fighting, death and record.
#include "Source/Game/races/Goblin.h"

#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathStruct.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CarriedBag.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/FrostlingWorld.h"
#include "Source/Game/races/GoblinCommander.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/PathGoblinWalk.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The initialiser runs RegisterSpecies during static initialisation, so the species is known
// without a call from elsewhere. The registered function makes a new Goblin for the kind name and
// world it is handed.
[[maybe_unused]] const bool s_goblinRow = MonstersManager::RegisterSpecies(
    Goblin::kKind, [](const String& kind, World* world) -> Creature* { return new Goblin(kind, world); });

// The attackables around a looking goblin and the stock's candidates, kept so that steady frames
// allocate nothing.
QuadTrees::QuadTree::PointList s_goblinSight;
// One list serves all goblins, so its contents count only within a single StealResources call,
// which clears it at both ends.
std::vector<int32_t> s_goblinStealable;

// Comparing squares avoids the root, so callers must square their radius too: an offset of 3 and 4
// cells gives 25, which is within a radius of 5. Widening before the subtraction keeps large
// coordinates from overflowing.
int64_t GoblinSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
int32_t GoblinRoundHalfUp(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

GoblinCommander& Commander() { return *GoblinCommander::Instance(); }
} // namespace

Goblin::Goblin(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeGoblin);
    SetCanSwim(true);
    SetDiving(false);
    SetWaterImmune(false);
    // The goblin walks through its own requests, not the creature's go-to handling.
    SetUseGoToHandling(false);
    // Int(2) gives 0 or 1, so the first tour goes to -1 or +1 with no zero between. StartTour
    // flips the sign after that.
    m_tourDirection = Random::Int(2) * 2 - 1;
}

Goblin::~Goblin() = default;

// ---- Parameters ----

TiXmlElement* Goblin::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    // The parameter is a percentage of the maximum health and is kept as health points: 25 with a
    // maximum of 80 gives 20. ShouldGiveUp compares the current health with it.
    m_attackHealth = XmlParam::ReadFloat(definition, "params/attack_healt", 0.0f) * GetMaxHealth() / 100.0f;
    m_campFightRadius = XmlParam::ReadInt(definition, "params/camp_fight_radius", 0);
    m_waitTime = XmlParam::ReadFloat(definition, "params/wait_time", 0.0f);
    // One pair holds both bounds, x the shortest and y the longest tour in cells, each rounded to
    // a whole number.
    const vec2f tour = XmlParam::ReadVec2(definition, "params/tour_distance", vec2f(0.0f, 0.0f));
    m_tourMin = GoblinRoundHalfUp(tour.x);
    m_tourMax = GoblinRoundHalfUp(tour.y);
    LoadSpineElements(definition);
    return definition;
}

// ---- The frame ----

bool Goblin::HasPendingRequest() const { return FindRequest(this) != nullptr; }

void Goblin::BeginWalk()
{
    ResetMovementTimers();
    Monster::StartWalking();
}

// Only files the request and notes the climb anchor; the callers set the activity and the waiting
// state. Update then polls the path manager for the answer.
void Goblin::RequestPathTo(const vec2i& goal)
{
    PathMan* paths = RenewPathMan();
    paths->AddRequest(GetCell(), goal, static_cast<uint8_t>(PathContainer::kOnGoal), 0);
    // The departure cell becomes the anchor that CanMoveUp measures ladder climbs from. Without
    // ladders it is set to (0, 0), which switches that rule off.
    m_climbAnchor = m_ladderCount > 0 ? GetCell() : vec2i(0, 0);
}

void Goblin::Update(float dt)
{
    // The cool-downs are left to run below zero, since their users only test whether they are
    // still above it.
    m_raidCooldown -= dt;
    m_returnCooldown -= dt;
    m_stealCooldown -= dt;
    GoblinCommander& commander = Commander();
    // Half speed is for a goblin that does not fight, carries nothing and is inside the camp
    // circle. A radius of 10 is compared as 100 with the squared distance. The factor is set
    // before the base update, which therefore already runs with it.
    const bool slow = GetActivity() != kActivityFight && m_bag.empty() &&
                      GoblinSquaredCells(GetCell(), commander.GetCampCell()) <=
                          static_cast<int64_t>(m_campFightRadius) * m_campFightRadius;
    SetSpeedFactor(slow ? 0.5f : 1.0f);
    Monster::Update(dt);
    // The base update can end with the goblin dead or removed, and nothing below may give such a
    // goblin new orders.
    if (GetState() == kStateDead || IsDead() || IsRemoved())
        return;
    const MonstersManager* creatures = MonstersManager::InstanceIfExists();

    // A shaman near a fight strengthens the goblin.
    if (GetActivity() == kActivityFight)
    {
        // Cleared and looked up again on each fighting frame, so the bonus goes once the shaman is
        // out of reach. The reach is strict: an offset of (5, 6) gives 61 and counts, (8, 0) gives
        // 64 and does not. One shaman is enough, so bonuses do not add up.
        m_shamanBonus = 0.0f;
        if (creatures)
            for (Creature* other : creatures->GetCreatures())
                if (other && !other->IsGone() && other->IsType(kTypeShaman) &&
                    GoblinSquaredCells(other->GetCell(), GetCell()) < kShamanReachSq)
                {
                    m_shamanBonus = kShamanBonus;
                    SetSpeedFactor(1.2f);
                    break;
                }
    }

    // Crowding on the way and at rest.
    if (GetActivity() != kActivityNone && GetActivity() != kActivityTimedIdle && GetRemainingPathPoints() > 0 &&
        creatures && creatures->IsBlockedAhead(this, kTypeGoblin))
        ResetToIdle(kCrowdWait, GetActivity(), GetState(), false);
    // Two goblins resting in the same cell would stay stacked. After kCrowdRest of standing this
    // one tries to step aside, and it turns to walking only if an escape was started. The first
    // such neighbour settles it.
    if ((GetState() == kStateStanding || GetState() == kStateWaitingForPath) && GetStandingTime() > kCrowdRest &&
        creatures)
        for (Creature* other : creatures->GetCreatures())
            if (other && other != this && (other->GetTypeCode() & kTypeGoblin) != 0 &&
                other->GetState() == kStateStanding && other->GetCell() == GetCell())
            {
                if (StartEscapeFromCell(other))
                    SetState(kStateWalking);
                break;
            }

    // Waiting for a path of its own.
    if ((GetActivity() == kActivityReturnToCamp || GetActivity() == kActivityRaid) &&
        GetState() == kStateWaitingForPath)
    {
        // Raid and return paths are polled here, while a tour's path comes back through the
        // callback in StartTour.
        if (PathMan* paths = GetPathMan())
        {
            bool taken = false;
            if (PathStruct* found = paths->PopFinished(taken))
            {
                // The popped request is the goblin's to delete. The route itself is read from
                // GetPath() and needs at least two points, as a single point leads nowhere; the
                // goblin then stands, and its activity decides what follows.
                delete found;
                if (GetPath() && GetPath()->points.size() > 1)
                    BeginWalk();
                else
                    SetState(kStateStanding);
            }
            else if (paths->Count() == 0)
                SetState(kStateStanding);
        }
        else
        {
            // With no path manager no answer can arrive, so the order is dropped. The idle check
            // below can then ask for the way home in the same frame.
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
    }

    if (GetState() == kStateWalking || GetState() == kStateClimbing)
        PutUpLadder();

    // Not forced, so a goblin whose request fails asks again only after the return cool-down and
    // not on each frame.
    if (GetActivity() == kActivityNone && GetState() == kStateStanding)
        OrderReturnToCamp(false);

    if (GetState() == kStateArrived)
    {
        if (GetActivity() == kActivityTimedIdle)
            SetActivity(kActivityNone);
        // Arriving on a warehouse cell leads to theft whatever the goblin was doing, so a raid can
        // end before it reaches the home cell.
        if (const IGameWorld* world = IGameWorld::Of(GetWorld()))
            for (const ItemEntity* store : world->CollectItemEntities(Prop_warehouse))
                if (store && store->GetCellPos() == GetCell())
                {
                    StealResources();
                    OrderReturnToCamp(false);
                    break;
                }
    }

    // The activity is read afresh because the steps above may have changed it. It decides what an
    // arrival means: theft on a raid, unloading at the camp, the end of a tour, or a raid order at
    // a waypoint.
    switch (GetActivity())
    {
    case kActivityRaid:
        if (GetState() == kStateArrived)
        {
            StealResources();
            OrderReturnToCamp(false);
        }
        else if (GetState() == kStateStanding)
            OrderReturnToCamp(false);
        if (commander.GetRaidState() == GoblinRaidState::Retreat)
        {
            // The idle time is twice the wait time, so a wait_time of 3 gives 6.
            ResetToIdle(2.0f * m_waitTime, kActivityNone, kStateStanding, false);
            SetDiving(false);
        }
        break;
    case kActivityReturnToCamp:
        if (GetState() == kStateArrived)
        {
            // Coming home sets the ladder count to one, which lets the next RequestPathTo set a
            // climb anchor.
            m_ladderCount = 1;
            // Mode 1 means a waypoint is set but not yet walked to, 2 that the goblin is on its
            // way, 0 that there is none. If WalkTo fails the mode stays 1, and the walk is tried
            // again while the goblin is still in the arrived state.
            if (m_waypointMode == 1)
            {
                if (WalkTo(m_waypointCell, false))
                    m_waypointMode = 2;
            }
            else if (m_waypointMode == 0)
            {
                std::vector<int32_t>& loot = commander.GetLoot();
                loot.insert(loot.end(), m_bag.begin(), m_bag.end());
                // The first delivery closes the raid and starts the long pause. Later goblins find
                // the state already at Wait, so their loot is added without starting the pause
                // again. With 2 days of 600 seconds the timer is set to 1200.
                if (!m_bag.empty() && commander.GetRaidState() != GoblinRaidState::Wait)
                {
                    commander.SetTimer(GoblinCommander::DayLength() *
                                       static_cast<float>(GoblinCommander::Params().successRaidDays));
                    commander.SetRaidState(GoblinRaidState::Wait);
                }
                // Cleared only after the copy into the commander's loot, otherwise the stolen
                // units would be lost.
                m_bag.clear();
                StartTour();
            }
        }
        else if (GetState() == kStateStanding)
            SetActivity(kActivityTour);
        break;
    case kActivityTour:
        // While the search for the tour is still open the waiting state is expected, and the tests
        // below must not end the tour.
        if (HasPendingRequest())
            break;
        if (GetState() == kStateArrived || GetState() == kStateStanding)
        {
            // With the mode at 0 the next arrival at the camp unloads and starts another tour, so
            // tours and returns alternate until a raid is ordered.
            m_waypointMode = 0;
            OrderReturnToCamp(false);
        }
        else if (GetState() == kStateWalking)
        {
            // The cell ahead is tested, not the goblin's own, so it turns back before it steps
            // into the water.
            const vec2i next = GetNextCell();
            if (const World* world = GetWorld(); world && Water::HasWater(*world, CellPos{next.x, next.y}, 3))
                OrderReturnToCamp(false);
        }
        else if (GetState() == kStateWaitingForPath)
        {
            // Waiting with no open request would never end, so the goblin goes back to idle
            // standing.
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
        break;
    case kActivityGoToPoint:
        // One goblin reaching its waypoint in mode 2 sets off the whole band, as the commander's
        // order goes to each member.
        if (GetState() == kStateArrived && m_waypointMode == 2)
            commander.OrderRaid();
        break;
    default: break;
    }
    // The battle step comes last and so sees the activity and state that the orders above have
    // settled on.
    UpdateBattle(dt);
}

// Runs on walking and climbing frames and works on the cell ahead, so the hold stands before the
// goblin climbs into it. Rows grow downwards, so a smaller y is a step up.
void Goblin::PutUpLadder()
{
    const vec2i own = GetCell();
    const vec2i next = GetNextCell();
    // Only a step up needs a hold.
    if (next.y >= own.y || m_ladderCount <= 0)
        return;
    World* world = GetWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    // The bounds come first because the block queries below are made with this cell.
    if (!world || !cells || next.x < 0 || next.y < 0 || next.x >= cells->GetWidth() || next.y >= cells->GetHeight())
        return;
    // A cell that already offers a hold, or has a block in front, is left as it is, so one ladder
    // is not built over another on the next frame.
    if (CanClimbAt(next.x, next.y) || IsLadderAt(next.x, next.y) || cells->GetFrontBlock(next.x, next.y))
        return;
    const int32_t ladder = GroundShaping::FindBlockTypeIndex(*world, kLadderBlock);
    if (ladder < 0)
        return;
    // The cell is broken open before the ladder goes in; the order matters, as the other way round
    // would hit the new ladder.
    GroundShaping::CrashBlock(*world, next, true);
    GroundShaping::BuildCreatureBlock(*world, next, ladder);
}

// Three rules in turn: the goblin's own climbing where the node is free upwards, then the ladder
// column, then the base. With the anchor at (12, 40) the cell (12, 37) passes if it has no front
// block, while (13, 37) is left to the base.
bool Goblin::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    if (MayClimbUp() && node.freeVertical)
        return true;
    if (m_ladderCount > 0 && m_climbAnchor != vec2i(0, 0) && neighbour.y < m_climbAnchor.y &&
        neighbour.x == m_climbAnchor.x)
    {
        const IGameWorld* world = IGameWorld::Of(GetWorld());
        if (world && !world->GetFrontBlock(neighbour.x, neighbour.y))
            return true;
    }
    return Monster::CanMoveUp(neighbour, node);
}

void Goblin::StartTour()
{
    SetActivity(kActivityTour);
    SetState(kStateWaitingForPath);
    // Older requests go first, so that HasPendingRequest speaks of this tour alone.
    CancelRequests();
    // The sign carries the direction: a draw of 6 with direction -1 gives a reach of -6.
    const int32_t reach = Random::Range(m_tourMin, m_tourMax) * m_tourDirection;
    if (PathInstance* request =
            AddRequest(new PathGoblinWalk(this, GetPath(), reach), GetCell(), vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            (void)search;
            const PathContainer* path = GetPath();
            // A failed search still leads to a walk if the goblin holds a path with points; it
            // stands only when there is nothing to follow.
            if (!found && (!path || path->points.empty()))
            {
                SetState(kStateStanding);
                return;
            }
            BeginWalk();
        };
    }
    // Flipped whether or not the request was accepted, so a side that yields no path is not tried
    // twice running.
    m_tourDirection = -m_tourDirection;
}

// ---- Orders ----

bool Goblin::OrderRaid(bool force)
{
    if (m_raidCooldown > 0.0f && !force)
        return false;
    // A forced order restarts the cool-down as well. The return value tells that the order was
    // taken, not that a path exists.
    m_raidCooldown = Config::Instance()->doagaintime;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const CellPos home = world ? world->GetStartCell() : CellPos{0, 0};
    RequestPathTo(vec2i(home.x, home.y));
    SetActivity(kActivityRaid);
    SetState(kStateWaitingForPath);
    return true;
}

bool Goblin::OrderReturnToCamp(bool force)
{
    if (m_returnCooldown > 0.0f && !force)
        return false;
    // Restarted before the camp is looked up, so without a camp the search is not repeated on each
    // frame. In that case activity and state stay as they were.
    m_returnCooldown = Config::Instance()->doagaintime;
    if (const ItemEntity* camp = GoblinCommander::FindCamp())
    {
        RequestPathTo(camp->GetCellPos());
        SetActivity(kActivityReturnToCamp);
        SetState(kStateWaitingForPath);
    }
    return false;
}

void Goblin::StealResources()
{
    // The empty-bag rule limits a goblin to one unit per trip, even if it passes several
    // warehouses.
    if (m_stealCooldown > 0.0f || !m_bag.empty())
        return;
    s_goblinStealable.clear();
    // The first null entry ends the table. Resources out of stock or with one of the three
    // properties never become candidates.
    for (int32_t i = 0; const VoduvResource* resource = VoduvResource::Get(i); ++i)
        if (resource->GetStockCount() > 0 &&
            !VoduvResource::HasAnyProperty(i, 3, Prop_totem, Prop_infinity_count, Prop_magic))
            s_goblinStealable.push_back(i);
    if (!s_goblinStealable.empty())
    {
        // The remainder picks the entry: 17 with 5 candidates gives index 2. The emptiness test
        // above also keeps this from dividing by zero.
        const size_t pick = static_cast<size_t>(std::rand()) % s_goblinStealable.size();
        const int32_t chosen = s_goblinStealable[pick];
        s_goblinStealable.erase(s_goblinStealable.begin() + static_cast<std::ptrdiff_t>(pick));
        if (FrostlingWorld::Get().takeFromStock)
            FrostlingWorld::Get().takeFromStock(chosen);
        m_bag.push_back(chosen);
    }
    // In the Looted state the commander neither counts dwarves nor orders a raid; the state lasts
    // until a bag is delivered or the band is gone.
    if (!m_bag.empty())
        Commander().SetRaidState(GoblinRaidState::Looted);
    // Set after a fruitless attempt too, so an empty stock is not searched on each frame.
    m_stealCooldown = kStealCooldown;
    s_goblinStealable.clear();
}

// ---- Drawing ----

void Goblin::DrawBag(const vec2f& offset)
{
    // The value is cut, not rounded: a height of 50 gives 27.5 and passes 27.
    DrawCarriedBag(*this, m_bag, static_cast<int32_t>(0.55f * static_cast<float>(GetHeight())), offset);
}

void Goblin::Draw(const vec2f& offset)
{
    const bool carries = !m_bag.empty() && !IsDead() && GetState() != kStateDead;
    // The two bag calls exclude each other by animation 4, so the bag is drawn once at most.
    if (carries && !IsSwimming() && GetAnimationIndex() != 4 && GetState() != kStateSleeping)
        DrawBag(offset);
    Monster::Draw(offset);
    if (carries && GetAnimationIndex() == 4)
        DrawBag(offset);
}

// ---- Life and death ----

void Goblin::DropBag()
{
    // Entries that no longer name a resource are skipped. Clearing the bag afterwards makes a
    // second call drop nothing.
    for (int32_t resource : m_bag)
        if (VoduvResource::Get(resource))
            DropResourceAt(resource, 1, GetPosition());
    m_bag.clear();
}

void Goblin::Die()
{
    // The flag lets the bag fall once, even if Die is called again for the same goblin.
    if (!m_bagDropped)
    {
        m_bagDropped = true;
        DropBag();
    }
    Monster::Die();
    // The thresholds are compared with "at least", so a counter already past 10 still unlocks the
    // first achievement. At 50 kills both are requested.
    const int32_t kills = StoreAchievements::AddProgress(kKillCounterRow, 1);
    if (kills >= kKillAchievementCount)
        StoreAchievements::SetAchievement(kKillAchievement);
    if (kills >= kMegaKillAchievementCount)
        StoreAchievements::SetAchievement(kMegaKillAchievement);
}

// ---- Attackable answers ----

bool Goblin::CanAttack(const IEnemyBase* other) const
{
    return other && other != static_cast<const IEnemyBase*>(this) && other->GetTypeCode() == kTypeWorker;
}

void Goblin::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Monster::ApplyDamage(attacker, damage, kind);
    // With the cool-down ended, a return order given after a hit is not refused even though it is
    // unforced.
    m_returnCooldown = 0.0f;
    if (IsGone() || !attacker || GetActivity() == kActivityFight || attacker == GetAttackTarget() ||
        IsRememberedAttacker(attacker))
        return;
    // The target must be set before ApproachTarget, which takes none as an argument. A goblin
    // already fighting does not get here, so a second attacker does not draw it away from its
    // opponent.
    SetAttackTarget(attacker);
    SetActivity(kActivityFight);
    ApproachTarget();
}

// ---- Fighting ----

IEnemyBase* Goblin::FindTarget()
{
    // Reset first, so that leaving early without a tree reports no candidates instead of those of
    // the last search.
    SetCandidateCount(0);
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    const vec2i own = GetCell();
    const int32_t campColumn = Commander().GetCampCell().x;
    s_goblinSight.clear();
    tree->QueryCellRadius(own, static_cast<float>(GetRadius()), s_goblinSight, kAttackableLayer);
    IEnemyBase* best = nullptr;
    // The start value is the square of 100 cells, so an object that far off or farther is counted
    // but not chosen. The comparison is strict, and on a tie the first one found stays.
    int64_t bestDistance = kNoTargetDistance;
    int32_t candidates = 0;
    for (QuadTrees::IQuadTreePoint* point : s_goblinSight)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        GameObject* owner = transform ? transform->GetOwner() : nullptr;
        IEnemyBase* object = IEnemyBase::Of(owner);
        if (!object || object == static_cast<IEnemyBase*>(this) || object->GetSide() != kClanColony ||
            !object->IsAlive() || object->IsOutOfReach() || IsRememberedAttacker(object))
            continue;
        const vec2i at = object->GetCell();
        // Only columns count here: with the camp at column 100 and a radius of 15, an object at
        // column 116 is passed over whatever its row.
        if (std::abs(at.x - campColumn) > m_campFightRadius)
            continue;
        const int64_t distance = GoblinSquaredCells(at, own);
        // A direct neighbour, at squared distance 1, needs no line of sight. A diagonal one, at 2,
        // does.
        if (distance != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        ++candidates;
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    s_goblinSight.clear();
    SetCandidateCount(candidates);
    return best;
}

bool Goblin::ShouldGiveUp(IEnemyBase* target)
{
    (void)target;
    // Both conditions must hold, so within the radius of the camp's column low health does not
    // make the goblin give up.
    return std::abs(Commander().GetCampCell().x - GetCell().x) > m_campFightRadius && GetHealth() <= m_attackHealth;
}

void Goblin::OnCannotEngage(IEnemyBase* object)
{
    (void)object;
    DropBag();
    ClearTarget();
    OrderReturnToCamp(false);
}

void Goblin::Strike()
{
    const float attack = GetAttack();
    // The bonus is lent for one blow: 2.0 strikes as 2.1 and goes back to 2.0. Without the reset
    // below, each strike would add another 0.1.
    SetAttack(attack + m_shamanBonus);
    Monster::Strike();
    SetAttack(attack);
}

// ---- Saving ----

void Goblin::SaveState(IByteStream& stream)
{
    // LoadState reads the fields in exactly this order, with the base record last, so any change
    // here needs its counterpart there. The cool-downs are not part of the record.
    FileUtils::WriteFloat32(stream, m_waitTime);
    FileUtils::WriteInt(stream, m_ladderCount);
    FileUtils::WriteInt(stream, m_tourDirection);
    FileUtils::WriteInt(stream, m_waypointMode);
    FileUtils::WriteInt(stream, m_waypointCell.x);
    FileUtils::WriteInt(stream, m_waypointCell.y);
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_bag.size()));
    for (int32_t resource : m_bag)
        FileUtils::WriteInt(stream, resource);
    FileUtils::WriteString(stream, m_text);
    FileUtils::WriteColor(stream, m_colour[0], m_colour[1], m_colour[2]);
    FileUtils::WriteInt(stream, 0x7FFFFFFF);
    Monster::SaveState(stream);
}

bool Goblin::LoadState(IByteStream& stream)
{
    // The numbers and the bag are read into locals and reach the fields only after the end mark,
    // so a failed read leaves those fields untouched.
    float wait = 0.0f;
    int32_t ladders = 0;
    int32_t direction = 0;
    int32_t mode = 0;
    vec2i waypoint(0, 0);
    int32_t count = 0;
    if (!FileUtils::ReadFloat32(stream, wait) || !FileUtils::ReadInt(stream, ladders) ||
        !FileUtils::ReadInt(stream, direction) || !FileUtils::ReadInt(stream, mode) ||
        !FileUtils::ReadInt(stream, waypoint.x) || !FileUtils::ReadInt(stream, waypoint.y) ||
        !FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4))
        return false;
    std::vector<int32_t> bag;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = -1;
        if (!FileUtils::ReadInt(stream, index))
            return false;
        // A bag entry is a resource index; one outside this world's table is dropped.
        if (VoduvResource::Get(index))
            bag.push_back(index);
    }
    // Older records have no text and colour; reading them regardless would take the following
    // bytes for them and shift the rest of the record.
    if (FileUtils::GetLoadVersion() >= SaveVersion::kGoblinTextAndColour)
    {
        Color3i colour{};
        if (!FileUtils::ReadString(stream, m_text) || !FileUtils::ReadColor(stream, colour))
            return false;
        m_colour[0] = colour.r;
        m_colour[1] = colour.g;
        m_colour[2] = colour.b;
    }
    int32_t end = 0;
    // The mark must be read to reach the base record, but its value is not compared.
    if (!FileUtils::ReadInt(stream, end))
        return false;
    m_waitTime = wait;
    m_ladderCount = ladders;
    m_tourDirection = direction;
    m_waypointMode = mode;
    m_waypointCell = waypoint;
    m_bag = std::move(bag);
    return Monster::LoadState(stream);
}

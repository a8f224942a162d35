// The frostling creature: its parameters, frame, raids, fighting and record.
#include "Source/Game/races/Frostling.h"

#include "Source/Game/ai/PathMan.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/WallStepRules.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CarriedBag.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/FrostlingWorld.h"
#include "Source/Game/races/PathFrostlingRetreat.h"
#include "Source/Game/races/PathGoblinWalk.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Runs at program start, before any frostling is asked for, and ties the kind name to a factory.
// The bool exists only to give the registration call a place to run.
[[maybe_unused]] const bool s_frostlingRow = MonstersManager::RegisterSpecies(
    Frostling::kKind, [](const String& kind, World* world) -> Creature* { return new Frostling(kind, world); });

// The attackables around a looking frostling, the animals of a hunt, the folk and the stock's
// candidates, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_frostlingSight;
// Shared by all frostlings, so a user empties the list before filling it and must not expect its
// content to last beyond the call.
std::vector<Creature*> s_frostlingScan;
std::vector<int32_t> s_stealable;

// The species' animation names at their slots.
struct FrostNamedSlot
{
    const char* name;
    int32_t slot;
};
// The names a definition may use for the species' own animations. The walk and attack ranges that
// PlayOneOf draws from, and the climbing slots, are filled through this table.
constexpr FrostNamedSlot kFrostlingAnimations[] = {
    {"move1", 40},           {"move2", 41},          {"move3", 42},
    {"attack1", 43},         {"attack2", 44},        {"rock_climb", 45},
    {"rock_climb_down", 46}, {"rock_climb_end", 47}, {"rock_climb_down_end", 48},
};

// Squared distance in cells, which spares the root when distances are only compared. The widening
// to 64 bits comes before the subtraction, so large coordinates cannot overflow. (2, 3) and (5, 7)
// give 9 + 16 = 25.
int64_t FrostSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
int32_t FrostRoundHalfUp(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }
} // namespace

Frostling::Frostling(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeFrostling);
    SetCanSwim(true);
    SetRanged(true);
    // The frostling walks through its own requests, not the creature's go-to handling.
    SetUseGoToHandling(false);
    // The draw of 0 or 1 becomes -1 or 1, so new frostlings start their first tour to either side.
    m_tourDirection = Random::Int(2) * 2 - 1;
}

Frostling::~Frostling() = default;

// ---- Parameters ----

TiXmlElement* Frostling::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    // The parameter is a percentage of full health, turned into health points once: 25 with a
    // maximum of 80 gives a threshold of 20. It needs the maximum health, so the base class has to
    // load first.
    m_retreatThreshold = XmlParam::ReadFloat(definition, "params/attack_healt", 0.0f) * GetMaxHealth() / 100.0f;
    m_campFightRadius = XmlParam::ReadInt(definition, "params/camp_fight_radius", 0);
    const vec2f tour = XmlParam::ReadVec2(definition, "params/tour_distance", vec2f(0.0f, 0.0f));
    // The pair holds the shortest and the longest tour in its x and y, rounded to whole numbers
    // for StartTour's draw.
    m_tourMin = FrostRoundHalfUp(tour.x);
    m_tourMax = FrostRoundHalfUp(tour.y);
    m_huntingEnabled = XmlParam::ReadBool(definition, "params/enable_hunting", true);
    m_missileEnabled = XmlParam::ReadBool(definition, "params/enable_missile", true);
    // Replaces the constructor's ranged setting, as a definition may switch the missiles off.
    SetRanged(m_missileEnabled);

    // The species' own animations take their slots before the framework's list fills the rest.
    std::vector<Ref<IAnimation>>& animations = GetAnimations();
    // The list only ever grows here. It must be long enough before the loop below indexes it by
    // slot.
    if (animations.size() < static_cast<size_t>(kAnimationSlots))
        animations.resize(static_cast<size_t>(kAnimationSlots));
    if (const TiXmlElement* list = definition->FirstChildElement("animations"))
        for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
        {
            const char* name = ani->Attribute("name");
            const char* value = ani->Attribute("ani");
            // An entry lacking either attribute is passed over; comparing a null name would be
            // undefined.
            if (!name || !value)
                continue;
            // A slot already filled is left alone, so of two entries with the same name the first
            // that yields an animation stays.
            for (const FrostNamedSlot& named : kFrostlingAnimations)
                if (std::string(name) == named.name && !animations[static_cast<size_t>(named.slot)])
                    animations[static_cast<size_t>(named.slot)] = MakeListedAnimation(value);
        }
    LoadSpineElements(definition);
    return definition;
}

// ---- The frame ----

bool Frostling::HasPendingRequest() const { return FindRequest(this) != nullptr; }

// ---- Movement and looks ----

bool Frostling::IsLadderAt(int32_t x, int32_t y) const
{
    (void)x;
    (void)y;
    // No cell is a ladder to a frostling; it gets up and down by walls, see CanClimbAt.
    return false;
}

// A cell can be climbed when the cell to its left or right is blocked, which gives the frostling a
// wall to hold. Without climb speed there is no climbing at all.
bool Frostling::CanClimbAt(int32_t x, int32_t y) const
{
    if (GetClimbSpeed() <= 0)
        return false;
    const vec2i cell(x, y);
    return IsCellBlocked(x - 1, y, false, cell) || IsCellBlocked(x + 1, y, false, cell);
}

bool Frostling::IsStepPassable(const vec2i& neighbour, const SearchNode& node) const
{
    // The base class's verdict is worked out first and handed to the wall rules, which give the
    // final answer.
    return WallStepRules::IsStepPassable(*this, neighbour, node, Monster::IsStepPassable(neighbour, node));
}

// Picks at random among the slots from first to last, both included, that hold an animation. With
// slots 40 and 42 filled and 41 empty the draw is between 40 and 42. When all are empty it answers
// false and the current animation plays on.
bool Frostling::PlayOneOf(int32_t first, int32_t last, bool loop)
{
    int32_t existing[kAnimationSlots];
    int32_t count = 0;
    for (int32_t slot = first; slot <= last; ++slot)
        if (GetAnimation(slot))
            existing[count++] = slot;
    if (count == 0)
        return false;
    if (IAnimation* current = GetCurrentAnimation())
        current->Stop();
    SetAnimation(existing[std::rand() % count]);
    PlayCurrentAnimation(loop);
    return true;
}

void Frostling::OnAnimationEvent(float dt)
{
    // While the animation is held no slot is chosen here; the base class alone handles the frame.
    if (IsAnimationHeld())
    {
        Monster::OnAnimationEvent(dt);
        return;
    }
    const int32_t state = GetState();
    const int32_t current = GetAnimationIndex();
    const IAnimation* playing = GetCurrentAnimation();
    if (state == kStateWalking || IsMovementState18To20(state))
    {
        // A frostling already in one of the walk slots keeps it. Drawing anew each frame would
        // restart the walk over and over.
        if (GetVelocity().x == 0.0f)
            SetAnimation(kAnimStop);
        else if (current < kAnimWalkFirst || current > kAnimWalkLast)
            PlayOneOf(kAnimWalkFirst, kAnimWalkLast, true);
    }
    else if (state == kStateClimbing && m_climbPhase == kClimbEdge)
    {
        // Either edge animation, once begun, is left to play out. It is started without looping,
        // and going down falls back to the over-the-top one when the ledge animation is missing.
        if (current != kAnimClimbOverTop && current != kAnimClimbOverLedge)
        {
            SetAnimation(m_climbVertical > 0 && GetAnimation(kAnimClimbOverLedge) ? kAnimClimbOverLedge
                                                                                  : kAnimClimbOverTop);
            PlayCurrentAnimation(false);
        }
        RefreshEquipmentSlots(false);
    }
    else if (state == kStateClimbing)
    {
        // Along a wall the climb's own direction; on a climb the creature's rules run, its speed.
        int32_t vertical = m_climbVertical;
        if (m_climbPhase == kClimbNone)
        {
            // Screen y grows downward, so a positive speed means climbing down.
            const float vy = GetVelocity().y;
            vertical = vy > 0.0f ? 1 : (vy < 0.0f ? -1 : 0);
        }
        int32_t wanted = kAnimClimb;
        if (vertical > 0 && GetAnimation(kAnimClimbDown))
            wanted = kAnimClimbDown;
        // Climbing down stays climbing down until the frostling goes up.
        else if (current == kAnimClimbDown && vertical >= 0)
            wanted = kAnimClimbDown;
        // Changes only to a different slot that holds an animation; otherwise the present one goes
        // on without a restart.
        if (current != wanted && GetAnimation(wanted))
        {
            SetAnimation(wanted);
            PlayCurrentAnimation(true);
        }
        RefreshEquipmentSlots(false);
    }
    else if (state == kStateAttacking)
    {
        // A blow counts as under way while an attack slot plays and is unfinished. Once it has
        // finished, the next frame draws another attack animation.
        const bool striking =
            current >= kAnimAttackFirst && current <= kAnimAttackLast && playing && !playing->IsFinished();
        if (!striking)
            PlayOneOf(kAnimAttackFirst, kAnimAttackLast, false);
    }
    else if (current > kAnimationCount)
        SetAnimation(kAnimStop);
    // The base class comes last so that it works with the slot chosen above.
    Monster::OnAnimationEvent(dt);
}

// The order of the tests matters: the loot-in-front animation is looked at before swimming and
// sleeping, so with that animation the bag shows in those cases too. A dead or empty-handed
// frostling shows none.
Frostling::LootLayer Frostling::GetLootLayer() const
{
    if (m_loot.empty() || IsDead() || GetState() == kStateDead)
        return LootLayer::kNone;
    if (GetAnimationIndex() == kAnimLootInFront)
        return LootLayer::kInFront;
    if (IsSwimming() || GetState() == kStateSleeping)
        return LootLayer::kNone;
    return LootLayer::kBehind;
}

void Frostling::DrawLoot(const vec2f& offset)
{
    // The bag's height offset is 0.55 of the body's height with the fraction cut off: 27 for a
    // height of 50.
    DrawCarriedBag(*this, m_loot, static_cast<int32_t>(0.55f * static_cast<float>(GetHeight())), offset, "quiver");
}

void Frostling::Draw(const vec2f& offset)
{
    // Asked once, before the body is drawn, so that the bag cannot be drawn on both sides of it
    // within one frame.
    const LootLayer layer = GetLootLayer();
    if (layer == LootLayer::kBehind)
        DrawLoot(offset);
    Monster::Draw(offset);
    if (layer == LootLayer::kInFront)
        DrawLoot(offset);
}

void Frostling::Update(float dt)
{
    // Both cooldowns run down before the base frame, which means that anything started within it
    // already sees this frame's time taken off.
    m_goHomeCooldown -= dt;
    m_huntCooldown -= dt;
    Monster::Update(dt);
    if (GetState() == kStateDead || IsDead())
        return;

    // Two frostlings standing on one cell: one steps away.
    if ((GetState() == kStateStanding || GetState() == kStateWaitingForPath) && GetStandingTime() > 0.2f)
        if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
            for (Creature* other : creatures->GetCreatures())
                if (other && other != this && other->IsType(kTypeFrostling) && other->GetState() == kStateStanding &&
                    other->GetCell() == GetCell())
                {
                    // The walking state is set only when the escape was started; otherwise the
                    // frostling stays and tries again in a later frame. One cell-mate is enough,
                    // hence the break.
                    if (StartEscapeFromCell(other))
                        SetState(kStateWalking);
                    break;
                }

    // Targets the folk no longer fights.
    IEnemyBase* target = GetAttackTarget();
    // A worker is let go as soon as the folk's shared hostility ends, even in mid-attack. The
    // second case covers an attacker waiting for a path with no request left: no callback would
    // come to wake it.
    if (target && !s_folk.hostile && (GetActivity() == kActivityAttack || GetState() == kStateAttacking) &&
        target->IsType(kTypeWorker))
        ClearTarget();
    else if (GetAttackTarget() && GetActivity() == kActivityAttack && GetState() == kStateWaitingForPath &&
             !HasPendingRequest())
        ClearTarget();

    // Read after the target checks, which may have changed them. One branch at most is taken from
    // these two values, while the blocks further down ask for the activity and state afresh.
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if (activity == kActivityFetch && state == kStateArrived && m_raidPhase == kRaidFetching)
    {
        // With x 100, width 40 and a negative facing, the hand is at 100 + 14 = 114; with another
        // facing it is at 86.
        const float side = GetFacing() < 0 ? 1.0f : -1.0f;
        const vec2f hand(std::floor(GetPosition().x + side * 0.35f * static_cast<float>(GetWidth()) + 0.5f),
                         std::floor(GetPosition().y + 0.5f));
        // One drop is carried at a time. The drop may be gone by the time the frostling arrives,
        // which a negative answer reports, and then it goes home with nothing.
        if (m_loot.empty() && FrostlingWorld::Get().takeDropAt)
        {
            const int32_t resource = FrostlingWorld::Get().takeDropAt(m_fetchCell, hand);
            if (resource >= 0)
                m_loot.push_back(resource);
        }
        // The raid phase must be cleared before the trip: on arrival the loot is delivered only in
        // phase kRaidNone.
        m_raidPhase = kRaidNone;
        GoHome(true);
    }
    else if (activity == kActivityGoHome && state == kStateWaitingForPath)
    {
        PathMan* paths = GetPathMan();
        if (!paths)
        {
            // With no activity the branch for idle frostlings below takes over in a later frame
            // and tries the way home again.
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
        else
        {
            bool taken = false;
            if (PathStruct* found = paths->PopFinished(taken))
            {
                // The finished search is ours to delete; the way itself is read from GetPath. A
                // path of one point leads nowhere, so the frostling stands.
                delete found;
                SetPathIndex(0);
                SetState(GetPath() && GetPath()->points.size() > 1 ? kStateWalking : kStateStanding);
            }
            else if (paths->Count() == 0)
                SetState(kStateStanding);
        }
    }
    else if (activity == kActivityNone)
    {
        // After a hunt the frostling first looks for something to pick up near it. If there is
        // nothing, or it was not hunting, the raid is over and it heads for the camp.
        if (m_raidPhase != kRaidHunting || !FetchNearbyDrop())
        {
            m_raidPhase = kRaidNone;
            GoHome(false);
        }
    }

    // A walk that ends on a warehouse takes one resource home.
    if (GetState() == kStateArrived)
        if (const IGameWorld* world = IGameWorld::Of(GetWorld()))
            for (const ItemEntity* store : world->CollectItemEntities(Prop_warehouse))
                if (store && store->GetCellPos() == GetCell())
                {
                    StealFromStock();
                    // When this starts a trip the state is no longer arrived, so the block below
                    // does not mistake the warehouse for the camp.
                    GoHome(false);
                    break;
                }

    if (GetActivity() == kActivityGoHome)
    {
        if (GetState() == kStateArrived && m_raidPhase == kRaidNone)
        {
            // Delivery comes before the tour, so the frostling sets out empty-handed and can steal
            // again.
            DeliverLoot();
            StartTour();
        }
        else if (GetState() == kStateStanding)
            SetActivity(kActivityTour);
    }
    else if (GetActivity() == kActivityTour && !HasPendingRequest() &&
             (GetState() == kStateStanding || GetState() == kStateArrived))
    {
        // A finished tour leads back to the camp, and arriving there starts the next tour. This is
        // the frostling's idle round.
        m_raidPhase = kRaidNone;
        GoHome(false);
    }
    else if (GetActivity() == kActivityTour && !HasPendingRequest() && GetState() == kStateWalking &&
             IsHeadingIntoWater())
        GoHome(false);
    // The fighting runs last, on the activity and state that the steps above have settled.
    UpdateBattle(dt);
}

void Frostling::Die()
{
    // The flag keeps a second call from dropping loot again. The drops are made before the base
    // class handles the death, and the list is emptied even when no drop hook is set.
    if (!m_lootDropped)
    {
        m_lootDropped = true;
        if (FrostlingWorld::Get().dropAtCell)
            for (int32_t resource : m_loot)
                FrostlingWorld::Get().dropAtCell(GetCell(), resource);
        m_loot.clear();
    }
    Monster::Die();
}

bool Frostling::IsHeadingIntoWater() const
{
    const World* world = GetMoveWorld();
    const vec2i heading = GetTargetCell();
    // Without a next cell there is no heading, and the water is not looked up for kNoCell.
    return world && !(heading == kNoCell) && Water::HasWater(*world, CellPos{heading.x, heading.y}, kTourWaterFifths);
}

void Frostling::StartTour()
{
    SetActivity(kActivityTour);
    SetState(kStateWaitingForPath);
    // Earlier searches are dropped before the new one is queued, as their callbacks would set the
    // path index and state of a tour they know nothing about.
    CancelRequests();
    // The sign carries the side: a draw of 6 with direction -1 asks for a range of -6.
    const int32_t range = Random::Range(m_tourMin, m_tourMax) * m_tourDirection;
    auto* maker = new PathGoblinWalk(this, GetPath(), range);
    if (PathInstance* request = AddRequest(maker, GetCell(), vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            (void)search;
            OnPathDone(found);
        };
    }
    // Turned after each start, so that tours go to one side and the other in turn.
    m_tourDirection = -m_tourDirection;
}

void Frostling::OnPathDone(bool found)
{
    const PathContainer* path = GetPath();
    // A search that failed but left points is walked as far as it goes. Only a failure without
    // points leaves the frostling standing.
    if (!found && (!path || path->points.empty()))
    {
        SetState(kStateStanding);
        return;
    }
    SetPathIndex(0);
    SetState(kStateWalking);
}

// Asks the creature's path manager for a way to the camp; Update collects the result while the
// state is waiting. The raid phase and the loot are the caller's business. Forcing skips the
// cooldown but still restarts it.
void Frostling::GoHome(bool force)
{
    if (m_goHomeCooldown > 0.0f && !force)
        return;
    // Restarted before the camp is looked up, so a world without a camp is searched once per
    // cooldown and not in every frame.
    m_goHomeCooldown = Config::Instance()->doagaintime;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const ItemEntity* camp = world ? world->FindItemEntity(Prop_frostling_camp) : nullptr;
    if (!camp)
        return;
    PathMan* paths = RenewPathMan();
    paths->AddRequest(GetCell(), camp->GetCellPos(), static_cast<uint8_t>(PathContainer::kOnGoal), 0);
    SetActivity(kActivityGoHome);
    SetState(kStateWaitingForPath);
}

// Sets the nearest animal as the attack target. The hunting phase outlasts the attack, and Update
// uses it, once the activity is none again, to look for a drop nearby.
bool Frostling::Hunt(bool force)
{
    if (m_huntCooldown > 0.0f && !force)
        return false;
    m_huntCooldown = Config::Instance()->doagaintime;
    const MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures)
        return false;
    s_frostlingScan.clear();
    creatures->CollectCreaturesOfType(kCategoryAnimal, s_frostlingScan);
    Creature* prey = nullptr;
    // One above the limit, because the comparison is strict: an animal at exactly kPreyDistanceSq
    // is still prey. Among equally near ones the first in the list wins.
    int64_t best = kPreyDistanceSq + 1;
    for (Creature* animal : s_frostlingScan)
    {
        const int64_t d = FrostSquaredCells(GetCell(), animal->GetCell());
        if (d < best)
        {
            best = d;
            prey = animal;
        }
    }
    // Emptied after use so that no pointers to creatures linger in the shared list, where they
    // could outlive them.
    s_frostlingScan.clear();
    if (!prey)
        return false;
    m_raidPhase = kRaidHunting;
    SetAttackTarget(prey);
    StartAttack();
    return true;
}

// Takes one random resource out of the colony's stock, and nothing while something is already
// carried.
bool Frostling::StealFromStock()
{
    if (!m_loot.empty() || !FrostlingWorld::Get().takeFromStock)
        return false;
    s_stealable.clear();
    // The resources are numbered without gaps, and the first index without one ends the loop.
    // Those in stock qualify unless they have one of the three listed properties.
    for (int32_t i = 0; const VoduvResource* resource = VoduvResource::Get(i); ++i)
        if (resource->GetStockCount() > 0 &&
            !VoduvResource::HasAnyProperty(i, 3, Prop_totem, Prop_infinity_count, Prop_magic))
            s_stealable.push_back(i);
    // An empty list must end here: the draw below takes the remainder by its size.
    if (s_stealable.empty())
        return false;
    const int32_t chosen = s_stealable[static_cast<size_t>(std::rand()) % s_stealable.size()];
    // The stock has the last word. The loot is added only after it has given the resource up, so a
    // refusal creates nothing.
    if (!FrostlingWorld::Get().takeFromStock(chosen))
        return false;
    m_loot.push_back(chosen);
    return true;
}

void Frostling::DeliverLoot()
{
    // The camp's stock is shared by the whole folk. What exceeds its limit is lost, since the
    // carried list is emptied either way.
    for (int32_t resource : m_loot)
        if (s_folk.campStock.size() < kCampStockLimit)
            s_folk.campStock.push_back(resource);
    m_loot.clear();
}

bool Frostling::FetchNearbyDrop()
{
    const FrostlingWorld& world = FrostlingWorld::Get();
    if (!world.dropCount || !world.freeDropCell)
        return false;
    vec2i at(0, 0);
    bool found = false;
    const int32_t count = world.dropCount();
    // Takes the first free drop in reach, not the nearest. The limit is strict: a drop at exactly
    // kFetchBelowSq is too far.
    for (int32_t i = 0; i < count && !found; ++i)
        found = world.freeDropCell(i, at) && FrostSquaredCells(at, GetCell()) < kFetchBelowSq;
    if (!found)
        return false;
    SetActivity(kActivityFetch);
    SetState(kStateWaitingForPath);
    m_raidPhase = kRaidFetching;
    // Remembered for the arrival, when Update takes the drop from this cell.
    m_fetchCell = at;
    CancelRequests();
    if (PathInstance* request = AddRequest(new PathMaker(this, GetPath()), GetCell(), at, PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            (void)search;
            const PathContainer* path = GetPath();
            if (!found && (!path || path->points.empty()))
            {
                // With no way to the drop the raid ends and the activity is cleared, after which
                // Update sends the frostling home.
                m_raidPhase = kRaidNone;
                SetActivity(kActivityNone);
                SetState(kStateStanding);
                return;
            }
            SetPathIndex(0);
            SetState(kStateWalking);
        };
    }
    return true;
}

// ---- Attackable answers ----

bool Frostling::CanAttack(const IEnemyBase* other) const
{
    // Both sides are compared as IEnemyBase pointers, since the same object can have different
    // addresses under its different base classes. Null, other frostlings and the camp are no
    // targets.
    return other && other != static_cast<const IEnemyBase*>(this) && !other->IsType(kTypeFrostling) &&
           !other->IsType(kTypeCamp);
}

void Frostling::OnKill(IEnemyBase* victim, int32_t kind)
{
    Monster::OnKill(victim, kind);
    // Remembered for the whole folk. From then on FindTarget passes over fleeing creatures, and
    // ends the hostility when it finds no one else.
    if (s_folk.hostile && victim && victim->IsType(kTypeWorker))
        s_folk.dwarfKilled = true;
}

void Frostling::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Monster::ApplyDamage(attacker, damage, kind);
    // A hit clears the wait, so that the next unforced GoHome acts at once.
    m_goHomeCooldown = 0.0f;
    if (attacker && attacker != static_cast<IEnemyBase*>(this) && !IsGone())
    {
        if (attacker->IsType(kTypeWorker))
        {
            MakeFolkHostile();
            // A new blow from a dwarf renews the quarrel: an earlier kill no longer satisfies the
            // folk.
            s_folk.dwarfKilled = false;
        }
        IEnemyBase* target = GetAttackTarget();
        // The present target is kept when it is the attacker itself or at least as near. From (10,
        // 10), a target at (12, 10) has 4 and an attacker at (10, 13) has 9, so the target stays.
        const bool keep = GetActivity() == kActivityAttack && target &&
                          (attacker == target || FrostSquaredCells(GetCell(), attacker->GetCell()) >=
                                                     FrostSquaredCells(GetCell(), target->GetCell()));
        if (!keep && !IsRememberedAttacker(attacker))
        {
            SetAttackTarget(attacker);
            StartAttack();
        }
    }
    // The fetchers turn back home at once.
    if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
        for (Creature* other : creatures->GetCreatures())
            if (auto* frostling = dynamic_cast<Frostling*>(other);
                frostling && !frostling->IsGone() && frostling->GetActivity() == kActivityFetch)
                frostling->GoHome(true);
}

// ---- Fighting ----

IEnemyBase* Frostling::FindTarget()
{
    if (GetHostility() != kHostile)
        return nullptr;
    // Reset first, so that the count is 0 and not a stale one when there is no tree to ask.
    SetCandidateCount(0);
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    IEnemyBase* best = nullptr;
    if (tree)
    {
        const vec2i own = GetCell();
        s_frostlingSight.clear();
        tree->QueryCellRadius(own, static_cast<float>(GetRadius()), s_frostlingSight, kAttackableLayer);
        int64_t bestDistance = kNoTargetDistance;
        int32_t candidates = 0;
        for (QuadTrees::IQuadTreePoint* point : s_frostlingSight)
        {
            auto* transform = dynamic_cast<Transform*>(point);
            GameObject* owner = transform ? transform->GetOwner() : nullptr;
            IEnemyBase* object = IEnemyBase::Of(owner);
            // Only living members of the colony's side within reach remain. Remembered attackers
            // are left out, which is how a target given up in KeepRangedDistance is not picked
            // again at once.
            if (!object || object == static_cast<IEnemyBase*>(this) || object->GetSide() != kClanColony ||
                !object->IsAlive() || object->IsOutOfReach() || IsRememberedAttacker(object))
                continue;
            if (s_folk.dwarfKilled)
                if (const auto* creature = dynamic_cast<const AI*>(object);
                    creature && creature->GetActivity() == kActivityFleeing)
                    continue;
            const vec2i at = object->GetCell();
            const int64_t distance = FrostSquaredCells(at, own);
            // A squared distance of 1 is a cell sharing a side and needs no line of sight. A
            // diagonal neighbour has 2 and does need one.
            if (distance != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
                continue;
            ++candidates;
            if (distance < bestDistance)
            {
                best = object;
                bestDistance = distance;
            }
        }
        s_frostlingSight.clear();
        SetCandidateCount(candidates);
    }
    // With a dwarf killed and no target in view of this frostling, the hostility ends for all of
    // them, and Update then drops any worker still targeted.
    if (!best && s_folk.dwarfKilled)
        s_folk.hostile = false;
    return best;
}

bool Frostling::ShouldGiveUp(IEnemyBase* target)
{
    (void)target;
    // Both must hold: too far from the camp, counted in columns only, and weakened. With the camp
    // at column 50 and a radius of 10, column 60 is still near and 61 is not. Near the camp it
    // fights on at any health.
    return std::abs(s_folk.campCell.x - GetCell().x) > m_campFightRadius && GetHealth() <= m_retreatThreshold;
}

void Frostling::OnCannotEngage(IEnemyBase* object)
{
    (void)object;
    // The load is dropped where it stands. Unlike Die, this does not set the dropped flag, so loot
    // gathered later can still fall at its death.
    if (FrostlingWorld::Get().dropAtCell)
        for (int32_t resource : m_loot)
            FrostlingWorld::Get().dropAtCell(GetCell(), resource);
    m_loot.clear();
    ClearTarget();
    GoHome(false);
}

void Frostling::StartAttack()
{
    // Set ahead of the choice below, as the steps of KeepRangedDistance do not all set the
    // activity themselves.
    SetActivity(kActivityAttack);
    if (m_missileEnabled)
        KeepRangedDistance();
    else
        Monster::StartAttack();
}

// Beyond kShootFarSq it closes in, whether it sees the target or not. From kShootNearSq to
// kShootFarSq, both included, it shoots if the sight is clear. Too near or with the sight blocked
// it retreats to find a better place.
Frostling::RangedStep Frostling::ChooseRangedStep(int64_t distanceSq, bool lineOfSight)
{
    if (distanceSq > kShootFarSq)
        return RangedStep::kApproach;
    if (distanceSq >= kShootNearSq && lineOfSight)
        return RangedStep::kShoot;
    return RangedStep::kRetreat;
}

// Decides the next move of a ranged fight from the distance and the line of sight. It runs when an
// attack starts and again after every missile strike, so the frostling adjusts its place between
// shots.
void Frostling::KeepRangedDistance()
{
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    const vec2i own = GetCell();
    const vec2i at = target->GetCell();
    const int64_t d = FrostSquaredCells(own, at);
    const bool sight = HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y});
    switch (ChooseRangedStep(d, sight))
    {
    case RangedStep::kApproach:
        if (!HasPendingRequest())
            ChaseTarget();
        break;
    case RangedStep::kShoot: SetState(kStateAttacking); break;
    case RangedStep::kRetreat:
        // A search already under way is left to finish; replacing it on each call could keep the
        // frostling from ever setting off.
        if (HasPendingRequest())
            break;
        if (PathInstance* request =
                AddRequest(new PathFrostlingRetreat(this, GetPath(), target, kRetreatMinimum, kRetreatMaximum), own,
                           vec2i(0, 0), PathContainer::kOnGoal))
        {
            request->requester = this;
            request->onFinishedFn = [this](bool found, PathMaker& search) {
                (void)search;
                const PathContainer* path = GetPath();
                // A single point is no retreat, so it counts as a failure like an empty path.
                if (!found && (!path || path->points.size() <= 1))
                {
                    // Without a retreat the target is put among the remembered attackers, which
                    // FindTarget skips. Otherwise the frostling could choose it again and be stuck
                    // in the same spot.
                    if (IEnemyBase* given = GetAttackTarget())
                        RememberAttacker(given, kKeepUntilMoved);
                    SetActivity(kActivityNone);
                    SetState(kStateStanding);
                    return;
                }
                // Set again because the activity may have changed while the search ran.
                SetActivity(kActivityAttack);
                SetPathIndex(0);
                SetState(kStateWalking);
            };
            // Waiting begins only when the request was accepted, as its callback is what ends the
            // waiting.
            SetState(kStateWaitingForPath);
        }
        break;
    }
}

void Frostling::Strike()
{
    IEnemyBase* target = GetAttackTarget();
    // Without missiles, or with no target to aim at, the strike is the base class's.
    if (!m_missileEnabled || !target)
    {
        Monster::Strike();
        return;
    }
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // A world that does not know the arrow resource gives a negative index, and then no shot is
    // made.
    const int32_t arrow = world ? world->FindResourceIndex(HashString(kArrowResource)) : -1;
    if (arrow >= 0)
    {
        MissileWeapon::Launch launch;
        launch.shooter = this;
        launch.from = GetPosition();
        launch.to = target->GetPosition();
        launch.ammunition = arrow;
        launch.damage = GetAttack();
        launch.size = static_cast<int32_t>(kArrowSize);
        launch.elevation = kArrowArc;
        launch.hitChance = kArrowHitChance;
        launch.fullAccuracyCells = GetRadius();
        // The sound goes with a shot that was really fired.
        if (MissileWeapon::Fire(launch))
            PlaySoundHere(String("bow"));
    }
    // Run even when no arrow flew, so the fight goes on with a new choice of step.
    KeepRangedDistance();
}

// ---- Saving ----

void Frostling::SaveState(IByteStream& stream)
{
    // The species' part comes before the base record: direction, phase, count, then the resources.
    // LoadState depends on this order.
    FileUtils::WriteInt(stream, m_tourDirection);
    FileUtils::WriteInt(stream, m_raidPhase);
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_loot.size()));
    // Written by name and not by index, so that the entry still finds its resource when the
    // numbering has changed.
    for (int32_t resource : m_loot)
        FileUtils::WriteString(stream, std::string(VoduvResource::GetNameTextAt(resource).c_str()));
    Monster::SaveState(stream);
}

bool Frostling::LoadState(IByteStream& stream)
{
    int32_t direction = 0;
    int32_t phase = 0;
    int32_t count = 0;
    // The count is checked against the stream before it is used, so a damaged record fails here
    // and does not start a huge loop.
    if (!FileUtils::ReadInt(stream, direction) || !FileUtils::ReadInt(stream, phase) ||
        !FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4))
        return false;
    m_loot.clear();
    if (!ReadResourceList(stream, count, m_loot))
        return false;
    // Taken over only after the list was read, so a failure up to there leaves the old direction
    // and phase, though the loot has already been cleared.
    m_tourDirection = direction;
    m_raidPhase = phase;
    return Monster::LoadState(stream);
}

bool Frostling::ReadResourceList(IByteStream& stream, int32_t count, std::vector<int32_t>& out)
{
    // Older files hold indices in place of names, and the version decides which form is read.
    const bool names = FileUtils::GetLoadVersion() >= SaveVersion::kSpeciesResourceNames;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = -1;
        if (names)
        {
            std::string name;
            if (!FileUtils::ReadString(stream, name))
                return false;
            const VoduvResource* resource = VoduvResource::FindByName(HashString(name.c_str()));
            // An unknown name becomes -1 and is sorted out by the check below. The list can thus
            // end up shorter than the count, which is no failure.
            index = resource ? resource->index : -1;
        }
        else if (!FileUtils::ReadInt(stream, index))
            return false;
        // A resource this world does not define is dropped, as a name without a definition is.
        if (VoduvResource::Get(index))
            out.push_back(index);
    }
    return true;
}

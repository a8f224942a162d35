// The gargoyle: its frame, flights, digging, petrification, leash, animations, targets, messages,
// record and factory row, and its flight search.
#include "Source/Game/races/Gargoyley.h"

#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathImpEscapeCell.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureAnimationTable.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/PathFlyFree.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The initialiser is run for its side effect: it hands the factory to MonstersManager during
// static initialisation, before main. The bool itself is not read again, hence maybe_unused.
[[maybe_unused]] const bool s_gargoyleRow = MonstersManager::RegisterSpecies(
    Gargoyley::kKind, [](const String& kind, World* world) -> Creature* { return new Gargoyley(kind, world); });

constexpr CreatureAnimation kGargoyleAnimations[] = {
    {"move1", Gargoyley::kAnimMove1},
    {"move2", Gargoyley::kAnimMove2},
    {"move_up", Gargoyley::kAnimMoveUp},
    {"move_down", Gargoyley::kAnimMoveDown},
    {"attack_super", Gargoyley::kAnimAttackSuper},
    {"convert", Gargoyley::kAnimConvert},
    {"convert_out", Gargoyley::kAnimConvertOut},
};
constexpr int32_t kGargoyleAnimAction = 8;
// Starting best distance for FindTarget, in squared cells. A candidate 99 cells off (9801) can
// still be picked; one at 100 cells (10000) is counted but not chosen.
constexpr int64_t kGargoyleNoTarget = 10000;
// Dwarf type codes of the leash and the guard-post test.
constexpr int32_t kGargoyleDwarfTypes[] = {1, 35874, 41};
constexpr int32_t kGargoyleTypeDevice = 0x1038;
constexpr int32_t kGargoyleCategoryBuilding = 0x1000;
constexpr int32_t kGargoyleSideColony = 1;
// The day phases in which the sky is lit: day, the two halves of dawn.
constexpr int32_t kPhaseDay = 0;
// GargoyleyFlyPath bars the sky in this phase too, while ShouldPetrify leaves it out: a gargoyle
// caught outside now does not turn to stone yet.
constexpr int32_t kPhaseDawnFirst = 1;
constexpr int32_t kPhaseDawnSecond = 5;

// Squared distance, so callers compare it with squared radii and need no root: (3,4) against (0,0)
// gives 25. The coordinates are widened before subtracting, so the difference cannot overflow 32
// bits.
int64_t GargoyleSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// A null object counts as no dwarf, which lets UpdateLeash pass its attack target unchecked.
bool IsGargoyleDwarf(const IEnemyBase* object)
{
    return object && object->IsAnyTypeInRange(std::begin(kGargoyleDwarfTypes), std::end(kGargoyleDwarfTypes));
}

// States in which another gargoyle counts as occupying a cell. One that is flying through is not
// in the list, so Update does not make way for it.
const std::vector<int32_t>& GargoyleCrowdStates()
{
    static const std::vector<int32_t> s_states{AI::kStateStanding, AI::kStateArrived, AI::kStateDigging};
    return s_states;
}

// Narrower than the crowd list: the flight search adds its extra cost for gargoyles at work on a
// block, not for resting ones.
const std::vector<int32_t>& GargoyleDiggingStates()
{
    static const std::vector<int32_t> s_states{AI::kStateDigging};
    return s_states;
}
} // namespace

Gargoyley::Gargoyley(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeGargoyle);
    SetBaseDrawLayer(kDrawLayer);
    GetSolidRules().Add(new PassRightsBlockDoor());
    // The ability keeps a pointer back to this gargoyle. UpdateDigging and CheckBlockedWaypoint
    // fetch it through GetDigAbility and cope with null.
    SetDigAbility(new CanDigs(this));
    SetUseGoToHandling(false);
    // One slot more than the limit, because AdvancePath pushes the new waypoint before it erases
    // the oldest; the vector then does not reallocate in flight.
    m_recent.reserve(kRecentWaypoints + 1);
}

Gargoyley::~Gargoyley() = default;

// ---- Parameters ----

TiXmlElement* Gargoyley::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    // The default is an empty name, and ShouldPetrify takes an empty name to mean that this kind
    // does not turn to stone.
    m_petrifaction = XmlParam::ReadString(definition, "params/petrifaction_resource", String());
    // The presence of the element is what counts, not its content. While the flag is set, the body
    // plays its "convert_out" animation, picks no target and skips the later part of Update.
    m_fromStone = XmlParam::HasChild(definition, "params/from_stone");
    LoadCreatureAnimations(*this, definition, "animations", kGargoyleAnimations, kAnimationSlots);
    // It hovers: the AI base never lets it fall.
    SetGravity(false);
    return definition;
}

// ---- The frame ----

bool Gargoyley::ShouldPetrify() const
{
    // Petrification is for wild gargoyles whose kind names a resource. The "TempleGuardian"
    // message clears m_wild, which exempts a guardian for good unless a loaded record sets the
    // flag again.
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!m_wild || m_petrifaction.empty() || !world)
        return false;
    const int32_t phase = world->GetDayPhase();
    if (phase != kPhaseDay && phase != kPhaseDawnSecond)
        return false;
    // Rows grow downwards, so this leaves the cells strictly above the horizon. The horizon row
    // itself does not petrify.
    if (AI::GetCell().y >= world->GetHorizonRow())
        return false;
    // Without a weather host the time in the phase reads 0, so with a delay of zero or more the
    // gargoyle stays flesh.
    const IWeatherHost* weather = IWeatherHost::Get();
    const float inPhase = weather ? weather->GetPhaseTime(*GetMoveWorld()) : 0.0f;
    return inPhase > GetSpeciesDelay();
}

void Gargoyley::TurnToStone()
{
    // The petrifaction resource drops where the body stands; the death is the AI base's, so
    // petrification gives no kill reward.
    if (const IGameWorld* world = IGameWorld::Of(GetMoveWorld()))
    {
        // An unknown resource name gives a negative index; the body then dies without a drop.
        const int32_t resource = world->FindResourceIndex(HashString(m_petrifaction));
        if (resource >= 0)
            DropResourceAt(resource, 1, GetPosition());
    }
    AI::Die();
}

// Finds the first path point on the gargoyle's own cell and aims at the one after it. On a path A,
// B, C with the body in B, the path index becomes 2 and C the target cell. Off the path nothing
// changes, so the previous waypoint stays the target.
void Gargoyley::AdvancePath()
{
    PathContainer* path = GetPath();
    if (!path)
        return;
    const auto& points = path->GetPoints();
    const vec2i here = AI::GetCell();
    size_t index = points.size();
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i] && points[i]->Cell() == here)
        {
            index = i;
            break;
        }
    if (index == points.size())
        return;
    // On the last point there is no next waypoint; the index is pinned there and UpdateFlight ends
    // the flight.
    if (index + 1 >= points.size())
    {
        SetPathIndex(static_cast<int32_t>(index));
        return;
    }
    SetPathIndex(static_cast<int32_t>(index + 1));
    const vec2i waypoint = points[index + 1]->Cell();
    SetTargetCell(waypoint);
    // Movement timers restart only for a waypoint not in the short recent list. Going back and
    // forth between the same few cells therefore lets the timers run on instead of refreshing
    // them.
    if (std::find(m_recent.begin(), m_recent.end(), waypoint) == m_recent.end())
    {
        ResetMovementTimers();
        m_recent.push_back(waypoint);
        if (m_recent.size() > static_cast<size_t>(kRecentWaypoints))
            m_recent.erase(m_recent.begin());
    }
}

// While digging, the gargoyle looks for an open way home at intervals and strikes the block on the
// animation's "attack" event. The search runs beside the digging; its callback in RequestFlight
// breaks the dig off once a path is found.
void Gargoyley::UpdateDigging(float dt)
{
    m_digRepath -= dt;
    if (m_digRepath <= 0.0f)
    {
        m_digRepath = kDigRepath;
        // One search at a time: with a request still pending, the timer restarts and no second one
        // is added.
        if (!FindRequest(this))
            if (const IGameWorld* world = IGameWorld::Of(GetMoveWorld()))
            {
                const CellPos home = world->GetHomeCell();
                RequestFlight(vec2i(home.x, home.y), false, true);
            }
    }
    IAnimation* current = GetCurrentAnimation();
    if (!current || current->GetEvent() != "attack")
        return;
    CanDigs* dig = GetDigAbility();
    if (!dig)
        return;
    // The super attack multiplies the blow, so the strength depends on the slot OnAnimationEvent
    // has chosen.
    const float strength = GetAttack() * (GetAnimationIndex() == kAnimAttackSuper ? kSuperStrength : 1.0f);
    // Copied before the strike, since the room test after StrikeBlock still needs the cell that
    // was hit.
    const vec2i cell = dig->GetTarget();
    if (GetBoneLight() && Random::Float() <= kStrikeFireChance)
        if (FireManager* fires = FireManager::InstanceIfExists())
            fires->StartFire(cell, false);
    if (!dig->StrikeBlock(strength))
        return;
    const IRoomRegistry* rooms = IRoomRegistry::Of(GetMoveWorld());
    // Damage to a room cell raises the battle notice, if one is installed. Its second argument
    // tells whether the gargoyle is in view, and is false when there is no frustum.
    if (rooms && rooms->IsRoomCell(CellPos{cell.x, cell.y}) && s_battleNotice)
    {
        const Frustum* view = Frustum::InstanceIfExists();
        s_battleNotice(*this, view && view->IsPointVisible(GetPosition()));
    }
    SetActivity(kActivityNone);
}

// Keeps a guardian from being lured away by dwarfs. With a radius of 5, a fleeing dwarf is let go
// beyond a squared distance of 25; another one beyond 100, twice the radius, and then only after
// the chase limit. Other targets and gargoyles without a post are not leashed.
void Gargoyley::UpdateLeash(float dt)
{
    IEnemyBase* target = GetAttackTarget();
    if (!HasGuardPost() || !IsGargoyleDwarf(target))
        return;
    m_chaseTime += dt;
    const int64_t d = GargoyleSquaredCells(target->GetCell(), m_guardCell);
    const int64_t r = m_guardRadius;
    // The cast gives null for a target that is not an AI; the fleeing rule is then skipped and the
    // time rule still applies.
    const AI* fleeing = dynamic_cast<const AI*>(target->GetGameObject());
    if ((d > r * r && fleeing && fleeing->GetActivity() == kActivityFleeing) ||
        (d > 4 * r * r && m_chaseTime > kChaseLimit))
        SetAttackTarget(nullptr);
}

// Sets the velocity towards the centre of the current target cell. AdvancePath must have run
// earlier in the frame, because it moves the target on as soon as the body enters a waypoint's
// cell.
void Gargoyley::UpdateFlight()
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world || !IsActiveMovementState(GetState()))
        return;
    const float size = static_cast<float>(world->GetCellSize());
    const vec2i next = GetTargetCell();
    // With a cell size of 60, cell (2,1) has its centre at (150,90).
    const vec2f centre(static_cast<float>(next.x) * size + size / 2.0f,
                       static_cast<float>(next.y) * size + size / 2.0f);
    const vec2f v(centre.x - GetPosition().x, centre.y - GetPosition().y);
    const float lengthSq = v.x * v.x + v.y * v.y;
    // Within 2 units of the centre the leg is over. This return also keeps a zero length out of
    // the division below.
    if (lengthSq <= 4.0f)
    {
        SetState(kStatePathBroken);
        return;
    }
    const float length = std::sqrt(lengthSq);
    const float speed = static_cast<float>(GetWalkSpeed());
    // The offset is scaled to walking speed: (30,40) has length 50, so at speed 100 the velocity
    // is (60,80).
    SetVelocity(vec2f(v.x / length * speed, v.y / length * speed));
    // The flight ends on entering the goal's cell, without waiting for its centre.
    if (GetPath() && AI::GetCell() == GetPath()->GetTargetCell())
    {
        SetVelocity(vec2f(0.0f, 0.0f));
        SetState(kStatePathBroken);
    }
}

// Checks whether the next waypoint has been built up since the path was found. Returns true only
// when the gargoyle has begun an escape, which makes Update skip the battle step; a cell queued
// for digging returns false.
bool Gargoyley::CheckBlockedWaypoint()
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world || !IsActiveMovementState(GetState()))
        return false;
    const vec2i next = GetTargetCell();
    if (!world->IsInside(next.x, next.y) || !world->TestCellFlags(next.x, next.y, kBuiltFlag))
        return false;
    const vec2i own = AI::GetCell();
    // Any one of the three makes the cell an obstacle. A true answer from the solid rules counts
    // as blocked here, and so does a front block that other tests let paths through.
    const bool blocked = world->IsCellBlocked(next.x, next.y, false, false, CellPos{own.x, own.y}) ||
                         GetSolidRules().CanPass(*world, nullptr, next, own) ||
                         world->FrontBlockHasProperty(next.x, next.y, Prop_path_permeable);
    if (!blocked)
        return false;
    // A cell with both flags is not dug but avoided, in line with AcceptCell, which refuses such
    // cells to the flight search.
    if (world->TestCellFlags(next.x, next.y, kStrikeFlag))
    {
        EscapeFromCell(this);
        return true;
    }
    if (CanDigs* dig = GetDigAbility())
        dig->AddDigCell(next);
    // A full interval passes before UpdateDigging first looks for a way home; with a spent timer
    // it would search on its first frame.
    m_digRepath = kDigRepath;
    return false;
}

// The frame's order matters: waypoint first, then petrification, digging and leash, then the base
// update, and after it the gargoyle's own states, flight and battle. A body that turns to stone
// returns before the base update runs.
void Gargoyley::Update(float dt)
{
    if (m_regroupCooldown > 0.0f)
        m_regroupCooldown -= dt;
    AdvancePath();
    // A petrified body that has played "convert" becomes its resource.
    if (m_petrified && GetState() != kStateDead)
        if (IAnimation* current = GetCurrentAnimation(); !current || current->IsFinished())
        {
            TurnToStone();
            return;
        }
    if (IAnimation* current = GetCurrentAnimation(); current && current->GetEvent() == "wing_wave")
    {
        // Cleared at once, so one wing beat gives one sound even if the event would last several
        // frames.
        current->ClearEvent();
        PlayStepSound();
    }
    SetGravity(false);
    if (CanDigs* dig = GetDigAbility())
        dig->Update(dt);
    if (GetState() == kStateDigging)
        UpdateDigging(dt);
    UpdateLeash(dt);
    Monster::Update(dt);
    // Tested after the base update, which may have ended the creature's life. Bodies still in or
    // turning to stone stop here too: they neither fly nor fight.
    if (GetState() == kStateDead || IsDead() || IsRemovable() || m_petrified || m_fromStone)
        return;
    if (ShouldPetrify())
    {
        // Only marks the body. OnAnimationEvent then plays "convert", and a later Update drops the
        // resource when that has finished.
        m_petrified = true;
        SetFacing(-1);
        SetState(kStateStanding);
        return;
    }
    if (GetBoneLight() && HasChanged() && (GetState() == kStateWalking || GetState() == kStateClimbing) &&
        RandomChance(kMoveFireChance))
        if (FireManager* fires = FireManager::InstanceIfExists())
            fires->StartFire(AI::GetCell(), false);
    // Velocity starts from zero after the base update, so a gargoyle that UpdateFlight does not
    // steer hangs still instead of drifting.
    SetVelocity(vec2f(0.0f, 0.0f));
    SetPushVelocity(vec2f(0.0f, 0.0f));
    // A gargoyle waiting for a path whose request has gone would wait without end. This drops the
    // activity, and the next test puts it back to standing in the same frame.
    if (GetActivity() == kActivityWalkToJob && !FindRequest(this))
        SetActivity(kActivityNone);
    if (GetActivity() == kActivityNone && GetState() != kStateStanding && GetState() != kStateDigging)
        SetState(kStateStanding);
    // Climbing and movement states 6 to 8 are folded into walking, the state its flights are
    // started with.
    if (GetState() == kStateClimbing || IsMovementState6To8(GetState()))
        SetState(kStateWalking);
    // Two gargoyles idling on one cell: the first to look leaves.
    if ((GetState() == kStateStanding || GetState() == kStateArrived) && GetStandingTime() > 0.5f)
        if (const MonstersManager* monsters = MonstersManager::InstanceIfExists();
            monsters && monsters->FindCreatureAtCell(AI::GetCell(), kTypeGargoyle, this, GargoyleCrowdStates()))
            EscapeFromCell(this);
    UpdateFlight();
    // FlyHome returns false only during the cooldown, so an idle gargoyle first tries to go home
    // and otherwise roams.
    if (GetState() == kStateStanding && GetStandingTime() > 1.0f && !FlyHome())
        Roam();
    if (GetActivity() == kActivityRoam && GetState() == kStateArrived)
    {
        // A finished roaming leg leads home once the cooldown has run out, or straight into
        // another leg.
        if (m_regroupCooldown <= 0.0f)
            FlyHome();
        else
            Roam();
    }
    if (CheckBlockedWaypoint())
        return;
    UpdateBattle(dt);
}

// Picks the animation slot by priority: leaving stone, turning to stone, sideways flight, rising,
// sinking, digging, then stop. Any sideways speed beats the vertical slots, so a diagonal flight
// shows a move animation.
void Gargoyley::OnAnimationEvent(float dt)
{
    // Leaves a slot that is already active alone; without this test a loop would restart on every
    // call. A slot without an animation is skipped.
    const auto play = [this](int32_t slot, bool loop) {
        if (GetAnimationIndex() == slot || !GetAnimation(slot))
            return;
        SetAnimation(slot);
        PlayCurrentAnimation(loop);
    };
    if (m_fromStone)
    {
        if (GetAnimationIndex() == kAnimConvertOut || !GetAnimation(kAnimConvertOut))
        {
            if (IsCreatureAnimationDone(*this, kAnimConvertOut))
                m_fromStone = false;
        }
        else
            play(kAnimConvertOut, false);
    }
    else if (m_petrified)
        play(kAnimConvert, false);
    else if (IsActiveMovementState(GetState()) && GetVelocity().x != 0.0f)
    {
        const int32_t current = GetAnimationIndex();
        // A running move variant is kept; drawing again on each call would make the two flicker.
        if (current != kAnimMove1 && current != kAnimMove2)
        {
            int32_t candidates[2];
            int32_t count = 0;
            for (const int32_t slot : {kAnimMove1, kAnimMove2})
                if (GetAnimation(slot))
                    candidates[count++] = slot;
            // The draw is among the variants that exist: with only "move1" loaded, count is 1 and
            // the remainder is 0.
            if (count > 0)
                play(candidates[std::rand() % count], true);
        }
    }
    else if (IsActiveMovementState(GetState()) && GetVelocity().y < 0.0f)
        play(kAnimMoveUp, true);
    else if (IsActiveMovementState(GetState()) && GetVelocity().y > 0.0f)
        play(kAnimMoveDown, true);
    else if (GetState() == kStateDigging)
    {
        const int32_t current = GetAnimationIndex();
        // A finished blow is played again, or now and then replaced by the super attack, which
        // must finish before the slot goes back to stop.
        if (current == kGargoyleAnimAction && IsCreatureAnimationDone(*this, kGargoyleAnimAction))
        {
            if (Random::Int(100) == 50 && GetAnimation(kAnimAttackSuper))
                play(kAnimAttackSuper, false);
            else
                PlayCurrentAnimation(false);
        }
        else if (current != kGargoyleAnimAction &&
                 (current != kAnimAttackSuper || IsCreatureAnimationDone(*this, kAnimAttackSuper)))
            SetAnimation(kAnimStop);
    }
    else if (GetAnimationIndex() >= kAnimMove1)
        SetAnimation(kAnimStop);
    // The base comes last so that it works on the slot chosen above.
    Monster::OnAnimationEvent(dt);
}

// ---- Flights ----

int32_t Gargoyley::TopmostUsedRow(const World* world)
{
    // Scans from row 0, the top, and returns the first row holding a block. A grid without blocks
    // gives its height, a missing world gives 0.
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid)
        return 0;
    for (int32_t y = 0; y < grid->GetHeight(); ++y)
        for (int32_t x = 0; x < grid->GetWidth(); ++x)
            if (grid->GetBlockAt(x, y))
                return y;
    return grid->GetHeight();
}

void Gargoyley::RequestFlight(const vec2i& goal, bool dayFlight, bool fromDig)
{
    // Must be set before the search starts: CanMoveUp and CanMoveDiagonalUp read it to limit how
    // high the path may climb.
    m_ceilingRow = TopmostUsedRow(GetMoveWorld());
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new GargoyleyFlyPath(this, container.Get(), dayFlight));
    PathInstance* request = AddRequest(maker.Get(), GetPositionCell(), goal, PathContainer::kOnGoal);
    if (!request)
        return;
    // The callbacks below capture this, so the request must not outlive the gargoyle.
    request->requester = this;
    // A search made while digging changes nothing until it succeeds. Its result is dropped if the
    // gargoyle has stopped digging meanwhile, so that it cannot override a newer state.
    if (fromDig)
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            PathContainer* path = search.GetContainer();
            if (!found || !path || path->GetPoints().empty() || GetState() != kStateDigging)
                return;
            if (CanDigs* dig = GetDigAbility())
                dig->Cancel();
            SetPath(path);
            SetPathIndex(0);
            SetActivity(kActivityFlyHome);
            SetState(kStateWalking);
        };
    else
        request->onFinishedFn = [this](bool found, PathMaker& search) { OnFlightDone(found, search, false); };
}

void Gargoyley::OnFlightDone(bool found, PathMaker& search, bool home)
{
    PathContainer* path = search.GetContainer();
    const size_t points = path ? path->GetPoints().size() : 0;
    // A flight home must really reach its goal. An ordered flight below is content with any path
    // of more than one point, even if the goal was not found.
    if (home)
    {
        if (found && points > 0)
        {
            // Arms the cooldown so that FlyHome refuses for a while, and clears the roaming
            // centre; (0,0) stands for no centre.
            m_regroupCooldown = kRegroupCooldown;
            m_roamOrigin = vec2i(0, 0);
            SetPath(path);
            SetPathIndex(0);
            SetActivity(kActivityFlyHome);
            SetState(kStateWalking);
            return;
        }
        // The end of a partial path home becomes the centre for roaming, so the gargoyle strays
        // about the nearest place it got to. It must be set before Roam reads it.
        if (points > 0)
            m_roamOrigin = path->GetPoints().back()->Cell();
        Roam();
        const Config* config = Config::InstanceIfExists();
        m_regroupCooldown = config ? config->doagaintime : 0.0f;
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    if (points > 1)
    {
        SetPath(path);
        SetPathIndex(0);
        SetActivity(kActivityOrdered);
        SetState(kStateWalking);
    }
    else
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
}

bool Gargoyley::WalkTo(const vec2i& cell, bool force)
{
    (void)force;
    // Drops earlier searches first, or a late callback could replace this order with an old path.
    CancelRequests();
    SetState(kStateWaitingForPath);
    SetActivity(kActivityWalkToJob);
    // A guardian may cross the lit sky; one without a post gets a path that avoids it.
    RequestFlight(cell, HasGuardPost(), false);
    return true;
}

bool Gargoyley::FlyHome()
{
    // False means that nothing was started, and Update falls back to roaming.
    if (m_regroupCooldown > 0.0f)
        return false;
    CancelRequests();
    SetState(kStateWaitingForPath);
    SetActivity(kActivityWalkToJob);
    // A guardian returns to its post, any other gargoyle to the world's home cell. If there is no
    // world, the guard cell stays the goal.
    vec2i goal = m_guardCell;
    if (!HasGuardPost())
        if (const IGameWorld* world = IGameWorld::Of(GetMoveWorld()))
            goal = vec2i(world->GetHomeCell().x, world->GetHomeCell().y);
    m_ceilingRow = TopmostUsedRow(GetMoveWorld());
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new GargoyleyFlyPath(this, container.Get(), HasGuardPost()));
    PathInstance* request = AddRequest(maker.Get(), GetPositionCell(), goal, PathContainer::kOnGoal);
    // Still true, as the state has already changed; Update brings the gargoyle back to standing
    // when it finds no pending request.
    if (!request)
        return true;
    request->requester = this;
    request->onFinishedFn = [this](bool found, PathMaker& search) { OnFlightDone(found, search, true); };
    return true;
}

void Gargoyley::Roam()
{
    if (FindRequest(this))
        return;
    // Turns the draw into a signed heading: 0 gives 180, 90 gives 90 and 270 gives -90.
    const float heading = 180.0f - static_cast<float>(Random::Range(0, 360));
    Ref<PathContainer> container(new PathContainer());
    // The radius around the roaming centre is passed as 0 when no centre is set.
    Ref<PathMaker> maker(new PathFlyFree(this, container.Get(), kRoamMinimum, kRoamRadius, m_roamOrigin,
                                         m_roamOrigin != vec2i(0, 0) ? kRoamRadius : 0, heading));
    PathInstance* request = AddRequest(maker.Get(), GetPositionCell(), vec2i(0, 0), PathContainer::kOnGoal);
    if (!request)
        return;
    request->requester = this;
    request->onFinishedFn = [this](bool found, PathMaker& search) {
        (void)found;
        PathContainer* path = search.GetContainer();
        // The found flag is ignored: roaming has no fixed goal, so any path that leaves the start
        // cell will do.
        if (path && path->GetPoints().size() > 1)
        {
            SetPath(path);
            SetPathIndex(0);
            SetActivity(kActivityRoam);
            SetState(kStateWalking);
        }
        else
        {
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
    };
}

void Gargoyley::EscapeFromCell(AI* other)
{
    (void)other;
    CancelRequests();
    SetState(kStateWaitingForPath);
    SetActivity(kActivityEscape);
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathImpEscapeCell(this, container.Get(), kTypeGargoyle));
    PathInstance* request = AddRequest(maker.Get(), GetPositionCell(), vec2i(0, 0), PathContainer::kOnGoal);
    if (!request)
        return;
    request->requester = this;
    // On failure only the activity is cleared; Update then turns the waiting state into standing.
    request->onFinishedFn = [this](bool found, PathMaker& search) {
        PathContainer* path = search.GetContainer();
        if (found && path && !path->GetPoints().empty())
        {
            SetPath(path);
            SetPathIndex(0);
            SetState(kStateWalking);
        }
        else
            SetActivity(kActivityNone);
    };
}

// ---- The path search ----

bool Gargoyley::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    // While digging, the exceptions below are switched off, so the block being dug keeps counting
    // as solid.
    if (GetState() == kStateDigging)
        flag = false;
    if (world && world->IsInside(x, y))
    {
        const BlockType* front = world->GetFrontBlock(x, y);
        if (flag && front)
        {
            // With the flag set, two kinds of front block let the gargoyle through: path-permeable
            // ones, and built cells that are hidden, as long as it is not attacking. Both must
            // come before the collide test, which would block them.
            if (front->HasProperty(Prop_path_permeable))
                return false;
            if (GetActivity() != kActivityAttack && world->TestCellFlags(x, y, kBuiltFlag) &&
                world->TestCellFlags(x, y, CellFlags::kHidden))
                return false;
        }
        if (front && front->HasProperty(Prop_collide))
            return true;
    }
    return Monster::IsCellBlocked(x, y, flag, from);
}

bool Gargoyley::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    (void)throughDoors;
    return !IsCellBlocked(x, y, flag, vec2i(0, 0));
}

bool Gargoyley::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    // Rows grow downwards, so a smaller y is higher. With a ceiling row of 20 and 5 spare rows,
    // row 15 is allowed and row 14 is not.
    return neighbour.y >= m_ceilingRow - kCeilingRows;
}

bool Gargoyley::CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const
{
    return neighbour.y >= m_ceilingRow - kCeilingRows && CanMoveDiagonalDown(neighbour, node);
}

// Forbids cutting corners: from (4,4) to (5,5) the cells (5,5), (5,4) and (4,5) must all be open.
// The upward diagonal uses the same test after its ceiling check.
bool Gargoyley::CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world)
        return false;
    const CellPos from{node.node.x, node.node.y};
    for (const vec2i& cell : {neighbour, vec2i(neighbour.x, node.node.y), vec2i(node.node.x, neighbour.y)})
        if (world->IsCellBlocked(cell.x, cell.y, false, false, from))
            return false;
    return true;
}

// ---- Fighting ----

IEnemyBase* Gargoyley::FindTarget()
{
    // Reset before the early return, so a gargoyle still leaving stone does not keep an old count.
    SetCandidateCount(0);
    if (m_fromStone)
        return nullptr;
    const vec2i own = AI::GetCell();
    // The member vector is reused so that repeated searches keep its storage; its content is valid
    // only until the next call.
    std::vector<IEnemyBase*>& found = m_candidates;
    found.clear();
    CollectAttackablesNear(own, GetRadius(), found);
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kGargoyleNoTarget;
    int32_t candidates = 0;
    const int64_t guardSq = static_cast<int64_t>(m_guardRadius) * m_guardRadius;
    for (IEnemyBase* candidate : found)
    {
        if (!candidate || candidate->GetClan() != kGargoyleSideColony || !candidate->IsAlive())
            continue;
        if (!AttacksDevices() &&
            (candidate->IsType(kGargoyleTypeDevice) || candidate->IsType(kGargoyleCategoryBuilding)))
            continue;
        const vec2i at = candidate->GetCell();
        const int64_t distance = GargoyleSquaredCells(at, own);
        // Distance 1 is a side neighbour and needs no line of sight. A diagonal neighbour has
        // distance 2 and is tested.
        if (distance != 1 && !HasCellLineOfSight(GetMoveWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        if (IsRememberedAttacker(candidate))
            continue;
        // For a guardian, dwarfs of these two types outside the guard radius are not picked, so
        // one just let go by the leash is not taken up again at once.
        if (HasGuardPost() && (candidate->IsType(1) || candidate->IsType(35874)) &&
            GargoyleSquaredCells(at, m_guardCell) > guardSq)
            continue;
        ++candidates;
        // The comparison is strict, so of two equally near candidates the one found first wins.
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    SetCandidateCount(candidates);
    return best;
}

void Gargoyley::Strike()
{
    Monster::Strike();
    // The fire starts in the gargoyle's own cell, unlike the digging fire, which starts at the
    // block.
    if (GetBoneLight() && Random::Float() <= kStrikeFireChance)
        if (FireManager* fires = FireManager::InstanceIfExists())
            fires->StartFire(AI::GetCell(), false);
}

void Gargoyley::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    // Being hit restarts the chase clock, so a guardian under attack holds on to its target longer
    // before UpdateLeash lets go.
    m_chaseTime = 0.0f;
    Monster::ApplyDamage(attacker, damage, kind);
}

void Gargoyley::Die() { Monster::Die(); }

// ---- Messages ----

void Gargoyley::OnMessage(const String& message, const SimpleVariant& value)
{
    Monster::OnMessage(message, value);
    if (message == String("TempleGuardian"))
    {
        // The post is wherever the gargoyle is when the message arrives, so it must already be in
        // place.
        m_guardRadius = kGuardRadius;
        m_wild = false;
        m_guardCell = AI::GetCell();
    }
    else if (message == String("GuardTemple"))
    {
        // Without this reset FlyHome would refuse the order during a cooldown.
        m_regroupCooldown = 0.0f;
        FlyHome();
    }
}

// ---- The record ----

void Gargoyley::SaveState(IByteStream& stream)
{
    // The order and widths here are the file format: post x and y, one byte for wild, the radius,
    // then the base record. LoadState must read them in the same order.
    FileUtils::WriteInt(stream, m_guardCell.x);
    FileUtils::WriteInt(stream, m_guardCell.y);
    FileUtils::WriteRaw8(stream, m_wild ? 1 : 0);
    FileUtils::WriteInt(stream, m_guardRadius);
    Monster::SaveState(stream);
}

bool Gargoyley::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (SaveVersion::IsGuardianRecordMissing(version))
    {
        // The project's own files written before the species hold a plain mob's record: its home
        // cell, then the framework's. The species' fields keep their fresh state.
        vec2i home;
        // The home cell is read and thrown away; it has to be consumed so that the base record
        // starts at the right byte.
        if (!FileUtils::ReadInt(stream, home.x) || !FileUtils::ReadInt(stream, home.y))
            return false;
        return Monster::LoadState(stream);
    }
    // Read into locals first, so a record that breaks off here leaves the post and the wild flag
    // as they were.
    if (version >= SaveVersion::kGuardianPost)
    {
        vec2i guard;
        uint8_t wild = 0;
        if (!FileUtils::ReadInt(stream, guard.x) || !FileUtils::ReadInt(stream, guard.y) ||
            !FileUtils::ReadRaw8(stream, wild))
            return false;
        m_guardCell = guard;
        m_wild = wild != 0;
    }
    // Older records hold no radius; the field then keeps the value it had before loading.
    if (version >= SaveVersion::kGargoyleGuardRadius && !FileUtils::ReadInt(stream, m_guardRadius))
        return false;
    // These fields are not in the record and start afresh. The zero timer lets a gargoyle loaded
    // while digging look for a way home on its first digging frame.
    m_regroupCooldown = 0.0f;
    m_chaseTime = 0.0f;
    m_digRepath = 0.0f;
    m_recent.clear();
    m_petrified = false;
    m_fromStone = false;
    return Monster::LoadState(stream);
}

// ---- The flight search ----

GargoyleyFlyPath::GargoyleyFlyPath(AI* owner, PathContainer* container, bool dayFlight)
    : PathMaker(owner, container), m_flyer(owner), m_dayFlight(dayFlight)
{
}

bool GargoyleyFlyPath::AcceptCell(const vec2i& cell, const vec2i& from)
{
    const IGameWorld* world = IGameWorld::Of(m_flyer ? m_flyer->GetMoveWorld() : nullptr);
    if (world)
    {
        const int32_t phase = world->GetDayPhase();
        // With the horizon at row 30, a lit phase refuses rows 30 and above it, and row 31 is
        // open. This is one row stricter than ShouldPetrify, so such a path keeps clear of the
        // petrifying rows.
        if (!m_dayFlight && (phase == kPhaseDay || phase == kPhaseDawnFirst || phase == kPhaseDawnSecond) &&
            cell.y <= world->GetHorizonRow())
            return false;
        // Both flags must be set to refuse the cell. One with the built flag alone stays possible
        // and is made dear in CanPassCell.
        if (world->IsInside(cell.x, cell.y) &&
            (world->GetCellFlags(cell.x, cell.y) & (Gargoyley::kBuiltFlag | Gargoyley::kStrikeFlag)) ==
                (Gargoyley::kBuiltFlag | Gargoyley::kStrikeFlag))
            return false;
    }
    return PathMaker::AcceptCell(cell, from);
}

int32_t GargoyleyFlyPath::CanPassCell(PathPoint* cur, PathPoint* n)
{
    int32_t cost = PathMaker::CanPassCell(cur, n);
    if (!cur || !n)
        return cost;
    // Both coordinates change only on a diagonal step, which costs extra.
    if (cur->x != n->x && cur->y != n->y)
        cost += kDiagonalCost;
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    // The searching gargoyle is passed along so that it is not taken for another digger on the
    // cell.
    const Creature* owner = dynamic_cast<const Creature*>(m_flyer);
    const bool digger = monsters && monsters->FindCreatureAtCell(n->Cell(), Gargoyley::kTypeGargoyle, owner,
                                                                 GargoyleDiggingStates()) != nullptr;
    const IGameWorld* world = IGameWorld::Of(m_flyer ? m_flyer->GetMoveWorld() : nullptr);
    const bool builtBlocked = world && world->IsInside(n->x, n->y) &&
                              world->TestCellFlags(n->x, n->y, Gargoyley::kBuiltFlag) &&
                              world->IsCellBlocked(n->x, n->y, false, false, InvalidCellPosition);
    // Blocked built cells and cells with a digging gargoyle are made dearer, not forbidden: the
    // search prefers a way round but can still lead through a wall, which CheckBlockedWaypoint
    // then hands to the dig ability. Both costs add up when both apply.
    if (builtBlocked)
        cost += kBuiltCost + (digger ? kDiggerCost : 0);
    else if (digger)
        cost += kDiggerCost;
    return cost;
}

// The dwarf on the colony's transport: the checks of its path that start a portal passage or ask
// for a new path, and the transport step that ends rides and brings a dwarf out of a portal.
// Elevators carry dwarves whose path runs more than two points along their shaft, trolleys those
// whose path runs five points or more along a row of rails.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/buildings/RailManager.h"
#include "Source/Game/buildings/TrolleyEntity.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>

namespace
{
CellPos TransportPos(const vec2i& c) { return CellPos{c.x, c.y}; }
// The fade of a dwarf stepping into a portal, and out of it.
constexpr float kPortalFadeOut = 1.0f;
// The collect state of a drop that a collector has taken.
constexpr int32_t kTakenDrop = 3;
constexpr float kPortalFadeIn = 1.1f;
constexpr float kPortalWait = 2.0f;
// The activity in which a waiting dwarf keeps its movement mode.
constexpr int32_t kKeepsRideActivity = 35;
// The waits at a device: for a cabin or a trolley, and inside a cabin.
constexpr float kDeviceWait = 30.0f;
constexpr float kCabinRide = 60.0f;
// A cabin takes at most this many riders at a cell.
constexpr int32_t kCabinRiders = 2;
// The animation codes of a dwarf standing and of one looking down from a cabin going down.
constexpr int8_t kStandingAnimation = 83;
constexpr int8_t kLiftDownAnimation = 20;
// A trolley is asked for on a path of at least this many points along the rails, with more than
// kRailsAhead cells of rails ahead; two dwarves at most wait per trolley.
constexpr int32_t kRailPathPoints = 5;
constexpr int32_t kRailsAhead = 4;
constexpr int32_t kWaitersPerTrolley = 2;
constexpr float kTrolleyPoll = 1.0f;
constexpr float kRailCooldown = 5.0f;
// A seated dwarf sits this much higher than it stands.
constexpr float kSeatLift = 21.0f;
int32_t TransportSign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
} // namespace

namespace
{
// The small portal effect where the dwarf leaves and where it comes out, in the effects' layer.
void PlayPortalEffect(const vec2f& at)
{
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Play("portal_small", &at, false, false, 2.0f, 97, 0.0f, false, true, 0.0f, 0.0f);
}
} // namespace

// The portal passage: mode 11 until the fade-out has finished,
// then the arrival at the exit cell.
void Worker::Teleport(MPortal* portal, const vec2i& exit)
{
    if (!portal || m_record.moveMode == kMovePortal)
        return;
    m_move.teleportTarget = exit;
    m_move.teleportPortal = portal;
    portal->Teleport(this, TransportPos(exit));
    SetVelocity(vec2f(GetVelocity().x, 0.0f));
    SetMoveMode(kMovePortal);
    ResetToIdle(kPortalWait, GetActivity(), GetState(), false);
    ChangeState(kStateTimedIdle);
    StopAll();
    AddAnimation(new AniFadeOut(kPortalFadeOut), 0.0f, false);
    PlayPortalEffect(GetExactPosition());
}

// ---- The diving helmet ----

// Whether the path's goal (or the point before it) holds water of level 3 or more.
bool Worker::IsJobUnderWater() const
{
    const World* world = GetMoveWorld();
    const PathContainer* path = GetPath();
    if (!world || !path)
        return false;
    const std::vector<Ref<PathPoint>>& points = path->GetPoints();
    vec2i cell = GetPathGoal();
    if (points.size() >= 2)
        cell = points[points.size() - 2]->Cell();
    return Water::GetWaterLevel(*world, TransportPos(GetPathGoal())) >= 3 ||
           Water::GetWaterLevel(*world, TransportPos(cell)) >= 3;
}

// The diving helmet: a dwarf with a job under water takes the first helmet in stock and
// becomes able to dive; false only when such a job finds none. The helmet worn is given back
// first.
bool Worker::TakeDivingHelmet()
{
    if (m_record.headgear >= 0)
        ReturnTakenItem();
    const int32_t activity = GetActivity();
    if (!m_record.task || (activity != kActivityDig && activity != kActivityBuild && activity != kActivityCollect) ||
        !IsJobUnderWater())
        return true;
    World* world = GetMoveWorld();
    if (!world)
        return false;
    for (const VoduvResource* helmet : VoduvResource::DiverHelms())
    {
        if (!helmet || VoduvResource::GetStockCountAt(helmet->index) <= 0)
            continue;
        if (!world->ChangeResourceStock(helmet->index, -1, true))
            continue;
        SetWaterImmune(true);
        m_record.headgear = helmet->index;
        // The helmet's look and the tool in hand follow.
        SetHeldWeapon(m_record.heldWeapon);
        return true;
    }
    return false;
}

// The headgear goes back to the stock and the dwarf can no longer dive.
void Worker::ReturnTakenItem()
{
    if (m_record.headgear >= 0)
    {
        if (World* world = GetMoveWorld())
            world->ChangeResourceStock(m_record.headgear, 1, true);
        m_record.headgear = -1;
        SetWaterImmune(false);
        SetHeldWeapon(m_record.heldWeapon);
    }
}

void Worker::UpdatePathChecks()
{
    const std::vector<Ref<PathPoint>>& points = GetPath()->GetPoints();
    const int32_t index = GetPathIndex();
    const int32_t count = static_cast<int32_t>(points.size());
    // A job under water without a helmet to take is given up.
    if (const World* world = GetMoveWorld();
        world && GetState() == kStateWalking && m_record.task && m_record.breathFull == 0)
    {
        const int32_t activity = GetActivity();
        const bool helmetOn =
            IsInLiquid() && m_record.headgear >= 0 && VoduvResource::HasProperty(m_record.headgear, Prop_diver_helm);
        if ((activity == kActivityDig || activity == kActivityBuild || activity == kActivityCollect) && !helmetOn &&
            IsJobUnderWater() && Water::GetWaterDepthAt(*world, TransportPos(GetOccupiedCell()), 5) >= 3 &&
            !TakeDivingHelmet() && activity != kActivityCollect)
        {
            if (IsCellOnScreen())
                Say("SpeechNoDivingHelm");
            AbortTask();
            return;
        }
    }
    // A portal step on the path whose portal is gone or no longer leads there: plan anew.
    if (IsActiveMovementState(GetState()) && index >= 0)
        for (int32_t i = index + 1; i < count; ++i)
        {
            const PathPoint& point = *points[static_cast<size_t>(i)];
            if (!(point.moveFlags & PathPoint::kThroughPortal))
                continue;
            const MPortal* portal = MPortal::FindAt(TransportPos(points[static_cast<size_t>(i - 1)]->Cell()));
            if (!portal || !portal->IsUsable() || !portal->HasExitAt(TransportPos(point.Cell())))
            {
                OnStuck();
                return;
            }
        }
    // Out of the water the helmet comes off.
    if (const World* world = GetMoveWorld(); world && m_record.headgear >= 0 && IsWaterImmune() &&
                                             VoduvResource::HasProperty(m_record.headgear, Prop_diver_helm) &&
                                             Water::GetWaterLevel(*world, TransportPos(GetPositionCell())) < 3)
        ReturnTakenItem();
    if (IsSteered())
        return;
    const int32_t state = GetState();
    if (state != kStateWalking && state != kStateClimbing && !IsMovementState6To8(state))
        return;
    // The dwarf stands at a portal whose exit is its next step.
    if (GetActivity() != kActivityTimedIdle && index >= 0 && index < count &&
        (points[static_cast<size_t>(index)]->moveFlags & PathPoint::kThroughPortal))
    {
        const vec2i next = points[static_cast<size_t>(index)]->Cell();
        if (next == kNoCell)
            return;
        MPortal* portal = MPortal::FindAt(TransportPos(GetOccupiedCell()));
        if (portal && portal->IsUsable() && portal->HasExitAt(TransportPos(next)))
            Teleport(portal, next);
        else
            OnStuck();
        return;
    }
    // A path more than two points along an elevator's shaft waits for the cabin.
    if (!HasJetpack() && GetActivity() != kActivityTimedIdle && !m_record.lift && index >= 0 && index < count)
    {
        const vec2i here = GetOccupiedCell();
        ElevatorFunicularEntity* elevator = ElevatorFunicularEntity::FindAt(here);
        if (!elevator)
        {
            CheckRails(points, index);
            return;
        }
        int32_t inShaft = 0;
        vec2i last = here;
        for (int32_t i = index; i < count && elevator->IsInShaft(points[static_cast<size_t>(i)]->Cell()); ++i)
        {
            last = points[static_cast<size_t>(i)]->Cell();
            ++inShaft;
        }
        if (inShaft <= 2)
            return;
        m_record.lift.Set(elevator);
        m_record.rideDirection = static_cast<int8_t>(TransportSign(last.y - here.y));
        ResetToIdle(kDeviceWait, GetActivity(), GetState(), false);
        SetMoveMode(kMoveElevatorWait);
        m_record.boardingCell = TransportPos(here);
    }
}

bool Worker::CheckRails(const std::vector<Ref<PathPoint>>& points, int32_t index)
{
    const World* world = GetMoveWorld();
    const int32_t activity = GetActivity();
    if (!world || HasJetpack() || activity == kActivityFleeing || activity == kActivityTimedIdle || !IsOnGround() ||
        m_move.railCooldown > 0.0f)
        return false;
    const vec2i here = GetOccupiedCell();
    const vec2i first = points[static_cast<size_t>(index)]->Cell();
    if (first.y != here.y || first.x == here.x)
        return false;
    RailManager* railways = RailManager::Instance();
    Rails* rails = railways->Find(here);
    if (!rails)
        return false;
    int32_t along = 0;
    for (size_t i = static_cast<size_t>(index); i < points.size() && points[i]->y == here.y; ++i)
        ++along;
    const int32_t ahead = first.x > here.x ? rails->GetLast() - here.x : here.x - rails->GetFirst();
    if (along < kRailPathPoints || ahead <= kRailsAhead)
        return false;
    int32_t waiting = 0;
    for (const Worker* other : AIManager::Instance()->GetWorkers())
        if (other && other != this && other->GetActivity() == kActivityTimedIdle &&
            other->m_record.moveMode == kMoveRailAssigned && other->m_move.waitRails.Get() == rails)
            ++waiting;
    const auto trolleys = static_cast<int32_t>(rails->GetTrolleys().size());
    if (waiting >= kWaitersPerTrolley * trolleys)
        return false;
    // The rails send their nearest free trolley to the dwarf's cell; while none is free the dwarf
    // asks again every second.
    TrolleyEntity* trolley = railways->CallTrolley(here);
    m_move.waitRails = Ref<Rails>(rails);
    ResetToIdle(kDeviceWait, activity, GetState(), false);
    if (trolley)
    {
        m_record.vehicle.Set(trolley);
        SetMoveMode(kMoveRailAssigned);
    }
    else
    {
        SetMoveMode(kMoveRailWait);
        m_move.trolleyPoll = kTrolleyPoll;
    }
    return true;
}

// The path points from the current one on that stay on the dwarf's row over rails; whether
// the trolley stands on one of them.
int32_t Worker::CountRailPoints(const vec2i& trolleyCell, bool& trolleyOnPath, vec2i& last) const
{
    const World* world = GetMoveWorld();
    const std::vector<Ref<PathPoint>>& points = GetPath()->GetPoints();
    const vec2i here = GetOccupiedCell();
    int32_t count = 0;
    trolleyOnPath = false;
    // From the point the dwarf stands on: a trolley called to its cell is on the way.
    for (int32_t i = std::max(0, GetPathIndex() - 1); world && i < static_cast<int32_t>(points.size()); ++i)
    {
        const vec2i c = points[static_cast<size_t>(i)]->Cell();
        if (c.y != here.y || !world->FrontBlockHasProperty(c.x, c.y, Prop_rail))
            break;
        trolleyOnPath = trolleyOnPath || c == trolleyCell;
        last = c;
        ++count;
    }
    return count;
}

void Worker::UpdateTrolley(float dt)
{
    (void)dt;
    auto* trolley = dynamic_cast<TrolleyEntity*>(m_record.vehicle.Get());
    if (!trolley)
        return;
    const vec2i here = GetOccupiedCell();
    const auto release = [this]() { m_record.vehicle.Set(nullptr); };
    const auto depart = [&](int32_t railPoints, const vec2i& last) {
        if (railPoints < 1)
        {
            release();
            SetMoveMode(kMoveNone);
            SetActivity(kActivityNone);
            return;
        }
        trolley->GoTo(last);
        if (m_record.moveMode == kMoveRailAssigned)
            m_move.railCooldown = kRailCooldown;
        SetVelocity(vec2f(0.0f, 0.0f));
        ResetToIdle(kDeviceWait, GetResumeActivity(), GetResumeState(), false);
        SetStateRaw(kStateTimedIdle);
        SetMoveMode(kMoveRailRide);
        SetGravity(false);
        const vec2f at = GetExactPosition();
        SetExactPosition(vec2f(at.x, at.y - kSeatLift));
    };
    if (m_record.moveMode == kMoveRailAssigned || m_record.moveMode == kMoveRailBoard)
    {
        if (trolley->IsMoving())
            return;
        bool onPath = false;
        vec2i last = here;
        const int32_t railPoints = CountRailPoints(trolley->GetCell(), onPath, last);
        if (m_record.moveMode == kMoveRailBoard)
        {
            if (trolley->GetCell() == here)
                depart(railPoints, last);
            return;
        }
        if (trolley->GetCell() == here)
        {
            if (onPath)
                SetMoveMode(kMoveRailBoard);
            else
            {
                SetMoveMode(kMoveNone);
                EndWait();
                release();
            }
            SetStateRaw(kStateWalking);
            return;
        }
        depart(railPoints, last);
        return;
    }
    if (m_record.moveMode == kMoveRailRide)
    {
        if (GetIdleTimer() < 1.0f && trolley->IsMoving())
            ResetToIdle(kDeviceWait, GetResumeActivity(), GetResumeState(), false);
        const vec2f at = GetExactPosition();
        SetExactPosition(vec2f(trolley->GetX(), at.y));
        if (!trolley->IsMoving())
        {
            SetMoveMode(kMoveNone);
            EndWait();
            SetGravity(true);
            release();
            SetCell(trolley->GetCell().x, trolley->GetCell().y);
            m_needs.animationCode = kStandingAnimation;
            // Where the dwarf gets off, the ground may have gone: it grabs the edge.
            SetGrab(GetNextCell());
            m_move.railCooldown = kRailCooldown;
        }
    }
}

void Worker::EndWait() { ResetToIdle(0.0f, GetResumeActivity(), GetResumeState(), false); }

// The elevator ride: waiting for the cabin (mode 3), riding it (mode 5), getting off.
void Worker::RideElevator(float dt)
{
    (void)dt;
    auto* elevator = dynamic_cast<ElevatorFunicularEntity*>(m_record.lift.Get());
    const World* world = GetMoveWorld();
    if (!elevator || !world)
        return;
    const float cs = static_cast<float>(world->GetCellSize());
    const vec2i here = GetOccupiedCell();
    if (elevator->IsOutOfService() || Water::GetWaterLevel(*world, TransportPos(here)) > 3)
    {
        SetMoveMode(kMoveNone);
        m_record.lift.Set(nullptr);
        SetGravity(true);
        EndWait();
        return;
    }
    vec2f at = GetExactPosition();
    if (m_record.moveMode == kMoveElevatorRide)
    {
        // The peers' copies ride the same way.
        if (NetworkHelper::GetGameNetworkMode() != 0)
            SetIntParam(HashName(kParamElevatorWay), m_record.rideDirection, false);
        elevator->KeepWorking();
        elevator->NoteRider();
        const float floor = elevator->GetFloorY(at, m_record.rideDirection);
        if (floor != 0.0f)
            SetExactPosition(vec2f(at.x, floor - static_cast<float>(GetHeight()) * 0.5f));
        const std::vector<Ref<PathPoint>>& points = GetPath()->GetPoints();
        const int32_t index = GetPathIndex();
        const bool noPoint = index < 0 || index >= static_cast<int32_t>(points.size());
        if (noPoint || floor == 0.0f || !elevator->IsInShaft(points[static_cast<size_t>(index)]->Cell()) ||
            here == GetPathGoal())
        {
            m_needs.animationCode = kStandingAnimation;
            SetMoveMode(kMoveNone);
            m_record.lift.Set(nullptr);
            SetGravity(true);
            EndWait();
        }
        return;
    }
    if (m_record.moveMode != kMoveElevatorWait)
        return;
    if (!(TransportPos(here) == m_record.boardingCell))
    {
        SetMoveMode(kMoveNone);
        m_record.lift.Set(nullptr);
        SetGravity(true);
        OnStuck();
        return;
    }
    // The cabin is here when its floor lies in the 60 x 60 box above (riding up) or below (down)
    // the bottom of the dwarf's row.
    elevator->KeepWorking();
    const float floor = elevator->GetFloorY(at, m_record.rideDirection);
    const float base = static_cast<float>(here.y + 1) * cs;
    const bool cabinHere = floor != 0.0f && (m_record.rideDirection < 0 ? (floor >= base - 60.0f && floor <= base)
                                                                        : (floor >= base && floor <= base + 60.0f));
    if (!cabinHere)
        return;
    int32_t riders = 0;
    for (const Worker* other : AIManager::Instance()->GetWorkers())
        if (other && other != this && other->m_record.moveMode == kMoveElevatorRide && other->GetOccupiedCell() == here)
            ++riders;
    if (riders >= kCabinRiders)
        return;
    SetVelocity(vec2f(0.0f, 0.0f));
    ResetToIdle(kCabinRide, GetResumeActivity(), GetResumeState(), false);
    SetMoveMode(kMoveElevatorRide);
    // A rider going down looks down for the whole ride (the frame keeps the pose).
    if (m_record.rideDirection > 0)
    {
        SetLiftRiding(true);
        m_needs.animationCode = kLiftDownAnimation;
    }
    SetGravity(false);
    const float left = static_cast<float>(here.x) * cs + static_cast<float>(GetWidth()) * 0.5f;
    const float right = static_cast<float>(here.x + 1) * cs - static_cast<float>(GetWidth()) * 0.5f;
    SetExactPosition(vec2f(std::clamp(at.x, left, std::max(left, right)), at.y));
}

void Worker::UpdateTransport(float dt)
{
    m_move.railCooldown -= dt;
    const bool climbing =
        m_record.moveMode == kMoveWall || m_record.moveMode == kMoveSideEdge || m_record.moveMode == kMoveTopEdge;
    if (GetActivity() != kActivityTimedIdle)
    {
        if (climbing || (!IsSteered() && GetActivity() == kKeepsRideActivity))
            return;
        // Nothing rides: nothing to end (a body held by another routine keeps its gravity).
        if (m_record.moveMode == kMoveNone && !m_record.lift && !m_record.vehicle && (IsFlying() || !HasJetpack()))
            return;
        SetMoveMode(kMoveNone);
        m_record.lift.Set(nullptr);
        m_record.vehicle.Set(nullptr);
        if (!IsFlying() && !HasParachute())
            SetGravity(true);
        if (!IsDead())
        {
            m_needs.animationCode = kStandingAnimation;
            Color4i colour = *GetColor();
            colour.a = 255;
            SetColor(colour);
        }
        return;
    }
    if (m_record.moveMode == kMovePortal)
    {
        if (IsAnyPlaying())
            return;
        SetCell(m_move.teleportTarget.x, m_move.teleportTarget.y);
        AddAnimation(new AniFadeIn(kPortalFadeIn), 0.0f, false);
        PlayPortalEffect(GetExactPosition());
        SetMoveMode(kMoveNone);
        m_move.teleportPortal = nullptr;
        if (NetworkHelper::IsHlkGameRunning() && NetworkHelper::IsRemoteClient())
        {
            const BaseIdentifierItem* identity = GetIdentity();
            const auto message = PortalArrivalMessage(identity ? identity->GetIdentifier() : 0, m_move.teleportTarget);
            NetworkHelper::SendMessage(message.data(), message.size(), true);
        }
        return;
    }
    if (m_record.moveMode == kMoveGatherDrops && UpdateGatherDrops())
        return;
    if (m_record.vehicle)
    {
        UpdateTrolley(dt);
        return;
    }
    if (m_record.moveMode == kMoveRailWait)
    {
        // Waiting for a trolley: the rails are asked again every second.
        m_move.trolleyPoll -= dt;
        if (m_move.trolleyPoll <= 0.0f)
        {
            m_move.trolleyPoll = kTrolleyPoll;
            if (TrolleyEntity* trolley = RailManager::Instance()->CallTrolley(GetOccupiedCell()))
            {
                m_record.vehicle.Set(trolley);
                ResetToIdle(kDeviceWait, GetResumeActivity(), GetResumeState(), false);
                SetMoveMode(kMoveRailAssigned);
            }
        }
        return;
    }
    if (m_record.lift)
    {
        RideElevator(dt);
        return;
    }
    // A ride whose device is not there any more ends.
    if (!m_record.vehicle && m_record.moveMode != kMoveNone && !climbing && m_record.moveMode != kMoveGatherDrops)
    {
        SetMoveMode(kMoveNone);
        SetGravity(true);
        EndWait();
    }
}

// ---- Gathering the drops of a dig ----

// The drops of the dwarf's last dig that it waits for while gathering (movement mode 1).
void Worker::AddDigDrop(GameObject* drop)
{
    if (drop)
        m_record.digDrops.push_back(std::make_unique<SafeRef<GameObject>>(drop));
}

// The gathering of the dig's drops (movement mode 1); true while it keeps the dwarf.
bool Worker::UpdateGatherDrops()
{
    // Drops that are gone leave the list; one that was taken ends the wait.
    std::erase_if(m_record.digDrops,
                  [](const std::unique_ptr<SafeRef<GameObject>>& drop) { return !drop || !drop->Get(); });
    for (const std::unique_ptr<SafeRef<GameObject>>& drop : m_record.digDrops)
    {
        const auto* item = dynamic_cast<const DynamicEntity*>(drop->Get());
        if (item && item->GetCollectState() == kTakenDrop)
        {
            m_record.digDrops.clear();
            SetMoveMode(kMoveNone);
            EndWait();
            return true;
        }
    }
    if (m_record.digDrops.empty())
    {
        SetMoveMode(kMoveNone);
        return false;
    }
    return true;
}

std::array<uint8_t, Worker::kPortalArrivalMessageSize> Worker::PortalArrivalMessage(uint64_t networkId,
                                                                                    const vec2i& cell)
{
    return WorkerMovement::PortalArrivalMessage(networkId, cell);
}

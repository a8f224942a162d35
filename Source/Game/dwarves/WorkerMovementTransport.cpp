// The dwarf on the colony's transport: the checks of its path that start a portal passage or ask
// for a new path, and the transport step that ends rides and brings a dwarf out of a portal.
// Elevator and trolley rides come with the working devices (see the report of the devices' issue):
// until then a dwarf in a ride mode without its device gets off.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/combat/MPortal.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "core/FileUtils.h"

namespace
{
CellPos TransportPos(const vec2i& c) { return CellPos{c.x, c.y}; }
// The fade of a dwarf stepping into a portal, and out of it.
constexpr float kPortalFadeOut = 1.0f;
constexpr float kPortalFadeIn = 1.1f;
constexpr float kPortalWait = 2.0f;
// The activity in which a waiting dwarf keeps its movement mode.
constexpr int32_t kKeepsRideActivity = 35;
} // namespace

std::array<uint8_t, Worker::kPortalArrivalMessageSize> Worker::PortalArrivalMessage(uint64_t networkId,
                                                                                    const vec2i& cell)
{
    std::array<uint8_t, kPortalArrivalMessageSize> message{};
    message[0] = kPortalArrivalMessage;
    FileUtils::Detail::Put32(&message[5], static_cast<uint32_t>(networkId));
    FileUtils::Detail::Put32(&message[9], static_cast<uint32_t>(networkId >> 32));
    FileUtils::Detail::Put32(&message[13], static_cast<uint32_t>(cell.x));
    FileUtils::Detail::Put32(&message[17], static_cast<uint32_t>(cell.y));
    return message;
}

void Worker::Teleport(MPortal* portal, const vec2i& exit)
{
    if (!portal || m_moveMode == kMovePortal)
        return;
    m_teleportTarget = exit;
    m_teleportPortal = portal;
    portal->Teleport(this, TransportPos(exit));
    SetVelocity(vec2f(GetVelocity().x, 0.0f));
    SetMoveMode(kMovePortal);
    ResetToIdle(kPortalWait, GetActivity(), GetState(), false);
    ChangeState(kStateTimedIdle);
    StopAll();
    AddAnimation(new AniFadeOut(kPortalFadeOut), 0.0f, false);
}

void Worker::UpdatePathChecks()
{
    const std::vector<Ref<PathPoint>>& points = GetPath()->GetPoints();
    const int32_t index = GetPathIndex();
    const int32_t count = static_cast<int32_t>(points.size());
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
    }
}

void Worker::UpdateTransport(float dt)
{
    (void)dt;
    const bool climbing = m_moveMode == kMoveWall || m_moveMode == kMoveSideEdge || m_moveMode == kMoveTopEdge;
    if (GetActivity() != kActivityTimedIdle)
    {
        if (climbing || (!IsSteered() && GetActivity() == kKeepsRideActivity))
            return;
        // Nothing rides: nothing to end (a body held by another routine keeps its gravity).
        if (m_moveMode == kMoveNone && !m_lift && !m_vehicle && (IsFlying() || !HasJetpack()))
            return;
        SetMoveMode(kMoveNone);
        m_lift.Set(nullptr);
        m_vehicle.Set(nullptr);
        if (!IsFlying() && !HasParachute())
            SetGravity(true);
        if (!IsDead())
        {
            Color4i colour = *GetColor();
            colour.a = 255;
            SetColor(colour);
        }
        return;
    }
    if (m_moveMode == kMovePortal)
    {
        if (IsAnyPlaying())
            return;
        SetCell(m_teleportTarget.x, m_teleportTarget.y);
        AddAnimation(new AniFadeIn(kPortalFadeIn), 0.0f, false);
        SetMoveMode(kMoveNone);
        m_teleportPortal = nullptr;
        if (NetworkHelper::IsHlkGameRunning() && NetworkHelper::IsRemoteClient())
        {
            const BaseIdentifierItem* identity = GetIdentity();
            const auto message = PortalArrivalMessage(identity ? identity->GetIdentifier() : 0, m_teleportTarget);
            NetworkHelper::SendMessage(message.data(), message.size(), true);
        }
        return;
    }
    // A ride whose device is not there any more ends.
    if (!m_lift && !m_vehicle && m_moveMode != kMoveNone && !climbing && m_moveMode != kMoveGatherDrops)
    {
        SetMoveMode(kMoveNone);
        SetGravity(true);
    }
}

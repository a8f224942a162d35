// The dwarf's movement modes and what it adds to the walk of the movement base: the change of
// mode that the network hears of, the jetpack flight, and the point filter of the escape from a
// worm.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"

#include <bit>
#include <cmath>

std::array<uint8_t, Worker::kMoveModeMessageSize> Worker::MoveModeMessage(float x, float y, int32_t mode)
{
    std::array<uint8_t, kMoveModeMessageSize> message{};
    message[0] = kMoveModeMessage;
    FileUtils::Detail::Put32(&message[1], std::bit_cast<uint32_t>(x));
    FileUtils::Detail::Put32(&message[5], std::bit_cast<uint32_t>(y));
    FileUtils::Detail::Put32(&message[9], static_cast<uint32_t>(mode));
    return message;
}

void Worker::SetMoveMode(int32_t mode)
{
    if (mode == m_moveMode)
        return;
    const int32_t previous = m_moveMode;
    m_moveMode = mode;
    // Leaving the cabin ends the ride.
    if (previous == kMoveElevatorRide)
    {
        m_lift.Set(nullptr);
        SetGravity(true);
    }
    if (NetworkHelper::IsHlkGameRunning())
    {
        const vec2f at = GetExactPosition();
        const auto message = MoveModeMessage(at.x, at.y, mode);
        NetworkHelper::SendMessage(message.data(), message.size(), true);
    }
}

void Worker::OnStuck()
{
    // Stand-in until the dwarf's callbacks come: the request is counted and the walk stops, so
    // that the job start plans again.
    ++m_stuckRequests;
    if (IsActiveMovementState(GetState()))
        ChangeState(kStatePathBroken);
}

// ---- Flight ----

namespace
{
float FlightSign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
} // namespace

void Worker::UpdateFlight(float dt)
{
    const bool ableToFly = HasJetpack();
    if (ableToFly && !IsFlying() && GetState() == kStateRefusing)
        SetState(kStateStanding);
    if (m_moveMode == kMovePortal)
        return;
    vec2i next = GetTargetCell();
    if (!IsFlying() || next.x <= 0 || next.y <= 0)
    {
        m_flightTurnTimer = 0.0f;
        m_flightDesired = vec2f(0.0f, 0.0f);
        m_flightVelocity = vec2f(0.0f, 0.0f);
        return;
    }
    // A next cell more than one step away is no cell to fly to.
    if (CellDistanceSquared(next) > 2)
        next = kNoCell;
    const PathContainer* path = GetPath();
    const vec2i here = GetOccupiedCell();
    const bool nearEnd = GetRemainingPathPoints() <= 2;
    const uint32_t arrival = GetPathArrival();
    if (nearEnd && CanEnterCell(here.x, here.y, false, true) &&
        (((arrival & kArriveOnGoal) && here == GetPathGoal()) ||
         ((arrival & kArriveBesideGoal) && !(next == kNoCell) && CellDistanceSquared(next) <= 2)))
    {
        m_flightTurnTimer = 0.0f;
        m_flightDesired = vec2f(0.0f, 0.0f);
        SetState(kStatePathBroken);
    }
    else if (!(next == kNoCell))
    {
        const World* world = GetMoveWorld();
        const float cs = static_cast<float>(world ? world->GetCellSize() : 60);
        const vec2f at = GetExactPosition();
        const float fx = static_cast<float>(next.x) * cs + cs * 0.5f - at.x;
        const float fy = static_cast<float>(next.y) * cs + cs * 0.5f - at.y;
        const float d2 = fx * fx + fy * fy;
        if (static_cast<int64_t>(d2) > 25 && dt > 0.0f)
        {
            const float speed = IsInLiquid() ? GetFlySpeed() * 0.5f : GetFlySpeed();
            const float d = std::sqrt(d2);
            const float length = std::min(speed * dt, d) / dt;
            m_flightDesired = vec2f(fx / d * length, fy / d * length);
            const float side = FlightSign(m_flightVelocity.x);
            if (side != 0.0f && side != static_cast<float>(AI::GetFacing()) && m_flightTurnTimer <= 0.0f)
            {
                m_flightTurnTimer = 1.0f;
                AI::SetFacing(static_cast<int8_t>(side));
                SetFacing(static_cast<int32_t>(side));
            }
        }
        else
            m_flightDesired = vec2f(0.0f, 0.0f);
        m_flightTurnTimer -= dt;
    }
    else
        m_flightDesired = vec2f(0.0f, 0.0f);
    (void)path;

    vec2f at = GetExactPosition();
    if (m_flightVelocity.x != 0.0f || m_flightVelocity.y != 0.0f)
    {
        m_flightStuck[0] = std::fabs(at.x - m_flightLastPosition.x) < 0.01f ? m_flightStuck[0] + 1.0f : 0.0f;
        m_flightStuck[1] = std::fabs(at.y - m_flightLastPosition.y) < 0.01f ? m_flightStuck[1] + 1.0f : 0.0f;
        if (m_flightStuck[0] > 10.0f && m_flightStuck[1] > 10.0f)
        {
            m_flightStuck = {0.0f, 0.0f};
            SetPath(nullptr);
            OnStuck();
        }
    }
    m_flightLastPosition = at;
    const float keep = 1.0f - 2.0f * dt;
    m_flightVelocity = vec2f(m_flightDesired.x * (2.0f * dt) + m_flightVelocity.x * keep,
                             m_flightDesired.y * (2.0f * dt) + m_flightVelocity.y * keep);
    at = vec2f(at.x + m_flightVelocity.x * dt, at.y + m_flightVelocity.y * dt);
    SetExactPosition(at);
    // The base does not move a flying dwarf.
    SetVelocity(vec2f(0.0f, 0.0f));
    SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    SetGravity(false);
}

// ---- Escape from a worm ----

PathPoint* Worker::FilterWormEscapePoint(PathPoint* point, const vec2i& wormCell, float wormDirection) const
{
    const World* world = GetMoveWorld();
    if (!point || !world)
        return point;
    const CellPos cell{point->x, point->y};
    if (Water::GetWaterLevel(*world, cell) >= 2 || Water::IsLavaCell(*world, cell))
        return nullptr;
    const bool toward = (wormDirection > 0.0f && point->x > wormCell.x) || (wormDirection < 0.0f && point->x < wormCell.x);
    if (toward && (point->y == wormCell.y || point->y == wormCell.y - 1))
        return nullptr;
    return point;
}

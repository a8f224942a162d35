// The dwarf's movement modes and what it adds to the walk of the movement base: the change of
// mode that the network hears of, the jetpack flight and the wall climbs.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/World.h"

#include <cmath>

// Nothing when unchanged; leaving mode 5 ends an elevator ride; a second-layer client tells
// the host (message 82: id, network x and y as floats, the mode as int32, little-endian).
void Worker::SetMoveMode(int32_t mode)
{
    if (mode == m_record.moveMode)
        return;
    const int32_t previous = m_record.moveMode;
    m_record.moveMode = mode;
    // Leaving the cabin ends the ride.
    if (previous == kMoveElevatorRide)
    {
        m_record.lift.Set(nullptr);
        SetLiftRiding(false);
        SetGravity(true);
    }
    if (NetworkHelper::IsHlkGameRunning())
    {
        const vec2f at = GetExactPosition();
        const auto message = MoveModeMessage(at.x, at.y, mode);
        NetworkHelper::SendMessage(message.data(), message.size(), true);
    }
}

// ---- Flight ----

namespace
{
float FlightSign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
} // namespace

// The jetpack flight: steers a flying dwarf toward its next path cell.
void Worker::UpdateFlight(float dt)
{
    const bool ableToFly = HasJetpack();
    if (ableToFly && !IsFlying() && GetState() == kStateRefusing)
        SetState(kStateStanding);
    if (m_record.moveMode == kMovePortal)
        return;
    vec2i next = GetTargetCell();
    if (!IsFlying() || next.x <= 0 || next.y <= 0)
    {
        m_move.flightTurnTimer = 0.0f;
        m_move.flightDesired = vec2f(0.0f, 0.0f);
        m_move.flightVelocity = vec2f(0.0f, 0.0f);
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
        m_move.flightTurnTimer = 0.0f;
        m_move.flightDesired = vec2f(0.0f, 0.0f);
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
            m_move.flightDesired = vec2f(fx / d * length, fy / d * length);
            const float side = FlightSign(m_move.flightVelocity.x);
            if (side != 0.0f && side != static_cast<float>(AI::GetFacing()) && m_move.flightTurnTimer <= 0.0f)
            {
                m_move.flightTurnTimer = 1.0f;
                AI::SetFacing(static_cast<int8_t>(side));
                SetFacing(static_cast<int32_t>(side));
            }
        }
        else
            m_move.flightDesired = vec2f(0.0f, 0.0f);
        m_move.flightTurnTimer -= dt;
    }
    else
        m_move.flightDesired = vec2f(0.0f, 0.0f);
    (void)path;

    vec2f at = GetExactPosition();
    if (m_move.flightVelocity.x != 0.0f || m_move.flightVelocity.y != 0.0f)
    {
        m_move.flightStuck[0] =
            std::fabs(at.x - m_move.flightLastPosition.x) < 0.01f ? m_move.flightStuck[0] + 1.0f : 0.0f;
        m_move.flightStuck[1] =
            std::fabs(at.y - m_move.flightLastPosition.y) < 0.01f ? m_move.flightStuck[1] + 1.0f : 0.0f;
        if (m_move.flightStuck[0] > 10.0f && m_move.flightStuck[1] > 10.0f)
        {
            m_move.flightStuck = {0.0f, 0.0f};
            SetPath(nullptr);
            OnStuck();
        }
    }
    m_move.flightLastPosition = at;
    const float keep = 1.0f - 2.0f * dt;
    m_move.flightVelocity = vec2f(m_move.flightDesired.x * (2.0f * dt) + m_move.flightVelocity.x * keep,
                                  m_move.flightDesired.y * (2.0f * dt) + m_move.flightVelocity.y * keep);
    at = vec2f(at.x + m_move.flightVelocity.x * dt, at.y + m_move.flightVelocity.y * dt);
    SetExactPosition(at);
    // The base does not move a flying dwarf.
    SetVelocity(vec2f(0.0f, 0.0f));
    SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    SetGravity(false);
}

// ---- Wall climbs ----

namespace
{
bool ElevatorShaftAt(const vec2i& cell) { return ElevatorFunicularEntity::FindAt(cell) != nullptr; }
} // namespace

// The walk of the movement base with the dwarf's wall climbs: a walk whose path goes up a wall
// turns to it and climbs (mode 13), a climb holds the wall and ends where the path leaves it,
// and a dwarf falling past its wall grabs it again.
void Worker::UpdateMovement()
{
    const World* world = GetMoveWorld();
    if (IsFlying())
        return;
    if (!world)
    {
        AI::UpdateMovement();
        return;
    }
    const int32_t state = GetState();
    // The edge manoeuvres run for a steered dwarf too.
    if (state == kStateClimbing && m_record.moveMode == kMoveSideEdge && m_steering.UpdateSideEdge(*world))
        return;
    if (state == kStateClimbing && m_record.moveMode == kMoveTopEdge && m_steering.UpdateTopEdge(*world))
        return;
    if (IsSteered())
    {
        AI::UpdateMovement();
        return;
    }
    const float cs = static_cast<float>(world->GetCellSize());
    const float w = static_cast<float>(GetWidth());
    if (state == kStateFalling && m_record.moveMode == kMoveWall && GetPhysicsVelocity().x != 0.0f)
    {
        // Falling past its wall the dwarf grabs it again when it comes close to the wall line.
        const vec2i pc = GetPositionCell();
        const float line = AI::GetFacing() < 0 ? static_cast<float>(pc.x) * cs + w * 0.5f
                                               : static_cast<float>(pc.x + 1) * cs - w * 0.5f;
        const vec2f at = GetExactPosition();
        if (std::fabs(at.x - line) <= 5.0f)
        {
            SetExactPosition(vec2f(line, at.y));
            SetState(kStateClimbing);
            SetVelocity(vec2f(0.0f, GetVelocity().y));
            SetPhysicsVelocity(vec2f(0.0f, GetPhysicsVelocity().y));
            return;
        }
        SetMoveMode(kMoveNone);
    }
    if (state == kStateWalking && m_steering.JumpOntoWall())
        return;
    if (state == kStateWalking && !IsAtPathEnd())
    {
        const vec2i occ = GetOccupiedCell();
        const vec2i t = GetTargetCell();
        const vec2i n = GetNextCell();
        const bool up = t.x == occ.x && t.y == occ.y - 1;
        const bool thenSideways = !(n == kNoCell) && n.x != t.x;
        if (up && !thenSideways && !ElevatorShaftAt(t))
        {
            for (const int32_t side : {-1, 1})
            {
                if (!IsCellBlocked(occ.x + side, occ.y, false, occ) || !CanClimbWallPath(side))
                    continue;
                if (side < 0)
                    EnterState19(kStateClimbing);
                else
                    EnterState20(kStateClimbing);
                SetMoveMode(kMoveWall);
                SetOnGround(false);
                m_move.wallSide = side;
                return;
            }
        }
    }
    if (state == kStateWalking && (m_steering.LowerOverSideEdge(*world) || m_steering.ClimbDownIntoShaft(*world)))
        return;
    if (state == kStateClimbing && m_record.moveMode == kMoveWall && ClimbWall())
        return;
    AI::UpdateMovement();
}

bool Worker::ClimbWall()
{
    const World* world = GetMoveWorld();
    const float cs = static_cast<float>(world->GetCellSize());
    const float w = static_cast<float>(GetWidth());
    const float h = static_cast<float>(GetHeight());
    const vec2i occ = GetOccupiedCell();
    const vec2i t = GetTargetCell();
    const vec2i n = GetNextCell();
    const vec2i pc = GetPositionCell();
    if (m_move.wallSide != 0 && AI::GetFacing() != m_move.wallSide)
    {
        AI::SetFacing(static_cast<int8_t>(m_move.wallSide));
        SetFacing(m_move.wallSide);
    }
    vec2f at = GetExactPosition();
    if (m_move.wallSide != 0)
    {
        // Held at 0.6 of its width from the wall; where the wall ends the dwarf lets go.
        at.x = m_move.wallSide < 0 ? static_cast<float>(pc.x) * cs + w * 0.6f
                                   : static_cast<float>(pc.x + 1) * cs - w * 0.6f;
        SetExactPosition(at);
        if (!IsCellBlocked(pc.x + m_move.wallSide, pc.y, false, pc))
        {
            // It lets go on the ledge: the row below its position holds it up while it stays in
            // that cell, so it steps onto the wall's top rather than falling back down the wall.
            // The ledge is the cell its position climbed into: the reached cell is still the one
            // below, and a ledge there would be let go of at once.
            SetPlatformFor(pc);
            if (occ.x == pc.x && occ.y == pc.y + 1)
            {
                // Its body still counts in the cell below, whose top is open air over the pit: it
                // stands in the cell it climbed into, feet on the ledge, so that its walk goes on
                // sideways onto the wall's top instead of dropping back into the cell below.
                m_steering.StandOnPositionCell();
                SetExactPosition(vec2f(at.x, static_cast<float>(pc.y + 1) * cs - h * 0.5f));
            }
            SetState(kStateWalking);
            SetVelocity(vec2f(0.0f, 0.0f));
            SetMoveMode(kMoveNone);
            // Letting go where the wall ends is no fall off it: leaving the climb while still
            // moving marked the dwarf as fallen off the rock, and the fall flags' step would send
            // it back onto a wall that is not there, frame after frame.
            m_record.fallFlags[2] = 0;
            return true;
        }
    }
    if (IsAtPathEnd() && (((GetPathArrival() & kArriveOnGoal) && t == occ) ||
                          ((GetPathArrival() & kArriveBesideGoal) && CanEnterCell(pc.x, pc.y, false, true))))
    {
        SetState(kStateWalking);
        SetMoveMode(kMoveNone);
        SetVelocity(vec2f(0.0f, 0.0f));
        return true;
    }
    if (t == kNoCell)
        return false;
    if (t.x == occ.x && t.y != occ.y)
    {
        // Climbing up is slower than down.
        const bool goingUp = t.y < occ.y;
        const float speed = static_cast<float>(GetClimbSpeed()) * GetSpeedFactor() * (goingUp ? -0.85f : 1.0f);
        SetVelocity(vec2f(0.0f, speed));
        m_frame.edgeDirection = goingUp ? -1 : 1;
        // At the top of the wall the path turns onto it: the dwarf pulls itself up.
        if (goingUp && !(n == kNoCell))
            m_steering.PullUpAtWallTop(*world);
        return true;
    }
    // A step aside ends the climb; feet hanging below the row are put on its bottom.
    SetMoveMode(kMoveNone);
    SetVelocity(vec2f(0.0f, 0.0f));
    if (t.y > occ.y && !CanEnterCell(pc.x, pc.y, false, true))
        OnStuck();
    const float bottom = static_cast<float>(occ.y + 1) * cs - 4.0f;
    if (at.y + h * 0.5f > bottom)
        SetExactPosition(vec2f(at.x, bottom - h * 0.5f));
    (void)n;
    // A step away from the wall onto ground the dwarf can stand on is a jump off the wall.
    if (!m_steering.JumpOffWall())
        SetState(kStateWalking);
    return true;
}

// ---- The path advance of a flying dwarf ----

// The path advance; a flying dwarf advances when it is inside its current point's cell box.
void Worker::UpdatePathProgress()
{
    if (!IsFlying())
    {
        AI::UpdatePathProgress();
        return;
    }
    const World* world = GetMoveWorld();
    const std::vector<Ref<PathPoint>>& points = GetPath()->GetPoints();
    const int32_t count = static_cast<int32_t>(points.size());
    const int32_t index = GetPathIndex();
    if (!world || count == 0 || index < 0 || index >= count)
        return;
    const float cs = static_cast<float>(world->GetCellSize());
    const vec2f at = GetExactPosition();
    const auto inBox = [cs](const PathPoint& p, const vec2f& point, float half) {
        const float cx = static_cast<float>(p.x) * cs + cs * 0.5f;
        const float cy = static_cast<float>(p.y) * cs + cs * 0.5f;
        return std::fabs(point.x - cx) <= half && std::fabs(point.y - cy) <= half;
    };
    PathPoint& current = *points[static_cast<size_t>(index)];
    if (inBox(current, at, cs * 0.5f) && index < count - 1)
    {
        ++current.visits;
        SetPathIndex(index + 1);
    }
    // A dwarf whose cell box touches no point of its path has lost it.
    for (const Ref<PathPoint>& p : points)
        if (inBox(*p, at, cs))
            return;
    SetPath(nullptr);
    OnStuck();
    ChangeState(GetState());
}

std::array<uint8_t, Worker::kMoveModeMessageSize> Worker::MoveModeMessage(float x, float y, int32_t mode)
{
    return WorkerMovement::MoveModeMessage(x, y, mode);
}

PathPoint* Worker::FilterWormEscapePoint(PathPoint* point, const vec2i& wormCell, float wormDirection) const
{
    return m_move.FilterWormEscapePoint(point, wormCell, wormDirection);
}

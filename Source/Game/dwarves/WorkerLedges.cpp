// The dwarf's ledge moves: the jump onto a wall, lowering itself over a side edge onto the wall
// below it, climbing down into a shaft and out of it, pulling itself up at the top of a wall and
// jumping off a wall. The edge manoeuvres (movement modes 14 and 15) hold the skeleton's "edge"
// bone on the edge while their animation plays, then put the dwarf on the far side.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/World.h"

#include <cmath>

namespace
{
bool InShaft(const vec2i& cell) { return ElevatorFunicularEntity::FindAt(cell) != nullptr; }

bool HasCell(const vec2i& cell) { return cell.x >= 0 && cell.y >= 0; }

int32_t Slot(const char* name) { return Worker::AnimationSlot(name); }
} // namespace

// ---- Helpers of the manoeuvres ----

// The "edge" bone's offset from the position; false without a skeleton.
bool Worker::GetEdgeBoneOffset(vec2f& offset)
{
    SpineAnimationEntity* skeleton = GetSpineEntity();
    // A skeleton without the "edge" bone has no edge to hold: its head is then the top of its
    // box, as when no animation runs (an offset of 0 would put the head at the body's middle, and
    // the climb would let go at the wall's top before the pull-up could start).
    if (!skeleton || !GetCurrentAnimation() || !skeleton->FindBone("edge"))
        return false;
    offset = skeleton->GetBonePosition("edge", AI::GetFacing(), 1.0f);
    return true;
}

// The y the head or "edge" bone has reached.
float Worker::GetEdgeHeight()
{
    vec2f offset;
    const vec2f at = GetExactPosition();
    const IAnimation* playing = GetCurrentAnimation();
    if (playing && !playing->IsFinished() && GetEdgeBoneOffset(offset))
        return at.y + offset.y;
    return at.y - static_cast<float>(GetHeight()) * 0.5f;
}

void Worker::StandOnPositionCell()
{
    const vec2f at = GetExactPosition();
    const vec2i cell = CellOfPoint(at);
    AI::SetCell(cell.x, cell.y);
    SetExactPosition(at);
}

// Starts a side (14) or top (15) edge manoeuvre around the anchor.
void Worker::StartEdge(int32_t mode, const vec2f& anchor, int32_t direction)
{
    SetMoveMode(mode);
    m_record.edgeAnchor = anchor;
    m_frame.edgeDirection = direction;
    SetVelocity(vec2f(0.0f, 0.0f));
    // The manoeuvre places the dwarf itself: gravity waits until it ends.
    SetGravity(false);
}

// Holds the "edge" bone on the anchor while the manoeuvre's animation plays; true once it
// has ended (or there is no animation to play).
bool Worker::HoldOnEdge(const int32_t* animations, size_t count, int32_t wanted)
{
    SetVelocity(vec2f(0.0f, 0.0f));
    SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    const int32_t current = GetAnimationIndex();
    bool ours = false;
    for (size_t i = 0; i < count; ++i)
        ours = ours || (animations[i] >= 0 && current == animations[i]);
    if (!ours)
    {
        // A dwarf without the manoeuvre's animation does it at once.
        if (wanted < 0 || !HasAnimation(wanted))
            return true;
        ShowAndPlay(wanted, false);
    }
    const IAnimation* playing = GetCurrentAnimation();
    if (playing && !playing->IsFinished())
    {
        vec2f offset;
        if (GetEdgeBoneOffset(offset))
            SetExactPosition(vec2f(m_record.edgeAnchor.x - offset.x, m_record.edgeAnchor.y - offset.y));
        return false;
    }
    return true;
}

// ---- The walk ----

bool Worker::JumpOntoWall()
{
    const vec2i occ = GetOccupiedCell();
    const vec2i t = GetTargetCell();
    const vec2i n = GetNextCell();
    if (!HasCell(t) || !HasCell(n) || t.x == occ.x || t.y != occ.y || n.y >= t.y || !IsOnGround())
        return false;
    if (IsCellBlocked(t.x, t.y, false, occ) || !IsGapAt(t.x, t.y) || InShaft(t))
        return false;
    if (!IsCellBlocked(t.x - 1, t.y, false, t) && !IsCellBlocked(t.x + 1, t.y, false, t))
        return false;
    const int32_t step = t.x > occ.x ? 1 : -1;
    const vec2f speeds = IsInLiquid() ? vec2f(130.0f, -60.0f) : vec2f(170.0f, -100.0f);
    if (step < 0)
        EnterState19(kStateJumpAcross);
    else
        EnterState20(kStateJumpAcross);
    SetOwnJump(speeds, step, kJumpDelay, kStateJumpAcross);
    SetMoveMode(kMoveWall);
    m_move.wallSide = step;
    return true;
}

bool Worker::LowerOverSideEdge(const World& world)
{
    const float cs = static_cast<float>(world.GetCellSize());
    const vec2i occ = GetOccupiedCell();
    const vec2i t = GetTargetCell();
    const vec2i n = GetNextCell();
    const int32_t facing = AI::GetFacing();
    if (!HasCell(t) || !HasCell(n) || facing == 0 || n.y <= t.y)
        return false;
    // The path does not end right below the edge.
    const PathPoint* last = GetPath()->GetLastPoint();
    if (last && last->Cell() == n && GetRemainingPathPoints() <= 3)
        return false;
    if (IsCellBlocked(n.x, n.y, false, t) || !IsGapAt(n.x, n.y) || Water::GetWaterLevel(world, CellPos{n.x, n.y}) > 0)
        return false;
    const float x = GetExactPosition().x;
    const bool past = facing > 0 ? x >= static_cast<float>(occ.x + 1) * cs : x <= static_cast<float>(occ.x) * cs;
    if (!past || InShaft(t) || !IsCellBlocked(occ.x, occ.y + 1, false, occ) || !CanClimbDownPath(-facing))
        return false;
    const vec2i beside(occ.x + facing, occ.y);
    if (IsCellBlocked(beside.x, beside.y + 1, false, beside))
    {
        // Floor beside: the dwarf just walks on.
        SetPathIndex(GetPathIndex() + 1);
        return true;
    }
    SetState(kStateClimbing);
    m_record.edgeCell = CellPos{occ.x, occ.y + 1};
    AI::SetFacing(static_cast<int8_t>(-facing));
    SetFacing(-facing);
    m_move.wallSide = -facing;
    StartEdge(kMoveSideEdge,
              vec2f(static_cast<float>(facing > 0 ? occ.x + 1 : occ.x) * cs, static_cast<float>(occ.y + 1) * cs), 1);
    return true;
}

bool Worker::ClimbDownIntoShaft(const World& world)
{
    const float cs = static_cast<float>(world.GetCellSize());
    const vec2i occ = GetOccupiedCell();
    const vec2i t = GetTargetCell();
    if (!HasCell(t) || t.x != occ.x || t.y != occ.y + 1)
        return false;
    const bool mayDescend = CanDescendAt(occ) &&
                            (IsOnLadder() || IsLadderAt(occ.x, occ.y + 1) || CanClimbAt(occ.x, occ.y + 1)) &&
                            !IsCellBlocked(occ.x, occ.y + 1, false, occ);
    if (!mayDescend || IsOnLadder() || HasHold() || IsGroundAt(t.x, t.y) || InShaft(occ))
        return false;
    ChangeState(kStateClimbing);
    StartEdge(kMoveTopEdge, vec2f((static_cast<float>(occ.x) + 0.5f) * cs, static_cast<float>(occ.y + 1) * cs), 1);
    return true;
}

// ---- The climb ----

bool Worker::PullUpAtWallTop(const World& world)
{
    const int32_t pullUp = Slot("rock_climb_end");
    const vec2i occ = GetOccupiedCell();
    const vec2i n = GetNextCell();
    const int32_t facing = AI::GetFacing();
    if (!HasAnimation(pullUp) || !HasCell(n) || facing == 0 || n.x - occ.x != facing)
        return false;
    const float cs = static_cast<float>(world.GetCellSize());
    const float top = static_cast<float>(occ.y) * cs;
    if (GetEdgeHeight() > top)
        return false;
    if (IsCellBlocked(occ.x + facing, occ.y - 1, false, occ))
    {
        OnStuck();
        return true;
    }
    m_record.edgeCell = CellPos{occ.x + facing, occ.y};
    SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    StartEdge(kMoveSideEdge, vec2f(static_cast<float>(facing < 0 ? occ.x : occ.x + 1) * cs, top), -1);
    return true;
}

bool Worker::JumpOffWall()
{
    const vec2i occ = GetOccupiedCell();
    const vec2i t = GetTargetCell();
    const vec2i pc = GetPositionCell();
    if (!HasCell(t) || !HasGravity())
        return false;
    const int32_t step = t.x > occ.x ? 1 : (t.x < occ.x ? -1 : 0);
    if (step == 0 || step == m_move.wallSide || CanEnterCell(pc.x, pc.y, false, true) ||
        !CanEnterCell(t.x, t.y, false, true))
        return false;
    const vec2f speeds = IsInLiquid() ? vec2f(100.0f, -60.0f) : vec2f(120.0f, -100.0f);
    SetState(kStateJumpAcross);
    SetOwnJump(speeds, step, 0.0f, kStateJumpAcross);
    return true;
}

bool Worker::UpdateSideEdge(const World& world)
{
    if (m_move.wallSide != 0 && AI::GetFacing() != m_move.wallSide)
    {
        AI::SetFacing(static_cast<int8_t>(m_move.wallSide));
        SetFacing(m_move.wallSide);
    }
    const vec2i occ = GetOccupiedCell();
    const vec2i t = GetTargetCell();
    if (!IsSteered() && HasCell(t) && t.y > occ.y &&
        !IsCellBlocked(m_record.edgeCell.x, m_record.edgeCell.y, false, occ))
    {
        // The edge gave way: the dwarf lets go.
        SetGravity(true);
        SetState(kStateWalking);
        SetVelocity(vec2f(0.0f, 0.0f));
        SetMoveMode(kMoveNone);
        return true;
    }
    const bool up = m_frame.edgeDirection < 0;
    const int32_t animations[3] = {Slot("rock_climb_end"), Slot("rock_climb_down_end"),
                                   Slot("rock_climb_down_end_skill")};
    int32_t wanted = animations[0];
    if (!up)
        wanted = HasAnimation(animations[1]) ? animations[1] : animations[2];
    const bool pulledUp = GetAnimationIndex() == animations[0];
    if (!HoldOnEdge(animations, 3, wanted))
        return true;
    // The far side of the edge: on top of the wall, or hanging on the wall below the edge.
    const float cs = static_cast<float>(world.GetCellSize());
    const float w = static_cast<float>(GetWidth());
    const float h = static_cast<float>(GetHeight());
    const float x = up ? m_record.edgeAnchor.x + static_cast<float>(AI::GetFacing()) * w * 0.5f
                       : m_record.edgeAnchor.x - static_cast<float>(m_move.wallSide) * w * 0.5f;
    const float y = up ? m_record.edgeAnchor.y - h * 0.5f : m_record.edgeAnchor.y + h;
    (void)cs;
    SetExactPosition(vec2f(x, y));
    SetGravity(true);
    StandOnPositionCell();
    SetMoveMode(kMoveWall);
    SetVelocity(vec2f(0.0f, 0.0f));
    if (up || pulledUp)
    {
        SetMoveMode(kMoveNone);
        ChangeState(kStateWalking);
    }
    return true;
}

bool Worker::UpdateTopEdge(const World& world)
{
    (void)world;
    const bool up = m_frame.edgeDirection < 0;
    const int32_t animations[3] = {Slot("climb_end"), Slot("climb_down_end"), Slot("climb_down_end_skill")};
    int32_t wanted = animations[0];
    if (!up)
        wanted = HasAnimation(animations[1]) ? animations[1] : animations[2];
    if (!HoldOnEdge(animations, 3, wanted))
        return true;
    const float h = static_cast<float>(GetHeight());
    SetExactPosition(
        vec2f(m_record.edgeAnchor.x, up ? m_record.edgeAnchor.y - h * 0.5f : m_record.edgeAnchor.y + h * 0.5f));
    SetGravity(true);
    StandOnPositionCell();
    SetMoveMode(kMoveNone);
    if (!IsSteered() && GetPath() && !GetPath()->GetPoints().empty())
        SetPathIndex(GetPathIndex() + 1);
    if (up)
        SetState(kStateWalking);
    return true;
}

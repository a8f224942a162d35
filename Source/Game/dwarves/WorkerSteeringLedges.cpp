// The dwarf's ledge moves: the jump onto a wall, lowering itself over a side edge onto the wall
// below it, climbing down into a shaft and out of it, pulling itself up at the top of a wall and
// jumping off a wall. The edge manoeuvres (movement modes 14 and 15) hold the skeleton's "edge"
// bone on the edge while their animation plays, then put the dwarf on the far side.
#include "Source/Game/dwarves/WorkerSteering.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/World.h"

#include <cmath>

namespace
{
bool InShaft(const vec2i& cell) { return ElevatorFunicularEntity::FindAt(cell) != nullptr; }

bool HasCell(const vec2i& cell) { return cell.x >= 0 && cell.y >= 0; }

bool HasAnimation(const AI& body, int32_t index) { return body.GetAnimation(index) != nullptr; }
} // namespace

// ---- Helpers of the manoeuvres ----

// The "edge" bone's offset from the position; false without a skeleton.
bool WorkerSteering::GetEdgeBoneOffset(vec2f& offset)
{
    AI& body = m_host->Body();
    SpineAnimationEntity* skeleton = body.GetSpineEntity();
    // A skeleton without the "edge" bone has no edge to hold: its head is then the top of its
    // box, as when no animation runs (an offset of 0 would put the head at the body's middle, and
    // the climb would let go at the wall's top before the pull-up could start).
    if (!skeleton || !body.GetCurrentAnimation() || !skeleton->FindBone("edge"))
        return false;
    offset = skeleton->GetBonePosition("edge", body.GetFacing(), 1.0f);
    return true;
}

// The y the head or "edge" bone has reached.
float WorkerSteering::GetEdgeHeight()
{
    const AI& body = m_host->Body();
    vec2f offset;
    const vec2f at = body.GetExactPosition();
    const IAnimation* playing = body.GetCurrentAnimation();
    if (playing && !playing->IsFinished() && GetEdgeBoneOffset(offset))
        return at.y + offset.y;
    return at.y - static_cast<float>(body.GetHeight()) * 0.5f;
}

void WorkerSteering::StandOnPositionCell()
{
    if (!m_host)
        return;
    AI& body = m_host->Body();
    const vec2f at = body.GetExactPosition();
    const vec2i cell = m_host->CellOfPoint(at);
    // The creature's own cell update, not the dwarf's with its side effects.
    body.AI::SetCell(cell.x, cell.y);
    body.SetExactPosition(at);
}

// Starts a side (14) or top (15) edge manoeuvre around the anchor.
void WorkerSteering::StartEdge(int32_t mode, const vec2f& anchor, int32_t direction)
{
    AI& body = m_host->Body();
    m_host->SetMoveMode(mode);
    m_host->EdgeAnchor() = anchor;
    m_host->EdgeDirection() = direction;
    body.SetVelocity(vec2f(0.0f, 0.0f));
    // The manoeuvre places the dwarf itself: gravity waits until it ends.
    body.SetGravity(false);
}

// Holds the "edge" bone on the anchor while the manoeuvre's animation plays; true once it
// has ended (or there is no animation to play).
bool WorkerSteering::HoldOnEdge(const int32_t* animations, size_t count, int32_t wanted)
{
    AI& body = m_host->Body();
    body.SetVelocity(vec2f(0.0f, 0.0f));
    body.SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    const int32_t current = body.GetAnimationIndex();
    bool ours = false;
    for (size_t i = 0; i < count; ++i)
        ours = ours || (animations[i] >= 0 && current == animations[i]);
    if (!ours)
    {
        // A dwarf without the manoeuvre's animation does it at once.
        if (wanted < 0 || !HasAnimation(body, wanted))
            return true;
        m_host->ShowAndPlay(wanted, false);
    }
    const IAnimation* playing = body.GetCurrentAnimation();
    if (playing && !playing->IsFinished())
    {
        vec2f offset;
        if (GetEdgeBoneOffset(offset))
        {
            const vec2f& anchor = m_host->EdgeAnchor();
            body.SetExactPosition(vec2f(anchor.x - offset.x, anchor.y - offset.y));
        }
        return false;
    }
    return true;
}

// ---- The walk ----

bool WorkerSteering::JumpOntoWall()
{
    if (!m_host)
        return false;
    AI& body = m_host->Body();
    const vec2i occ = body.GetOccupiedCell();
    const vec2i t = body.GetTargetCell();
    const vec2i n = body.GetNextCell();
    if (!HasCell(t) || !HasCell(n) || t.x == occ.x || t.y != occ.y || n.y >= t.y || !body.IsOnGround())
        return false;
    if (body.IsCellBlocked(t.x, t.y, false, occ) || !body.IsGapAt(t.x, t.y) || InShaft(t))
        return false;
    if (!body.IsCellBlocked(t.x - 1, t.y, false, t) && !body.IsCellBlocked(t.x + 1, t.y, false, t))
        return false;
    const int32_t step = t.x > occ.x ? 1 : -1;
    const vec2f speeds = body.IsInLiquid() ? vec2f(130.0f, -60.0f) : vec2f(170.0f, -100.0f);
    if (step < 0)
        body.EnterState19(kStateJumpAcross);
    else
        body.EnterState20(kStateJumpAcross);
    m_host->SetOwnJump(speeds, step, AI::kJumpDelay, kStateJumpAcross);
    m_host->SetMoveMode(kMoveWall);
    m_host->WallSide() = step;
    return true;
}

bool WorkerSteering::LowerOverSideEdge(const World& world)
{
    if (!m_host)
        return false;
    AI& body = m_host->Body();
    const float cs = static_cast<float>(world.GetCellSize());
    const vec2i occ = body.GetOccupiedCell();
    const vec2i t = body.GetTargetCell();
    const vec2i n = body.GetNextCell();
    const int32_t facing = body.GetFacing();
    if (!HasCell(t) || !HasCell(n) || facing == 0 || n.y <= t.y)
        return false;
    // The path does not end right below the edge.
    const PathPoint* last = body.GetPath()->GetLastPoint();
    if (last && last->Cell() == n && body.GetRemainingPathPoints() <= 3)
        return false;
    if (body.IsCellBlocked(n.x, n.y, false, t) || !body.IsGapAt(n.x, n.y) ||
        Water::GetWaterLevel(world, CellPos{n.x, n.y}) > 0)
        return false;
    const float x = body.GetExactPosition().x;
    const bool past = facing > 0 ? x >= static_cast<float>(occ.x + 1) * cs : x <= static_cast<float>(occ.x) * cs;
    if (!past || InShaft(t) || !body.IsCellBlocked(occ.x, occ.y + 1, false, occ) || !m_host->CanClimbDownPath(-facing))
        return false;
    const vec2i beside(occ.x + facing, occ.y);
    if (body.IsCellBlocked(beside.x, beside.y + 1, false, beside))
    {
        // Floor beside: the dwarf just walks on.
        body.SetPathIndex(body.GetPathIndex() + 1);
        return true;
    }
    body.SetState(kStateClimbing);
    m_host->EdgeCell() = CellPos{occ.x, occ.y + 1};
    m_host->FaceSide(-facing);
    m_host->WallSide() = -facing;
    StartEdge(kMoveSideEdge,
              vec2f(static_cast<float>(facing > 0 ? occ.x + 1 : occ.x) * cs, static_cast<float>(occ.y + 1) * cs), 1);
    return true;
}

bool WorkerSteering::ClimbDownIntoShaft(const World& world)
{
    if (!m_host)
        return false;
    AI& body = m_host->Body();
    const float cs = static_cast<float>(world.GetCellSize());
    const vec2i occ = body.GetOccupiedCell();
    const vec2i t = body.GetTargetCell();
    if (!HasCell(t) || t.x != occ.x || t.y != occ.y + 1)
        return false;
    const bool mayDescend =
        body.CanDescendAt(occ) &&
        (body.IsOnLadder() || body.IsLadderAt(occ.x, occ.y + 1) || body.CanClimbAt(occ.x, occ.y + 1)) &&
        !body.IsCellBlocked(occ.x, occ.y + 1, false, occ);
    if (!mayDescend || body.IsOnLadder() || body.HasHold() || body.IsGroundAt(t.x, t.y) || InShaft(occ))
        return false;
    body.ChangeState(kStateClimbing);
    StartEdge(kMoveTopEdge, vec2f((static_cast<float>(occ.x) + 0.5f) * cs, static_cast<float>(occ.y + 1) * cs), 1);
    return true;
}

// ---- The climb ----

bool WorkerSteering::PullUpAtWallTop(const World& world)
{
    if (!m_host)
        return false;
    AI& body = m_host->Body();
    const int32_t pullUp = m_host->AnimationSlot("rock_climb_end");
    const vec2i occ = body.GetOccupiedCell();
    const vec2i n = body.GetNextCell();
    const int32_t facing = body.GetFacing();
    if (!HasAnimation(body, pullUp) || !HasCell(n) || facing == 0 || n.x - occ.x != facing)
        return false;
    const float cs = static_cast<float>(world.GetCellSize());
    const float top = static_cast<float>(occ.y) * cs;
    if (GetEdgeHeight() > top)
        return false;
    if (body.IsCellBlocked(occ.x + facing, occ.y - 1, false, occ))
    {
        m_host->OnStuck();
        return true;
    }
    m_host->EdgeCell() = CellPos{occ.x + facing, occ.y};
    body.SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    StartEdge(kMoveSideEdge, vec2f(static_cast<float>(facing < 0 ? occ.x : occ.x + 1) * cs, top), -1);
    return true;
}

bool WorkerSteering::JumpOffWall()
{
    if (!m_host)
        return false;
    AI& body = m_host->Body();
    const vec2i occ = body.GetOccupiedCell();
    const vec2i t = body.GetTargetCell();
    const vec2i pc = body.GetPositionCell();
    if (!HasCell(t) || !body.HasGravity())
        return false;
    const int32_t step = t.x > occ.x ? 1 : (t.x < occ.x ? -1 : 0);
    if (step == 0 || step == m_host->WallSide() || body.CanEnterCell(pc.x, pc.y, false, true) ||
        !body.CanEnterCell(t.x, t.y, false, true))
        return false;
    const vec2f speeds = body.IsInLiquid() ? vec2f(100.0f, -60.0f) : vec2f(120.0f, -100.0f);
    body.SetState(kStateJumpAcross);
    m_host->SetOwnJump(speeds, step, 0.0f, kStateJumpAcross);
    return true;
}

bool WorkerSteering::UpdateSideEdge(const World& world)
{
    if (!m_host)
        return false;
    AI& body = m_host->Body();
    const int32_t wallSide = m_host->WallSide();
    if (wallSide != 0 && body.GetFacing() != wallSide)
        m_host->FaceSide(wallSide);
    const vec2i occ = body.GetOccupiedCell();
    const vec2i t = body.GetTargetCell();
    const CellPos edge = m_host->EdgeCell();
    if (!m_host->IsSteered() && HasCell(t) && t.y > occ.y && !body.IsCellBlocked(edge.x, edge.y, false, occ))
    {
        // The edge gave way: the dwarf lets go.
        body.SetGravity(true);
        body.SetState(kStateWalking);
        body.SetVelocity(vec2f(0.0f, 0.0f));
        m_host->SetMoveMode(kMoveNone);
        return true;
    }
    const bool up = m_host->EdgeDirection() < 0;
    const int32_t animations[3] = {m_host->AnimationSlot("rock_climb_end"),
                                   m_host->AnimationSlot("rock_climb_down_end"),
                                   m_host->AnimationSlot("rock_climb_down_end_skill")};
    int32_t wanted = animations[0];
    if (!up)
        wanted = HasAnimation(body, animations[1]) ? animations[1] : animations[2];
    const bool pulledUp = body.GetAnimationIndex() == animations[0];
    if (!HoldOnEdge(animations, 3, wanted))
        return true;
    // The far side of the edge: on top of the wall, or hanging on the wall below the edge.
    (void)world;
    const float w = static_cast<float>(body.GetWidth());
    const float h = static_cast<float>(body.GetHeight());
    const vec2f anchor = m_host->EdgeAnchor();
    const float x = up ? anchor.x + static_cast<float>(body.GetFacing()) * w * 0.5f
                       : anchor.x - static_cast<float>(m_host->WallSide()) * w * 0.5f;
    const float y = up ? anchor.y - h * 0.5f : anchor.y + h;
    body.SetExactPosition(vec2f(x, y));
    body.SetGravity(true);
    StandOnPositionCell();
    m_host->SetMoveMode(kMoveWall);
    body.SetVelocity(vec2f(0.0f, 0.0f));
    if (up || pulledUp)
    {
        m_host->SetMoveMode(kMoveNone);
        body.ChangeState(kStateWalking);
    }
    return true;
}

bool WorkerSteering::UpdateTopEdge(const World& world)
{
    (void)world;
    if (!m_host)
        return false;
    AI& body = m_host->Body();
    const bool up = m_host->EdgeDirection() < 0;
    const int32_t animations[3] = {m_host->AnimationSlot("climb_end"), m_host->AnimationSlot("climb_down_end"),
                                   m_host->AnimationSlot("climb_down_end_skill")};
    int32_t wanted = animations[0];
    if (!up)
        wanted = HasAnimation(body, animations[1]) ? animations[1] : animations[2];
    if (!HoldOnEdge(animations, 3, wanted))
        return true;
    const float h = static_cast<float>(body.GetHeight());
    const vec2f anchor = m_host->EdgeAnchor();
    body.SetExactPosition(vec2f(anchor.x, up ? anchor.y - h * 0.5f : anchor.y + h * 0.5f));
    body.SetGravity(true);
    StandOnPositionCell();
    m_host->SetMoveMode(kMoveNone);
    if (!m_host->IsSteered() && body.GetPath() && !body.GetPath()->GetPoints().empty())
        body.SetPathIndex(body.GetPathIndex() + 1);
    if (up)
        body.SetState(kStateWalking);
    return true;
}

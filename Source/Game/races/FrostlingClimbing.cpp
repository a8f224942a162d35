// The frostling on rock faces: the climb up a wall beside its path, held against the wall; the
// pull-up over the top edge and the step down over a ledge, placed by the finishing animation's
// "edge" bone (or by the body's size for an animation without bones); letting go where the wall
// ends; and the search's climbing move.
#include "Source/Game/races/Frostling.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/world/WorldTypes.h"

#include <cmath>

namespace
{
// Upwards a frostling climbs a little slower than its climbing speed.
constexpr float kClimbUpFactor = -0.85f;
// Water deeper than this (fifths) at the upper cell lets the search climb beside any wall.
constexpr int32_t kClimbWaterFifths = 2;

bool IsSet(const vec2i& cell) { return !(cell == AI::kNoCell); }
} // namespace

float Frostling::CellSizeHere() const
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    return world ? static_cast<float>(world->GetCellSize()) : 60.0f;
}

void Frostling::SetState(int32_t code)
{
    if (code != kStateClimbing)
        SetCellFollowsPosition(true);
    Monster::SetState(code);
}

bool Frostling::HasPlatformAt(int32_t x, int32_t y) const
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    const vec2i own = GetCell();
    const vec2i& next = GetTargetCell();
    const bool straightUp = IsSet(next) && next.x == own.x && next.y < own.y;
    if (world && straightUp && GetState() != kStateStanding && world->GetFrontBlockIndex(own.x, own.y) != -1)
        return true;
    return Monster::HasPlatformAt(x, y);
}

bool Frostling::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    if (Monster::CanMoveUp(neighbour, node))
        return true;
    if (GetClimbSpeed() == 0)
        return false;
    const vec2i& b = neighbour;
    const bool left = IsCellBlocked(b.x - 1, b.y, false, b);
    const bool right = IsCellBlocked(b.x + 1, b.y, false, b);
    const World* world = GetMoveWorld();
    const bool deep = world && Water::GetWaterDepthAt(*world, CellPos{b.x, b.y}, 5) > kClimbWaterFifths;
    if (node.standable || deep)
    {
        if (left || right)
            return true;
        if (node.standable)
            return false;
    }
    else if ((left && (node.moveFlags & kClimbWallLeft)) || (right && (node.moveFlags & kClimbWallRight)))
        return true;
    return node.parent && node.parent->x != node.node.x && CanEnterCell(node.parent->x, node.parent->y, true, true);
}

void Frostling::StartEdge(const vec2i& blockCell, const vec2f& edge)
{
    m_climbPhase = kClimbEdge;
    m_climbTargetCell = blockCell;
    m_climbTargetPoint = edge;
    SetVelocity(vec2f(0.0f, 0.0f));
    // The finishing animation carries the body over the edge: the cell and the collisions wait
    // until it has ended.
    SetCellFollowsPosition(false);
    SetCollides(false);
}

void Frostling::StartLedge(const vec2i& own, int32_t walk)
{
    const float cs = CellSizeHere();
    SetState(kStateClimbing);
    m_climbFacing = static_cast<int8_t>(-walk);
    SetFacing(m_climbFacing);
    m_climbVertical = 1;
    StartEdge(vec2i(own.x, own.y + 1),
              vec2f(static_cast<float>(walk > 0 ? own.x + 1 : own.x) * cs, static_cast<float>(own.y + 1) * cs));
}

void Frostling::LetGo()
{
    SetDropping(true, GetCell());
    m_climbPhase = kClimbNone;
    SetCollides(true);
    SetState(kStateWalking);
    SetVelocity(vec2f(GetVelocity().x, 0.0f));
}

void Frostling::PlaceAtEdge()
{
    IAnimation* animation = GetCurrentAnimation();
    const float width = static_cast<float>(GetWidth());
    const float height = static_cast<float>(GetHeight());
    const float facing = static_cast<float>(GetFacing());
    const bool down = m_climbVertical > 0;
    if (!animation || animation->HasFixedPosition())
        SetExactPosition(
            down ? vec2f(m_climbTargetPoint.x - facing * width / 2.0f, m_climbTargetPoint.y + height)
                 : vec2f(m_climbTargetPoint.x + facing * width / 2.0f, m_climbTargetPoint.y - height / 2.0f));
    else
    {
        const vec2f bone = GetBonePoint(String("edge")) - GetPosition();
        if (!(bone == vec2f(0.0f, 0.0f)))
            SetExactPosition(m_climbTargetPoint - bone);
    }
    SetVelocity(vec2f(0.0f, 0.0f));
    // A finishing animation that is missing counts as ended, so that the climb never hangs.
    if (animation && !animation->IsFinished())
        return;
    const bool wasOverTop = GetAnimationIndex() == kAnimClimbOverTop;
    // The cell it climbed into: above the block over the top, beside it down a ledge.
    const vec2i into = down ? vec2i(m_climbTargetCell.x - GetFacing(), m_climbTargetCell.y)
                            : vec2i(m_climbTargetCell.x, m_climbTargetCell.y - 1);
    TakeCell(into);
    SetCellFollowsPosition(true);
    SetCollides(true);
    SetOnGround(true);
    ResyncPathIndex();
    m_climbPhase = kClimbWall;
    if (!down || wasOverTop)
    {
        m_climbPhase = kClimbNone;
        ChangeState(kStateWalking);
    }
}

void Frostling::UpdateMovement()
{
    const PathContainer* path = GetPath();
    const int32_t index = GetPathIndex();
    const PathPoint* nextPoint = path ? path->GetPointAt(index) : nullptr;
    const PathPoint* afterPoint = path ? path->GetPointAt(index + 1) : nullptr;
    const vec2i own = GetCell();
    const vec2i next = nextPoint ? nextPoint->Cell() : kNoCell;
    const vec2i after = afterPoint ? afterPoint->Cell() : kNoCell;
    const bool nextAbove = IsSet(next) && next.x == own.x && next.y < own.y;
    const bool nextBelow = IsSet(next) && next.x == own.x && next.y > own.y;
    const bool afterAbove = IsSet(next) && IsSet(after) && after.x == next.x && after.y < next.y;
    const bool afterBelow = IsSet(next) && IsSet(after) && after.x == next.x && after.y > next.y;
    const bool afterSideways = IsSet(next) && IsSet(after) && after.y == next.y && after.x != next.x;
    const float cs = CellSizeHere();
    const int32_t state = GetState();

    if (state == kStateWalking && m_climbPhase == kClimbNone)
    {
        // Up a wall: two steps straight up with rock beside, the left side tried first.
        if (IsOnGround() && nextAbove && afterAbove)
        {
            if (IsCellBlocked(own.x - 1, own.y, false, own) && CanClimbColumn(-1))
            {
                EnterState19(kStateClimbing);
                m_climbPhase = kClimbWall;
                m_climbFacing = -1;
                return;
            }
            if (IsCellBlocked(own.x + 1, own.y, false, own) && CanClimbColumn(1))
            {
                EnterState20(kStateClimbing);
                m_climbPhase = kClimbWall;
                m_climbFacing = 1;
                return;
            }
        }
        // Down over a ledge: at the edge of its cell, with the path turning down after the next
        // point and not among its last three points.
        const int32_t points = path ? static_cast<int32_t>(path->GetPoints().size()) : 0;
        const int32_t walk = GetFacing() > 0 ? 1 : -1;
        // The body's leading side reaches the edge of its cell: the cell follows the body once
        // three quarters of it lie in the next one, so its centre never gets there first.
        const float front = GetExactPosition().x + static_cast<float>(walk * GetWidth()) / 2.0f;
        const bool atEdge =
            walk > 0 ? front >= static_cast<float>(own.x + 1) * cs : front <= static_cast<float>(own.x) * cs;
        if (index < points - 3 && afterBelow && atEdge && IsCellBlocked(own.x, own.y + 1, false, own) &&
            CanClimbDownColumn(-walk))
        {
            if (IsCellBlocked(own.x + walk, own.y + 1, false, own))
                SetPathIndex(index + 1);
            else
                StartLedge(own, walk);
            return;
        }
        Monster::UpdateMovement();
        return;
    }

    if (state != kStateClimbing || m_climbPhase == kClimbNone)
    {
        if (state != kStateClimbing && m_climbPhase != kClimbNone && !IsMovementState18To20(state))
        {
            // Something else took the frostling off the wall.
            m_climbPhase = kClimbNone;
            SetCollides(true);
            SetCellFollowsPosition(true);
        }
        Monster::UpdateMovement();
        return;
    }

    if (nextBelow || afterBelow)
        m_climbVertical = 1;
    else if (nextAbove || afterAbove)
        m_climbVertical = -1;
    if (m_climbFacing != 0)
        SetFacing(m_climbFacing);
    SetVelocity(vec2f(0.0f, GetVelocity().y));
    // A climb down is no fall.
    SetFallDistance(0.0f);

    // The goal reached on the wall ends the climb.
    const bool goalReached = !IsSet(next) || ((GetPathArrival() & kArriveOnGoal) && next == own) ||
                             ((GetPathArrival() & kArriveBesideGoal) && CanEnterCell(next.x, own.y, false, false));
    const bool atPathEnd = !IsSet(next) || !IsSet(after);
    if (atPathEnd && goalReached)
    {
        m_climbPhase = kClimbNone;
        SetCollides(true);
        SetState(kStateWalking);
        SetVelocity(vec2f(GetVelocity().x, 0.0f));
        return;
    }

    if (m_climbPhase == kClimbEdge)
    {
        if (m_climbVertical > 0 && !IsCellBlocked(m_climbTargetCell.x, m_climbTargetCell.y, false, own))
        {
            LetGo();
            return;
        }
        PlaceAtEdge();
        return;
    }

    if (!nextAbove && !nextBelow)
    {
        // The wall's steps are done: the creature's own climbing step takes it off the wall.
        m_climbPhase = kClimbNone;
        SetCollides(true);
        Monster::UpdateMovement();
        return;
    }

    // Along the wall, held against it.
    vec2f at = GetExactPosition();
    const float width = static_cast<float>(GetWidth());
    at.x = m_climbFacing < 0 ? static_cast<float>(own.x) * cs + 0.6f * width
                             : static_cast<float>(own.x + 1) * cs - 0.6f * width;
    SetExactPosition(at);
    const float speed = static_cast<float>(IsOnLadder() ? GetLadderClimbSpeed() : GetClimbSpeed());
    const float factor = m_climbVertical < 0 ? kClimbUpFactor : (m_climbVertical > 0 ? 1.0f : 0.0f);
    SetVelocity(vec2f(0.0f, speed * factor * GetSpeedFactor()));

    // The top: the steps leave the wall sideways once the frostling's top reaches its cell's
    // upper border.
    if (nextAbove && afterSideways && GetAnimation(kAnimClimbOverTop))
    {
        const IAnimation* animation = GetCurrentAnimation();
        const float top = !animation || animation->HasFixedPosition()
                              ? at.y - static_cast<float>(GetHeight()) / 2.0f
                              : at.y + (GetBonePoint(String("edge")) - GetPosition()).y;
        if (top <= static_cast<float>(own.y) * cs)
        {
            const int32_t side = GetFacing() > 0 ? 1 : -1;
            if (IsCellBlocked(own.x + side, own.y - 1, false, own))
            {
                SetPathIndex(index + 1);
                return;
            }
            m_climbVertical = -1;
            StartEdge(vec2i(own.x + side, own.y),
                      vec2f(static_cast<float>(side > 0 ? own.x + 1 : own.x) * cs, static_cast<float>(own.y) * cs));
            return;
        }
    }

    // The wall has ended beside it.
    if (!IsCellBlocked(own.x + m_climbFacing, own.y, false, own))
        LetGo();
}

// The data-driven mob on the move: jumps onto one-cell steps, the climb up a rock wall, over its
// edge and down, the animation choice of a climbing mob and the path tests that mark the walls
// beside a vertical path.
#include "Source/Game/creatures/BaseMob.h"

#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/creatures/BaseMobInterfaces.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

#include <cmath>

namespace
{
// Moves a mob along its path and picks its animation, handing over to the Monster versions
// wherever no climbing rule applies. UpdateMovement reads the path around the mob's cell, then
// starts a jump, begins a climb or advances one already running. Climb mode, climb facing and
// vertical direction are shared: the movement code sets them, and OnAnimationEvent turns them into
// one of the climbing animations. That choice feeds back, since going over an edge is carried by
// FixToEdge once an end animation is showing, and finishes when that animation does. The path
// tests ask the pathfinding behaviour first, so the search and the walk follow the same rules.
constexpr bool IsCell(const vec2i& cell) { return !(cell == AI::kNoCell); }

// The shape of the path around the mob: its path cell, the next point and the one after it.
struct PathShape
{
    // The mob's own cell; the two points below hold kNoCell when the path has no such point, and
    // then the flags about them stay false.
    vec2i path;
    vec2i next;
    vec2i after;
    bool nextAbove = false;
    bool nextBelow = false;
    // Also true when the next point is the mob's own cell but the mob still stands off its centre.
    bool nextSideways = false;
    bool afterAbove = false;
    bool afterBelow = false;
    bool afterSideways = false;
    // The cell after next has neither a floor under it nor a ladder in it.
    bool afterDrop = false;
    bool atPathEnd = false;
};

// The climb speed factors: upwards a little slower than the climb speed.
constexpr float kClimbUpFactor = -0.85f;
// The jumps onto a step.
constexpr float kLedgeJumpX = 50.0f;
constexpr float kLedgeJumpY = -210.0f;
constexpr float kWaterLedgeJumpX = 40.0f;
constexpr float kWaterLedgeJumpY = -140.0f;
} // namespace

bool BaseMob::IsBlocked(int32_t x, int32_t y) const { return IsCellBlocked(x, y, false, GetCell()); }

bool BaseMob::RockClimbs() const { return m_pathfindingBehaviour && m_pathfindingBehaviour->CanRockClimb(); }

// Tests the cell beside the mob on the side it faces: at (5, 8) facing -1 that is (4, 8). While it
// is blocked the climb goes on. Edge mode is left out because the body is then passing the corner,
// where no wall needs to be beside it.
void BaseMob::EndClimbIfWallEnds(const vec2i& pathCell)
{
    (void)pathCell;
    if (m_climbMode == kClimbEdge || GetFacing() == 0)
        return;
    const vec2i own = GetCell();
    if (IsBlocked(own.x + GetFacing(), own.y))
        return;
    SetState(kStateWalking);
    // Just the vertical speed is cleared, so the climb speed does not carry over into walking.
    vec2f velocity = GetVelocity();
    velocity.y = 0.0f;
    SetVelocity(velocity);
    m_climbMode = kClimbNone;
}

// The stages run in order and each returns once it has acted: jumps, the test for rock climbing,
// walking with the two climb starts, then the climb itself. A mob without a pathfinding behaviour
// leaves everything to Monster.
void BaseMob::UpdateMovement()
{
    if (!m_pathfindingBehaviour)
    {
        Monster::UpdateMovement();
        return;
    }
    const World* world = GetMoveWorld();
    const float cs = world ? static_cast<float>(IGameWorld::Of(world)->GetCellSize()) : 60.0f;

    PathShape s;
    s.path = GetCell();
    // The path index names the point the mob walks to: the one after the point of its own cell,
    // as the path progress leaves it. That point is the next one, the point after it the one
    // beyond, as the creature's own walking reads them.
    const PathContainer* path = GetPath();
    const PathPoint* nextPoint = path->GetPointAt(GetPathIndex());
    const PathPoint* afterPoint = path->GetPointAt(GetPathIndex() + 1);
    s.next = nextPoint ? nextPoint->Cell() : kNoCell;
    s.after = afterPoint ? afterPoint->Cell() : kNoCell;
    const vec2f position = GetExactPosition();
    if (IsCell(s.next))
    {
        s.nextAbove = s.next.x == s.path.x && s.next.y < s.path.y;
        s.nextBelow = s.next.x == s.path.x && s.next.y > s.path.y;
        const float centre = static_cast<float>(s.path.x) * cs + cs * 0.5f;
        // With 60-unit cells, cell 4 has its centre at 270, so a mob at 262 is 8 away and still
        // has to move sideways, while one at 267 counts as centred.
        s.nextSideways = s.next.x != s.path.x || (s.next == s.path && std::fabs(position.x - centre) > 5.0f);
    }
    if (IsCell(s.next) && IsCell(s.after))
    {
        // These compare the second point with the first, not with the mob's cell, so they describe
        // the bend in the path ahead.
        s.afterAbove = s.after.y < s.next.y;
        s.afterBelow = s.after.y > s.next.y;
        s.afterSideways = s.after.x != s.next.x && s.after.y == s.next.y;
        s.afterDrop = !IsBlocked(s.after.x, s.after.y + 1) && !IsLadderAt(s.after.x, s.after.y);
    }
    // At the path's end the point walked to is the last one.
    s.atPathEnd = !IsCell(s.next) || !IsCell(s.after);
    const int32_t state = GetState();

    // 1. Jumps onto a step, for a mob that does not climb.
    if (!m_pathfindingBehaviour->CanClimb() && state == kStateWalking && IsOnGround() && s.nextAbove)
    {
        // A path that does not turn sideways after the step takes the ordinary jump; the fixed
        // jumps below are for landing on a ledge to one side.
        if (!s.afterSideways)
        {
            StartJump();
            return;
        }
        const bool inWater = IsInLiquid() && world && Water::GetWaterLevel(*world, CellPos{s.next.x, s.next.y}) >= 3;
        const vec2f jump = inWater ? vec2f(kWaterLedgeJumpX, kWaterLedgeJumpY) : vec2f(kLedgeJumpX, kLedgeJumpY);
        const int32_t direction = s.after.x > s.next.x ? 1 : (s.after.x < s.next.x ? -1 : 0);
        // The lift scales the vertical speed.
        SetOwnJump(jump, direction, kJumpDelay, kStateJumpUp);
        ChangeState(kStateJumpUp);
        return;
    }

    // 2. The rest is rock climbing.
    if (!RockClimbs())
    {
        Monster::UpdateMovement();
        return;
    }

    // 3. Walking.
    if (state == kStateWalking)
    {
        // A climb needs two upward points in a row, such as (5, 7) and (5, 6) from cell (5, 8). A
        // single step up is left to Monster.
        if (!s.atPathEnd && s.nextAbove && s.afterAbove)
        {
            // The left wall is tried first, so it wins in a shaft with walls on both sides.
            if (IsBlocked(s.path.x - 1, s.path.y) && CanClimbColumn(-1))
            {
                EnterState19(kStateClimbing);
                m_climbMode = kClimbWall;
                m_climbFacing = -1;
                return;
            }
            if (IsBlocked(s.path.x + 1, s.path.y) && CanClimbColumn(1))
            {
                EnterState20(kStateClimbing);
                m_climbMode = kClimbWall;
                m_climbFacing = 1;
                return;
            }
        }
        // When the point after next closes the path, the mob does not go over the edge here and
        // Monster walks it on.
        const bool lastAfter = afterPoint && GetPathIndex() + 1 == static_cast<int32_t>(path->GetPoints().size()) - 1;
        if (IsCell(s.after) && !lastAfter && s.afterBelow && s.afterDrop)
        {
            // The mob must have reached the far side of its cell: in cell 4 with 60-unit cells, x
            // of at least 300 when heading right. The column asked about is -1 because, once over
            // the edge, the wall lies on its left.
            const bool right = GetFacing() > 0 && position.x >= static_cast<float>(s.path.x + 1) * cs &&
                               IsBlocked(s.path.x, s.path.y + 1) && CanClimbDownColumn(-1);
            const bool left = GetFacing() < 0 && position.x <= static_cast<float>(s.path.x) * cs &&
                              IsBlocked(s.path.x, s.path.y + 1) && CanClimbDownColumn(1);
            if (right || left)
            {
                const int32_t walk = right ? 1 : -1;
                // The ground goes on beyond this cell, so there is no edge to climb over; the path
                // moves on by one point instead.
                if (IsBlocked(s.path.x + walk, s.path.y + 1))
                {
                    SetPathIndex(GetPathIndex() + 1);
                    return;
                }
                SetState(kStateClimbing);
                m_climbTarget = vec2i(s.path.x, s.path.y + 1);
                m_climbMode = kClimbEdge;
                SetCollides(false);
                // The mob turns round to face the wall it has just stepped off: walking right
                // gives a facing of -1.
                m_climbFacing = static_cast<int8_t>(-walk);
                SetFacing(m_climbFacing);
                m_verticalDirection = 1;
                // The upper corner of the wall. From cell (4, 7) heading right with 60-unit cells
                // it is (300, 480).
                m_climbTargetPosition = vec2f(static_cast<float>(right ? s.path.x + 1 : s.path.x) * cs,
                                              static_cast<float>(s.path.y + 1) * cs);
                return;
            }
        }
        Monster::UpdateMovement();
        return;
    }

    // 4. Climbing.
    if (state != kStateClimbing || (m_climbMode != kClimbWall && m_climbMode != kClimbEdge))
    {
        Monster::UpdateMovement();
        return;
    }
    // Down takes precedence over up, and when neither applies the earlier direction stays.
    if (s.nextBelow || s.afterBelow)
        m_verticalDirection = 1;
    else if (s.nextAbove || s.afterAbove)
        m_verticalDirection = -1;
    if (m_climbFacing != 0 && m_climbFacing != GetFacing())
        SetFacing(m_climbFacing);
    // Vertical speed starts from zero in each climbing update, so a branch that sets none leaves
    // the mob hanging still.
    vec2f velocity = GetVelocity();
    velocity.y = 0.0f;
    SetVelocity(velocity);

    vec2f at = GetExactPosition();
    const vec2i own = GetCell();
    if (m_climbMode == kClimbWall)
    {
        const float width = static_cast<float>(GetWidth());
        // Keeps the body a fixed distance from the wall. In cell 5 with 60-unit cells and a width
        // of 40, x is 324 facing left and 336 facing right.
        at.x = GetFacing() < 0 ? static_cast<float>(own.x) * cs + 0.6f * width
                               : static_cast<float>(own.x + 1) * cs - 0.6f * width;
        SetExactPosition(at);
    }
    if (m_climbMode == kClimbEdge && s.nextBelow && !IsBlocked(m_climbTarget.x, m_climbTarget.y))
        m_climbMode = kClimbWall;

    // At the end of the path, the climb ends once the goal is reached: on the goal itself, or
    // level with it where the mob may stop beside it.
    const bool goalReached = !IsCell(s.next) || ((GetPathArrival() & kArriveOnGoal) && s.next == s.path) ||
                             ((GetPathArrival() & kArriveBesideGoal) && CanEnterCell(s.next.x, s.path.y, false, false));
    if (s.atPathEnd && goalReached)
    {
        SetState(kStateWalking);
        m_climbMode = kClimbNone;
        SetVelocity(vec2f(GetVelocity().x, 0.0f));
    }
    else if ((s.nextAbove || s.nextBelow) && m_climbMode == kClimbWall)
    {
        // Remembered so that a direction of 0 continues the last real movement.
        if (m_verticalDirection != 0)
            m_lastVerticalDirection = m_verticalDirection;
        const float speed = static_cast<float>(IsOnLadder() ? GetLadderClimbSpeed() : GetClimbSpeed());
        // Negative y is up: with a climb speed of 100 and a speed factor of 1 the mob rises at -85
        // and descends at 100.
        const float factor = m_lastVerticalDirection < 0 ? kClimbUpFactor : (m_lastVerticalDirection > 0 ? 1.0f : 0.0f);
        SetVelocity(vec2f(GetVelocity().x, speed * factor * GetSpeedFactor()));
        const bool hasEnd = GetAnimation(kAnimRockClimbEnd) != nullptr;
        if (s.nextAbove && s.afterSideways && hasEnd)
        {
            // The edge begins when the top of the body reaches the top of the cell. At y 500 with
            // height 50 the top is 475, which passes 480, the top of row 8.
            const float top = at.y - static_cast<float>(GetHeight()) / 2.0f;
            if (top <= static_cast<float>(s.path.y) * cs)
            {
                // The cell the mob would step into is solid, so it keeps climbing and the path
                // moves on one point.
                if (IsBlocked(own.x + GetFacing(), own.y - 1))
                {
                    SetPathIndex(GetPathIndex() + 1);
                    return;
                }
                const int32_t side = GetFacing() > 0 ? 1 : -1;
                m_climbTarget = vec2i(s.path.x + side, s.path.y);
                SetVelocity(vec2f(0.0f, 0.0f));
                m_climbMode = kClimbEdge;
                // The body has to pass the wall's corner. FixToEdge turns collisions on again when
                // the end animation finishes.
                SetCollides(false);
                m_climbTargetPosition = vec2f(static_cast<float>(side > 0 ? s.path.x + 1 : s.path.x) * cs,
                                              static_cast<float>(s.path.y) * cs);
            }
        }
    }
    else if (m_climbMode == kClimbEdge &&
             (GetAnimationIndex() == kAnimRockClimbEnd || GetAnimationIndex() == kAnimRockClimbDownEnd))
        FixToEdge();
    else if (s.nextSideways)
        SetState(kStateWalking);

    // 10. The wall has ended beside the mob.
    if (GetState() == kStateClimbing)
        EndClimbIfWallEnds(s.path);
}

// Runs on each climbing update that shows an end animation, pinning the body to the corner until
// the animation is over.
void BaseMob::FixToEdge()
{
    IAnimation* animation = GetCurrentAnimation();
    const float width = static_cast<float>(GetWidth());
    const float height = static_cast<float>(GetHeight());
    const float facing = static_cast<float>(GetFacing());
    vec2f at = GetExactPosition();
    // A playing end animation carries the body over the edge by its "edge" bone. One without that
    // bone would leave the mob hanging at the wall's side and, when it ends, dropping back to the
    // foot of the wall, so it is placed at the end of the climb as a paused one is.
    const vec2f edge = animation && !animation->IsPaused() ? GetBonePoint(String("edge")) - GetPosition() : vec2f();
    // A zero offset stands for a missing bone.
    if (!animation || animation->IsPaused() || edge == vec2f())
    {
        if (m_verticalDirection > 0)
        {
            // With the corner at (300, 480), width 40 and height 50, a descent facing -1 ends at
            // (320, 530), hanging beside the wall. A climb up facing 1 ends at (320, 455),
            // standing on top.
            at.y = m_climbTargetPosition.y + height;
            at.x = m_climbTargetPosition.x - static_cast<float>(static_cast<int32_t>(facing * width) / 2);
        }
        else
        {
            at.y = m_climbTargetPosition.y - static_cast<float>(static_cast<int32_t>(height) / 2);
            at.x = m_climbTargetPosition.x + static_cast<float>(static_cast<int32_t>(facing * width) / 2);
        }
        SetExactPosition(at);
    }
    else
        SetExactPosition(vec2f(m_climbTargetPosition.x - edge.x, m_climbTargetPosition.y - edge.y));
    SetCollides(false);
    SetVelocity(vec2f(0.0f, 0.0f));
    if (animation && animation->IsFinished())
    {
        // Read before the state changes below, which may lead to another animation.
        const bool wasEnd = GetAnimationIndex() == kAnimRockClimbEnd;
        SetOnGround(true);
        m_climbMode = kClimbWall;
        SetCollides(true);
        ResyncPathIndex();
        // After a descent with its own end animation the mob stays in wall mode and climbs on
        // down. Going up, or using the upward end animation as a substitute, finishes in walking.
        if (m_verticalDirection <= 0 || wasEnd)
        {
            m_climbMode = kClimbNone;
            ChangeState(kStateWalking);
        }
    }
}

void BaseMob::OnAnimationEvent(float dt)
{
    IAnimation* current = GetCurrentAnimation();
    // The strike has played out while the attack interval still runs, so the target is let go.
    if (m_attackTimer > 0.0f && GetState() == kStateAttacking && current && current->IsFinished())
        ClearTarget();
    // The behaviour replaces the whole choice, including Monster's.
    if (m_animationBehaviour)
    {
        m_animationBehaviour->UpdateAnimation(this, dt);
        return;
    }
    const int32_t state = GetState();
    const int32_t index = GetAnimationIndex();
    if (state == kStateWalking && GetSpeedRatio() > 1.1f)
    {
        const int32_t run = AnimationNumber(String("run"));
        if (GetAnimation(run))
            SetAnimation(run);
    }
    else if (state == kStateClimbing && m_climbMode == kClimbWall)
    {
        // Keeps a matching animation running instead of restarting it on each call; with direction
        // 0 either one may stay.
        const bool keep = (index == kAnimRockClimb && m_verticalDirection <= 0) ||
                          (index == kAnimRockClimbDown && m_verticalDirection >= 0);
        if (!keep)
        {
            // A mob without a downward animation uses the upward one both ways.
            SetAnimation(m_verticalDirection > 0 && GetAnimation(kAnimRockClimbDown) ? kAnimRockClimbDown
                                                                                     : kAnimRockClimb);
            PlayCurrentAnimation(true);
        }
    }
    else if (state == kStateClimbing && m_climbMode == kClimbEdge)
    {
        // Restarting an end animation here would keep it from finishing, and FixToEdge waits for
        // that finish.
        if (index != kAnimRockClimbEnd && index != kAnimRockClimbDownEnd)
        {
            SetAnimation(m_verticalDirection > 0 && GetAnimation(kAnimRockClimbDownEnd) ? kAnimRockClimbDownEnd
                                                                                        : kAnimRockClimbEnd);
            PlayCurrentAnimation(false);
        }
    }
    else if (index >= kAnimRockClimb)
        SetAnimation(kAnimStop);
    Monster::OnAnimationEvent(dt);
}

// ---- Path tests ----

void BaseMob::AnnotatePathPoint(const vec2i& cell, const vec2i& from, PathPoint* node)
{
    ClassifyClimbStep(cell, from, node);
}

bool BaseMob::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    // The object is searched when the stored pointer is null, so a path test made before the
    // behaviour was stored still follows its rules.
    const PathfindingBehaviour* rules =
        m_pathfindingBehaviour ? m_pathfindingBehaviour : GetComponent<PathfindingBehaviour>();
    if (rules)
        return rules->CanMoveUp(neighbour, node.node, node);
    return Monster::CanMoveUp(neighbour, node);
}

bool BaseMob::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    const PathfindingBehaviour* rules =
        m_pathfindingBehaviour ? m_pathfindingBehaviour : GetComponent<PathfindingBehaviour>();
    if (rules)
        return rules->CanMoveSideways(neighbour, node.node, node);
    return Monster::CanMoveBetween(neighbour, node);
}

// Here just the stored pointer counts, and having a behaviour allows descent at any cell.
bool BaseMob::CanDescendAt(const vec2i& cell) const
{
    if (m_pathfindingBehaviour)
        return true;
    return Monster::CanDescendAt(cell);
}

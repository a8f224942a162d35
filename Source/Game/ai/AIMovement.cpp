// How a creature follows its path through the block grid: the path's points, walking, centring,
// jumps, climbing, platforms and swimming (the cell tests are in AICellTests.cpp, the body step in
// AIBody.cpp).
#include "Source/Game/ai/AI.h"

#include "Source/Game/ai/CollideWithGrid.h"
#include "Source/Game/ai/IGroundCreatures.h"
#include "Source/Game/ai/PathEscapeFromCell.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/CollisionManager.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/PropertyValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
int32_t MoveSign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
int32_t MoveSignF(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }
bool HasMoveCell(const vec2i& c) { return !(c == AI::kNoCell); }
CellPos MovePos(const vec2i& c) { return CellPos{c.x, c.y}; }
} // namespace

// ---- The path ----

bool AI::SyncPathCursor()
{
    // The path counts as unchanged while its buffer address and point count both match the last
    // ones seen. Code that refills the container in place sets m_pathData to null first, so that
    // the comparison fails and the walk restarts.
    const std::vector<Ref<PathPoint>>& points = m_path->GetPoints();
    if (points.data() == m_pathData && points.size() == m_pathSize)
        return false;
    // A path set through the container itself: walk it from its start to its last point, towards
    // the container's goal by its arrival rule. An emptied path (the walk ended) keeps the goal and
    // the rule it was walked by, so that the mover still knows where it meant to arrive.
    m_pathData = points.data();
    m_pathSize = points.size();
    m_pathIndex = 0;
    // Index 0 alone does not mean a point is being walked to. Until SetPathIndex or
    // ResyncPathIndex sets this flag, GetRemainingPathPoints answers 0, IsAtPathEnd answers false
    // and UpdatePathProgress does not advance.
    m_hasCurrentPoint = false;
    if (!points.empty())
        TakePathGoal();
    return true;
}

void AI::TakePathGoal()
{
    // In the container (0, 0) means that no goal was given. It becomes kNoCell here, which makes
    // GetPathGoal fall back to the last point. An arrival rule of 0 likewise becomes
    // kArriveOnGoal.
    m_pathGoal = m_path->goal == vec2i(0, 0) ? kNoCell : m_path->goal;
    m_pathArrival = m_path->arrival != 0 ? m_path->arrival : kArriveOnGoal;
    m_pathFound = m_path->found != 0;
}

void AI::SetPath(PathContainer* path)
{
    // The methods here use m_path without a null test, so a null argument becomes an empty
    // container.
    m_path = path ? path : new PathContainer();
    // A new result: the walk starts anew even when the refilled points reuse the same storage.
    m_pathData = nullptr;
    SyncPathCursor();
    // The goal is the given path's even when it has no steps (a search that starts on its goal
    // answers so): the mover is then at its goal, never still bound for the last walk's.
    TakePathGoal();
}

void AI::SetPath(const std::vector<vec2i>& points, const vec2i& goal, uint32_t arrival, bool found)
{
    // The points are rewritten inside the current container, so any other holder of that container
    // sees the new path too.
    m_path->Clear();
    for (const vec2i& cell : points)
        m_path->points.push_back(Ref<PathPoint>(new PathPoint(cell.x, cell.y, nullptr)));
    m_path->pointCount = static_cast<int32_t>(points.size());
    m_path->SetGoal(goal, static_cast<uint8_t>(arrival));
    m_path->found = found ? 1 : 0;
    m_path->index = points.size() > 1 ? 1 : 0;
    SyncPathCursor();
    // Set after SyncPathCursor, whose TakePathGoal may have just taken these from the container.
    // The caller's values must win: the container holds the rule cut to eight bits, and
    // TakePathGoal turns a goal of (0, 0) into kNoCell.
    m_pathGoal = goal;
    m_pathArrival = arrival;
    m_pathFound = found;
}

vec2i AI::GetPathGoal() const
{
    if (HasMoveCell(m_pathGoal))
        return m_pathGoal;
    // Without an explicit goal the last point stands in for it, and an empty path gives (0, 0).
    const PathPoint* last = m_path->GetLastPoint();
    return last ? last->Cell() : vec2i(0, 0);
}

int32_t AI::GetGoalDirection() const { return MoveSign(GetPathGoal().x - m_occupiedCell.x); }

int32_t AI::GetRemainingPathPoints() const
{
    // Counts the points after the current one: with 5 points and index 1 the answer is 3.
    const int32_t count = static_cast<int32_t>(m_path->GetPoints().size());
    return m_hasCurrentPoint ? std::max(0, count - 1 - m_pathIndex) : 0;
}

bool AI::IsAtPathEnd() const
{
    const int32_t count = static_cast<int32_t>(m_path->GetPoints().size());
    return !m_playerControlled && count > 0 && m_hasCurrentPoint && m_pathIndex == count - 1;
}

void AI::RefreshPathCells()
{
    const auto at = [this](int32_t i) {
        // Where there is no point the cell becomes kNoCell, which HasMoveCell rejects, so
        // UpdateSensors answers false for what depends on that cell.
        const PathPoint* point = m_path->GetPointAt(i);
        return point ? point->Cell() : kNoCell;
    };
    m_targetCell = at(m_pathIndex);
    m_nextCell = at(m_pathIndex + 1);
    m_thirdCell = at(m_pathIndex + 2);
}

void AI::AdvancePathIndex(int32_t by)
{
    const int32_t last = static_cast<int32_t>(m_path->GetPoints().size()) - 1;
    // Stays on the last point when the step would pass it: index 3 moved by 2 on a path of 5
    // points gives 4. On an empty path last is -1 and the outer max still brings the index to 0.
    m_pathIndex = std::max(0, std::min(m_pathIndex + by, last));
    RefreshPathCells();
}

void AI::SetPathIndex(int32_t index)
{
    // Sync first, since a sync that finds a new path resets the index and would undo the one set
    // below.
    SyncPathCursor();
    const int32_t last = static_cast<int32_t>(m_path->GetPoints().size()) - 1;
    // An empty path would give std::clamp an upper bound below its lower one, which it does not
    // allow.
    if (last < 0)
        return;
    m_pathIndex = std::clamp(index, 0, last);
    m_hasCurrentPoint = true;
    RefreshPathCells();
}

// Sets the cursor by where the body is: it finds the first point on m_positionCell and aims at the
// one after it. Standing on point 2 of a longer path gives index 3. If no point matches, nothing
// changes.
void AI::ResyncPathIndex()
{
    const std::vector<Ref<PathPoint>>& points = m_path->GetPoints();
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (!(points[i]->Cell() == m_positionCell))
            continue;
        const int32_t found = static_cast<int32_t>(i);
        const int32_t last = static_cast<int32_t>(points.size()) - 1;
        // Already aiming at the right point: leave m_timeAtPathPoint running, so that repeated
        // calls do not restart the time spent on it.
        if (m_pathIndex == found + 1)
            return;
        if (found == last)
            m_pathIndex = last;
        else
        {
            m_pathIndex = found + 1;
            m_previousCell = m_positionCell;
            m_timeAtPathPoint = 0.0f;
        }
        m_hasCurrentPoint = true;
        RefreshPathCells();
        return;
    }
}

bool AI::HasArrived() const
{
    const float size = CellSize();
    const float centre = static_cast<float>(m_positionCell.y) * size + size * 0.5f;
    const float here = std::fabs(m_position.y - centre);
    const float below = std::fabs(m_position.y - (centre + size));
    // A body about midway between the centres of its cell and of the cell below counts as being in
    // the lower one. The two distances differ by less than 10 only within 5 units of the border
    // between the cells.
    const vec2i cell(m_positionCell.x, std::fabs(here - below) < 10.0f ? m_positionCell.y + 1 : m_positionCell.y);
    const vec2i goal = GetPathGoal();
    if (m_pathArrival & kArriveBesideGoal)
    {
        // A squared distance of 2 takes in the goal and its eight neighbours: one step diagonally
        // is 1 + 1 = 2, while two cells straight is already 4.
        const int64_t dx = cell.x - goal.x;
        const int64_t dy = cell.y - goal.y;
        if (dx * dx + dy * dy <= 2)
            return true;
    }
    return cell == goal;
}

bool AI::RunPathSearchNow(const vec2i& goal, uint32_t flags)
{
    (void)flags;
    // The maker is kept between searches, but one left by StartEscapeFromCell ends on a different
    // goal test and must be replaced.
    if (!m_ownMaker || m_ownMakerEscapes)
    {
        m_ownMaker = Ref<PathMaker>(new PathMaker(this, m_path.Get()));
        m_ownMakerEscapes = false;
    }
    // SetPath may have exchanged m_path since the maker was built, so it is pointed at the current
    // container before each search.
    m_ownMaker->SetContainer(m_path.Get());
    m_ownMaker->Reset();
    m_path->start = vec2i(0, 0);
    m_path->SetGoal(goal, static_cast<uint8_t>(m_pathArrival));
    bool done = false;
    const bool found = m_ownMaker->Process(done, PathSearchBudget::GetIterationBudget(), m_occupiedCell);
    m_pathMaker = m_ownMaker;
    // The search writes into the same container, so the cursor is made to restart even if the
    // buffer and the point count happen to match the old ones.
    m_pathData = nullptr;
    SyncPathCursor();
    return found;
}

// Only prepares the escape: it builds the maker and goes into kStateWaitingForPath, while
// RunOwnEscapeSearch does the searching. It returns false and changes nothing while the cooldown
// from the last start still runs.
bool AI::StartEscapeFromCell(AI* other)
{
    if (m_escapeCooldown > 0.0f)
        return false;
    // No explicit goal: the escape search ends in any cell its goal test takes.
    m_path->SetGoal(vec2i(0, 0), PathContainer::kOnGoal);
    m_pathGoal = vec2i(0, 0);
    m_pathArrival = kArriveOnGoal;
    m_ownMaker = Ref<PathMaker>(new PathEscapeFromCell(this, m_path.Get(), other));
    // Tells RunPathSearchNow not to reuse this maker for an ordinary search.
    m_ownMakerEscapes = true;
    SetActivity(kActivityEscaping);
    SetState(kStateWaitingForPath);
    m_escapeCooldown = 3.0f;
    return true;
}

// Runs the maker within one iteration budget. Unlike RunPathSearchNow it does not call Reset
// first, and it restarts the path cursor only when a path was found.
bool AI::RunOwnEscapeSearch(bool& done)
{
    done = false;
    if (!m_ownMaker)
        return false;
    m_ownMaker->SetContainer(m_path.Get());
    const bool found = m_ownMaker->Process(done, PathSearchBudget::GetIterationBudget(), m_occupiedCell);
    if (found)
    {
        m_pathMaker = m_ownMaker;
        m_pathData = nullptr;
        SyncPathCursor();
    }
    return found;
}

void AI::StartJump()
{
    // Up is negative y, as rows are counted downwards. The jump is weaker in liquid.
    const float lift = m_inLiquid ? -150.0f : -210.0f;
    m_jumpVelocity = vec2f(0.0f, lift * kJumpLift);
    m_jumpTimer = kJumpDelay;
    ChangeState(kStateJumpUp);
    // The jump has no sideways speed, so this direction only turns the creature towards the next
    // point when UpdateJumpStart launches it. With 0 it keeps its facing.
    m_jumpDirection = HasMoveCell(m_nextCell) ? MoveSign(m_nextCell.x - m_targetCell.x) : 0;
}

// ---- The movement steps ----

bool AI::IsFar(const vec2i& cell) const { return CellDistanceSquared(cell) > 8; }

// Works out once, from the current path cells and the body's place, the facts that the movement
// steps read from m_sense. The path cells must be up to date before it runs, and the steps must
// come after it. Without a world the previous answers stay.
void AI::UpdateSensors()
{
    const World* world = GetMoveWorld();
    if (!world)
        return;
    Sensors& s = m_sense;
    const vec2i& occ = m_occupiedCell;
    const vec2i& t = m_targetCell;
    const vec2i& n = m_nextCell;
    const vec2i& th = m_thirdCell;
    const float size = CellSize();
    const bool hasTarget = HasMoveCell(t);
    const bool hasNext = HasMoveCell(n);
    // IsFar begins above a squared distance of 8: a cell two columns and two rows away (4 + 4 = 8)
    // is still near, one three columns away (9) is far. Most of the tests below are false for a
    // far cell.
    s.targetFar = hasTarget && IsFar(t);
    s.nextFar = hasNext && IsFar(n);
    s.targetHasGround = hasTarget && IsGroundAt(t.x, t.y + 1) && !IsGroundAt(t.x, t.y);
    // Rows grow downwards, so a larger y is below. Above and below hold only in the creature's own
    // column.
    s.targetBelow = hasTarget && !s.targetFar && t.x == occ.x && t.y > occ.y;
    s.targetAbove = hasTarget && !s.targetFar && t.x == occ.x && t.y < occ.y;
    const float targetCentre = static_cast<float>(t.x) * size + size * 0.5f;
    // Being in the target cell is not enough: 8 units off its column's centre still counts as
    // sideways, so the walk goes on, while 4 units off does not. A target straight above or below
    // is never sideways.
    s.sideways =
        hasTarget && !s.targetFar && (t.x != occ.x || (t.y == occ.y && std::fabs(m_position.x - targetCentre) > 5.0f));
    s.targetGap = hasTarget && IsGapAt(t.x, t.y);
    // The next cell is compared with the target, not with the creature, and the third below with
    // the next. Together they give the shape of the coming steps.
    s.nextBelow = hasNext && !s.nextFar && n.y > t.y;
    s.nextAbove = hasNext && !s.nextFar && n.y < t.y;
    s.nextLevel = hasNext && !s.nextFar && n.y == t.y && n.x != t.x;
    s.nextGap = hasNext && !s.nextFar && !Water::HasWater(*world, MovePos(n), 1) && IsGapAt(n.x, n.y) && n.x >= 0;
    s.thirdBelow = HasMoveCell(th) && th.y > n.y;
    s.thirdAbove = HasMoveCell(th) && th.y < n.y;
    s.thirdTurns = HasMoveCell(th) && th.x != n.x;
    const CellPos here = MovePos(m_positionCell);
    UpdateLiquidMeasures();
    // Must be set before canDescend below, which reads it.
    m_onLadder = IsLadderAtCell(occ);
    s.ladderBelow = IsLadderAt(here.x, here.y + 1);
    s.climbableBelow = CanClimbAt(here.x, here.y + 1);
    s.supported = HasHold();
    // Going down needs something to climb on, either a ladder here or a ladder or climbable cell
    // below, and the cell below must not be blocked.
    s.canDescend = CanDescendAt(m_positionCell) && (m_onLadder || s.ladderBelow || s.climbableBelow) &&
                   !IsCellBlocked(here.x, here.y + 1, 0, m_positionCell);
    s.atPathEnd = IsAtPathEnd();
    s.standable = CanEnterCell(here.x, here.y, false, true);
    // Each cell is tested as entered from the one before it: the target from the occupied cell,
    // the next from the target.
    s.targetBlocked = hasTarget && world->IsCellBlocked(t.x, t.y, false, false, MovePos(occ));
    s.nextBlocked = hasNext && world->IsCellBlocked(n.x, n.y, false, false, MovePos(t));
    s.routeBlocked = s.targetBlocked || s.nextBlocked;
    // A creature without sideways speed keeps its last facing.
    if (const int32_t sx = MoveSignF(m_walkVelocity.x); sx != 0)
        m_facing = static_cast<int8_t>(sx);
    if (!m_playerControlled)
        m_targetOffset = hasTarget ? vec2i(t.x - occ.x, t.y - occ.y) : vec2i(0, 0);
    m_halfCell = static_cast<int32_t>(size) / 2;
    m_halfWidthPlus3 = m_width / 2 + 3;
}

void AI::MoveStep(float dt)
{
    (void)dt;
    if (!m_followsPath)
        return;
    // A swimmer in shallow liquid, with a depth of 2 or less, moves by the walking rules.
    if (m_inLiquid && m_canSwim && m_liquidDepth > 2)
    {
        UpdateSwimming();
        return;
    }
    // Only UpdateSwimming maintains the dive, so it is cleared as soon as the creature no longer
    // swims.
    m_diving = false;
    UpdateMovement();
}

void AI::SetPlatformFor(const vec2i& cell)
{
    m_platform = true;
    m_platformCell = cell;
}

// The sideways speed is given without a sign, because UpdateJumpStart multiplies it by the
// direction. A direction of 0 therefore makes the jump go straight up. kJumpLift scales the
// vertical part alone.
void AI::SetJump(const vec2f& velocity, int32_t direction)
{
    m_jumpVelocity = vec2f(velocity.x, velocity.y * kJumpLift);
    m_jumpTimer = kJumpDelay;
    m_jumpDirection = direction;
}

// Tries the jumps in order and starts the first that fits the shape of the path. True means that
// one has been started and UpdateMovement must do nothing more this frame. Without gravity or off
// the ground there is no jump.
bool AI::TryJumps()
{
    const Sensors& s = m_sense;
    if (!m_gravity || !m_onGround)
        return false;
    const vec2i& occ = m_occupiedCell;
    const vec2i& t = m_targetCell;
    const vec2i& n = m_nextCell;
    const vec2i& th = m_thirdCell;
    // Across a gap.
    if (s.sideways && s.nextLevel && !s.targetBelow && !IsGroundAt(t.x, t.y + 1) &&
        CanEnterCell(n.x, n.y, false, true) && n.y == occ.y && CanJumpGap(n))
    {
        // The target has no ground under it and the next point lies in the creature's own row, so
        // this jump is flat: more sideways speed than lift before kJumpLift is applied.
        SetJump(m_inLiquid ? vec2f(140.0f, -60.0f) : vec2f(180.0f, -100.0f), MoveSign(t.x - occ.x));
        if (m_targetOffset.x < 1)
            EnterState19(kStateJumpAcross);
        else
            EnterState20(kStateJumpAcross);
        return true;
    }
    // On a ladder the remaining jumps are left out, so that UpdateMovement can climb instead. The
    // gap jump above is still allowed from one.
    if (IsLadderAt(m_positionCell.x, m_positionCell.y))
        return false;
    // Up and over.
    if (!s.routeBlocked && s.targetAbove && s.nextLevel && !s.nextAbove && !s.nextGap)
    {
        const World* world = GetMoveWorld();
        const bool deep = m_inLiquid && world && Water::GetWaterLevel(*world, MovePos(t)) > 2;
        // The path goes up one cell and then to the side, so the direction runs from the target to
        // the next point. With the target at (4, 6) and the next at (5, 6) it is 1, and the jump
        // drifts right at 50.
        SetJump(deep ? vec2f(40.0f, -140.0f) : vec2f(50.0f, -210.0f), MoveSign(n.x - t.x));
        ChangeState(kStateJumpUp);
        return true;
    }
    // Straight up.
    if (!s.targetBlocked && s.targetAbove && !s.sideways && CanEnterCell(occ.x, occ.y - 1, false, true))
    {
        SetJump(m_inLiquid ? vec2f(0.0f, -150.0f) : vec2f(0.0f, -210.0f), HasMoveCell(n) ? MoveSign(n.x - t.x) : 0);
        ChangeState(kStateJumpUp);
        return true;
    }
    // Long jump.
    const World* world = GetMoveWorld();
    const BlockType* underTarget = world ? world->GetFrontBlock(t.x, t.y + 1) : nullptr;
    if (!s.routeBlocked && s.sideways && s.nextAbove && s.thirdTurns && !s.thirdAbove &&
        (s.targetGap || (underTarget && underTarget->HasProperty(Prop_diagonal))) &&
        !IsCellBlocked(occ.x, occ.y - 1, 0, occ) && !IsCellBlocked(n.x, n.y, 0, t))
    {
        SetJump(m_inLiquid ? vec2f(100.0f, -150.0f) : vec2f(140.0f, -220.0f), MoveSign(th.x - n.x));
        // The jump passes over two points, so index 3 becomes 5. The direction has to be taken
        // before this call: t, n and th are references to the path cells, which RefreshPathCells
        // rewrites.
        AdvancePathIndex(2);
        ChangeState(kStateLongJump);
        return true;
    }
    // Over two points.
    if (!s.routeBlocked && s.sideways && s.nextBelow && s.thirdTurns && s.nextGap && s.targetGap)
    {
        SetJump(m_inLiquid ? vec2f(100.0f, -60.0f) : vec2f(160.0f, -100.0f), MoveSign(t.x - occ.x));
        // As in the long jump, the path moves on only after the direction has been read from the
        // old target.
        AdvancePathIndex(2);
        ChangeState(kStateJumpAcross);
        return true;
    }
    return false;
}

// Climbing is handled first and by itself. For a walking creature the numbered steps are tried in
// order, and the first that applies usually ends the frame, so their order is their priority.
// Other states are left to the other update methods.
void AI::UpdateMovement()
{
    if (m_playerControlled)
        return;
    const Sensors& s = m_sense;
    const float speedFactor = GetSpeedFactor();
    if (m_state == kStateClimbing)
    {
        m_walkVelocity.x = 0.0f;
        m_fallDistance = 0.0f;
        m_platform = false;
        // A climbing speed that points away from the target means the creature has passed it:
        // while climbing up, a target now one row lower gives an offset of 1 against a negative
        // speed. It stops and holds in the cell it is in.
        if (m_walkVelocity.y != 0.0f && m_targetOffset.y != 0 &&
            MoveSignF(m_walkVelocity.y) != MoveSign(m_targetOffset.y))
        {
            SetPlatformFor(m_occupiedCell);
            SetState(kStateWalking);
            m_walkVelocity.y = 0.0f;
            return;
        }
        if (s.atPathEnd && (((m_pathArrival & kArriveOnGoal) && m_targetCell == m_occupiedCell) ||
                            ((m_pathArrival & kArriveBesideGoal) && s.standable)))
        {
            // Only the climb ends here. The arrival itself is settled by step 2 below, once the
            // creature walks and is on the ground.
            SetState(kStateWalking);
            m_walkVelocity.y = 0.0f;
            return;
        }
        if (!s.targetAbove)
        {
            if (!s.targetBelow)
            {
                if (!s.sideways)
                    return;
                SetPlatformFor(m_occupiedCell);
                SetState(kStateWalking);
                m_walkVelocity.y = 0.0f;
                if (!m_gravity)
                {
                    const float size = CellSize();
                    // Without gravity nothing settles the body on the floor, so it is placed with
                    // its lower edge 4 units above the cell's bottom. A body 40 high gets its
                    // centre 24 units above it.
                    m_position.y = static_cast<float>(m_occupiedCell.y + 1) * size - 4.0f - m_bounds.GetSize().y * 0.5f;
                }
                return;
            }
            if (!s.canDescend)
            {
                SetState(kStateWalking);
                m_walkVelocity.y = 0.0f;
                return;
            }
        }
        else if (!s.supported && m_positionCell == m_occupiedCell)
        {
            // The hold is gone and the body is fully in its occupied cell. While the two cells
            // still differ it is passing between them, and the climb goes on.
            SetState(kStateWalking);
            m_walkVelocity.y = 0.0f;
            return;
        }
        if (m_targetOffset.y != 0)
            m_climbDirection = m_targetOffset.y;
        const float speed = static_cast<float>(m_onLadder ? m_ladderClimbSpeed : m_climbSpeed);
        // Climbing up runs at 0.85 of the speed down: with a speed of 100 and a factor of 1 that
        // is -85 up and 100 down.
        m_walkVelocity.y = m_climbDirection < 0   ? -0.85f * speedFactor * speed
                           : m_climbDirection > 0 ? speedFactor * speed
                                                  : 0.0f;
        return;
    }
    if (m_state != kStateWalking)
        return;

    // 1: holding above a descent.
    if (!(m_platform && m_platformCell == m_positionCell) && s.nextBelow && s.nextGap && !s.standable && m_gravity &&
        s.canDescend && !m_dropping)
    {
        // The condition skips this step once the platform is on this very cell, so the hold is set
        // once and the later steps get their turn in the next frames.
        SetPlatformFor(m_positionCell);
        return;
    }
    // 2: arrival.
    if (s.atPathEnd && m_onGround)
    {
        // A path that did not reach its goal also ends on its last point, whatever the arrival
        // rule.
        if (((m_pathArrival & kArriveOnGoal) || !m_pathFound) && m_targetCell == m_occupiedCell)
        {
            // kStatePathBroken ends a walk that arrived as well as one that was blocked. In a cell
            // where the creature cannot stand, it looks for a way out instead, as often as the
            // escape cooldown allows.
            if (s.standable)
                ChangeState(kStatePathBroken);
            else if (StartEscapeFromCell(nullptr))
                SetState(kStateWalking);
            return;
        }
        if ((m_pathArrival & kArriveBesideGoal) && s.standable && CellDistanceSquared(m_targetCell) <= 2)
        {
            // Still off to the side of the target cell: the creature goes through state 19 or 20
            // first, with the end of the walk passed on as the state to follow.
            if (!s.sideways)
                ChangeState(kStatePathBroken);
            else if (m_targetOffset.x < 1)
                EnterState19(kStatePathBroken);
            else
                EnterState20(kStatePathBroken);
            return;
        }
    }
    // 3: the jumps.
    if (TryJumps())
        return;
    // 4: walking.
    if (s.sideways && !s.targetAbove)
    {
        if (s.nextAbove && s.targetGap && !CanEnterCell(m_nextCell.x, m_nextCell.y, false, true))
            SetPlatformFor(m_targetCell);
        // In the target cell but off its centre the offset is 0, so the creature keeps walking the
        // way it faces.
        const int32_t direction = m_targetOffset.x != 0 ? MoveSign(m_targetOffset.x) : m_facing;
        if (!m_onGround)
        {
            // No walking in the air: the creature only turns towards its target.
            m_walkVelocity.x = 0.0f;
            if (m_targetOffset.x != 0)
                m_facing = static_cast<int8_t>(MoveSign(m_targetOffset.x));
        }
        else
            m_walkVelocity.x = speedFactor * static_cast<float>(m_walkSpeed) * static_cast<float>(direction);
        return;
    }
    // 5: climbing on.
    const bool liquidAllows = m_liquidDepth < 3 || (m_canSwim ? m_swimming : m_onGround);
    // In liquid of depth 3 or more a swimmer must be swimming and any other creature must stand on
    // the ground to start the climb. A path that ends beside its goal does not climb its last
    // step.
    if (s.targetAbove && s.supported && !s.sideways && (!s.atPathEnd || !(m_pathArrival & kArriveBesideGoal)) &&
        liquidAllows)
    {
        SetPlatformFor(m_occupiedCell);
        ChangeState(kStateClimbing);
        return;
    }
    // 6: going down.
    if (s.targetBelow && s.canDescend && m_onGround && (!s.targetHasGround || m_onLadder || !m_gravity))
    {
        ChangeState(kStateClimbing);
        return;
    }
    // What step 6 turned down becomes a drop, for example without a ladder under gravity when the
    // target has ground beneath it.
    if (s.targetBelow && m_onGround && !(s.canDescend && (!s.targetHasGround || m_onLadder || !m_gravity)))
    {
        m_platform = false;
        m_dropping = true;
        m_platformCell = m_occupiedCell;
        // A creature at rest is set walking the way it faces, so that it gets off the spot it
        // stands on. One already moving keeps its speed.
        if (m_walkVelocity.x == 0.0f && m_walkVelocity.y == 0.0f)
            m_walkVelocity.x = static_cast<float>(m_facing) * static_cast<float>(m_walkSpeed);
        return;
    }
    // 7
    if (!(m_occupiedCell == m_targetCell))
        m_walkVelocity.x = 0.0f;
}

void AI::WalkToward(float goalX)
{
    m_walkVelocity.x = static_cast<float>(MoveSignF(goalX - m_position.x)) * static_cast<float>(m_walkSpeed);
}

void AI::UpdateCentring()
{
    const float size = CellSize();
    if (m_state == kStateCentring)
    {
        const float centre = static_cast<float>(m_positionCell.x) * size + size * 0.5f;
        // A creature that cannot get nearer counts as centred too, so an obstacle does not keep it
        // in this state.
        if (std::fabs(m_position.x - centre) < 10.0f || m_stuckX >= 1)
        {
            const World* world = GetMoveWorld();
            const BlockType* front = world ? world->GetFrontBlock(m_occupiedCell.x, m_occupiedCell.y) : nullptr;
            const int32_t sides = front && front->properties.HasFlag(Prop_collide)
                                      ? (front->properties.GetFlags(Prop_collide) & 0xFF)
                                      : 0;
            // If the block in front collides on its left or right side, the body is not moved to
            // the exact centre.
            if (!(sides & (PropertyValue::DirLeft | PropertyValue::DirRight)))
                m_position.x = centre;
            // The idle time ran out on the way to the centre, so standing follows in its place.
            if (m_activity == kActivityTimedIdle && m_pendingState == kStateTimedIdle && m_idleTimer < 0.0f)
                m_pendingState = kStateStanding;
            // Waiting for the centring state itself would start the centring over again.
            if (m_pendingState == kStateCentring)
                m_pendingState = kStateStanding;
            SetState(m_pendingState);
            m_walkVelocity.x = 0.0f;
        }
        else
            WalkToward(centre);
        return;
    }
    if (m_state != kStateToLeftSide && m_state != kStateToRightSide)
        return;
    const float margin = m_edgeMarginOff ? 0.0f : static_cast<float>(m_width / 2 + 3);
    const float left = static_cast<float>(m_positionCell.x) * size;
    float goal;
    if (m_state == kStateToLeftSide)
    {
        // The body's half width and a few units keep it inside the cell: a width of 20 gives a
        // margin of 13 and a goal 18 units from the left edge. The right side mirrors this.
        goal = left + margin + 5.0f;
        m_facing = -1;
    }
    else
    {
        goal = left + size - margin - 5.0f;
        m_facing = 1;
    }
    if (std::fabs(m_position.x - goal) < 10.0f || m_stuckX >= 1)
    {
        m_position.x = goal;
        SetState(m_pendingState);
        m_walkVelocity.x = 0.0f;
    }
    else
        WalkToward(goal);
}

// Works in two phases told apart by m_pendingState. While it equals the jump state the launch is
// still to come; the launch sets it to kStateWalking, and from then on the method waits for the
// landing.
void AI::UpdateJumpStart()
{
    if (!IsMovementState6To8(m_state))
        return;
    if (!m_usesJumpBegin && m_state == m_pendingState && m_jumpTimer > 0.0f)
        return;
    if (m_state == kStateJumpUp)
        m_fallDistance = 0.0f;
    IAnimation* animation = GetCurrentAnimation();
    if (m_pendingState == m_state)
    {
        PauseAnimation(false);
        // With a begin animation the launch waits until that has finished or the creature has left
        // the ground. Without one, the timer tested above was the wait.
        bool allowed = !m_usesJumpBegin || !m_onGround;
        if (!allowed && animation)
            allowed = animation->IsFinished();
        if (!allowed)
            return;
        const vec2f jump(static_cast<float>(m_jumpDirection) * m_jumpVelocity.x, m_jumpVelocity.y);
        if (m_state == kStateLongJump)
        {
            // The long jump is carried by the push velocity, and only when no other push is
            // acting. The other jumps replace the walking velocity.
            if (m_pushVelocity.x == 0.0f && m_pushVelocity.y == 0.0f)
            {
                m_pushVelocity = m_pushVelocity + jump;
                m_platform = false;
            }
        }
        else
        {
            m_walkVelocity = jump;
            m_platform = false;
        }
        m_pendingState = kStateWalking;
        if (m_state != kStateJumpUp || m_jumpDirection != 0)
            m_facing = static_cast<int8_t>(m_jumpDirection);
        return;
    }
    // Without a jump animation of its own a creature shows another in its place, restarted each
    // frame, which never finishes: there is nothing to wait for once it stands on the ground.
    if (m_onGround && (!animation || animation->IsFinished() || !HasAnimationAt(kAnimJump)))
        SetState(kStateWalking);
}

// The counterpart of UpdateMovement for deep liquid. For a walking creature it tries leaving the
// water first, then arrival, then swimming sideways, and last going up or down.
void AI::UpdateSwimming()
{
    const Sensors& s = m_sense;
    const float speedFactor = GetSpeedFactor();
    if (m_state == kStateClimbing)
    {
        m_walkVelocity.x = 0.0f;
        m_fallDistance = 0.0f;
        const bool arrived = s.atPathEnd && (((m_pathArrival & kArriveOnGoal) && m_targetCell == m_occupiedCell) ||
                                             ((m_pathArrival & kArriveBesideGoal) && s.standable));
        if (!arrived && ((s.targetAbove && s.supported) || (s.targetBelow && s.canDescend)))
        {
            if (m_targetOffset.y != 0)
                m_climbDirection = m_targetOffset.y;
            const float speed = static_cast<float>(m_onLadder ? m_walkSpeed : m_climbSpeed);
            m_walkVelocity.y = m_climbDirection < 0 ? -speedFactor * speed : m_climbDirection > 0 ? speed : 0.0f;
        }
        else if (s.sideways)
        {
            SetState(kStateWalking);
            m_walkVelocity.y = 0.0f;
        }
        return;
    }
    if (m_state != kStateWalking)
        return;
    const World* world = GetMoveWorld();
    int32_t direction = 0;
    if (s.sideways)
        direction = MoveSign(m_targetOffset.x);
    else if (s.targetAbove && s.targetGap && HasMoveCell(m_nextCell))
        direction = MoveSign(m_nextCell.x - m_targetCell.x);
    // Jumping out needs a cell to land in: the target when going straight up, the next point when
    // the path turns to the side.
    if (s.targetAbove && ((direction == 0 && CanEnterCell(m_targetCell.x, m_targetCell.y, false, true)) ||
                          (direction != 0 && CanEnterCell(m_nextCell.x, m_nextCell.y, false, true))))
    {
        if (s.standable || m_liquidLevel > 1 || m_liquidDepth <= 5)
        {
            static constexpr float kOutSpeed[6] = {250.0f, 250.0f, 230.0f, 215.0f, 200.0f, 190.0f};
            // The lower the liquid level, the stronger the jump: level 1 gives 250, level 3 gives
            // 215. The clamp gives levels above 5 the last entry and keeps the index inside the
            // table.
            const float speed = kOutSpeed[std::clamp(m_liquidLevel, 0, 5)];
            m_swimming = false;
            m_jumpVelocity = vec2f(direction != 0 ? 40.0f : 0.0f, -speed * kJumpLift);
            m_jumpDirection = direction;
            // No delay before this launch, unlike the jumps set through SetJump.
            m_jumpTimer = 0.0f;
            ChangeState(kStateJumpUp);
            return;
        }
    }
    // Leaves the water to the side when the target is in the same row and the water in the
    // creature's own cell is at most 2.
    if (!s.targetAbove && !s.targetBelow && s.sideways && CanEnterCell(m_targetCell.x, m_targetCell.y, false, true) &&
        world && Water::GetWaterLevel(*world, MovePos(m_occupiedCell)) <= 2)
    {
        m_swimming = false;
        m_jumpVelocity = vec2f(40.0f, -160.0f * kJumpLift);
        m_jumpDirection = direction;
        m_jumpTimer = 0.0f;
        ChangeState(kStateJumpUp);
        return;
    }
    if (s.atPathEnd)
    {
        // The same arrival rules as on land, but without the need to be on the ground.
        if (((m_pathArrival & kArriveOnGoal) || !m_pathFound) && m_targetCell == m_occupiedCell)
        {
            ChangeState(kStatePathBroken);
            return;
        }
        if ((m_pathArrival & kArriveBesideGoal) && s.standable)
        {
            if (s.targetAbove || s.targetBelow || !s.sideways)
                ChangeState(kStatePathBroken);
            else if (m_targetOffset.x < 1)
                EnterState19(kStatePathBroken);
            else
                EnterState20(kStatePathBroken);
            return;
        }
    }
    if (s.sideways)
    {
        const float size = CellSize();
        // More than one cell away from the surface the creature swims submerged, unless its path
        // leads up.
        m_diving = std::fabs(m_position.y - static_cast<float>(m_surface)) > size && !s.targetAbove;
        const int32_t dir = m_targetOffset.x != 0 ? MoveSign(m_targetOffset.x) : m_facing;
        m_walkVelocity.x = speedFactor * static_cast<float>(m_walkSpeed) * static_cast<float>(dir);
        return;
    }
    if (s.targetAbove && s.supported && m_canSwim && !IsMovementState6To8(m_state) && !IsMovementState18To20(m_state))
        ChangeState(kStateClimbing);
    else if (s.targetBelow && !m_diving)
    {
        ChangeState(kStateWalking);
        m_diving = true;
    }
    if (s.targetAbove)
        m_diving = false;
}

void AI::UpdatePathProgress()
{
    // 1
    if (IsMovementState6To8(m_state) || m_state == kStateHanging || m_state == kStateFalling || !m_collides ||
        m_swimming)
    {
        // In these states the body is not bound to the cells of its path, so the occupied cell is
        // taken from the position. Marking the change lets the steps below run.
        if (m_cellFollowsPosition && !(m_occupiedCell == m_positionCell))
        {
            WriteOccupiedCell(m_positionCell);
            m_cellChanged = true;
        }
    }
    // The path is looked at again only after a change of cell, for a creature without collision,
    // or in a fall of more than 15.
    if (!m_cellChanged && m_collides && m_fallDistance <= 15.0f)
        return;
    // 2
    const std::vector<Ref<PathPoint>>& points = m_path->GetPoints();
    const int32_t count = static_cast<int32_t>(points.size());
    if (m_hasCurrentPoint && m_pathIndex >= 0 && m_pathIndex < count - 1 &&
        points[static_cast<size_t>(m_pathIndex)]->Cell() == m_occupiedCell)
    {
        // Moves on by one point at most per call and never past the last, so IsAtPathEnd stays
        // true until the path changes.
        ++m_pathIndex;
        m_previousCell = m_positionCell;
        RefreshPathCells();
        m_timeAtPathPoint = 0.0f;
    }
    // 3
    if (m_sense.standable && IsActiveMovementState(m_state) && m_state != kStateFalling && m_state != kStateLongJump &&
        count > 0 && m_path->FindExact(m_positionCell, 0) == nullptr)
    {
        // The creature stands in a cell that is not on its path, so the walk is given up. Falls
        // and long jumps are exempt, since they cross cells the path does not name.
        Stop();
        ChangeState(kStateStanding);
    }
}

void AI::CheckPathBlocked()
{
    if (!m_cellChanged || m_state != kStateWalking || m_playerControlled || !HasMoveCell(m_targetCell))
        return;
    // A walk that ends beside its goal never enters it, so a blocked goal does not break the path.
    if (m_targetCell == GetPathGoal() && (m_pathArrival & kArriveBesideGoal))
        return;
    const World* world = GetMoveWorld();
    if (!world)
        return;
    if (IsPassableBlock(m_targetCell.x, m_targetCell.y, true, world->GetFrontBlock(m_targetCell.x, m_targetCell.y)))
        return;
    // The path goes up and then sideways at the same height. If the way from the target to the
    // next point is closed, the path is given up before the climb instead of after it.
    const bool targetAboveLevelNext = m_targetCell.y < m_occupiedCell.y && HasMoveCell(m_nextCell) &&
                                      m_nextCell.y == m_targetCell.y &&
                                      world->IsCellBlocked(MovePos(m_nextCell), false, false, MovePos(m_targetCell));
    if (world->IsCellBlocked(MovePos(m_targetCell), false, false, MovePos(m_occupiedCell)) || targetAboveLevelNext)
        ChangeState(kStatePathBroken);
}

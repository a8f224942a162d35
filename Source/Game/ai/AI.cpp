// The creature base: construction, the per-frame update, states, activities, the timed idle and
// death. The movement steps and cell tests are in AIMovement.cpp, the parameters in AIParams.cpp.
#include "Source/Game/ai/AI.h"

#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/IArguments.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
int32_t FloatSign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }
} // namespace

// The creature takes shared references on its path and state stack but keeps the world as a plain
// pointer, so it does not extend the world's life. A null world is allowed, and GetMoveWorld then
// falls back to the one the object belongs to.
AI::AI(const String& kindName, World* world)
    : GameObject(true, false),
      m_kindName(kindName),
      m_path(new PathContainer()),
      m_stateStack(new AIStateStack(this)),
      m_world(world)
{
}

AI::~AI()
{
    StopAllSounds();
    if (m_ownMaker)
        m_ownMaker = Ref<PathMaker>();
}

float AI::CellSize() const
{
    // A world whose cell size is zero or less is treated like no world, and the Transform's own
    // cell size is used instead. CellOfPoint answers (0, 0) if that is not positive either, which
    // keeps it from dividing by zero.
    if (const World* world = GetMoveWorld(); world && world->GetCellSize() > 0)
        return static_cast<float>(world->GetCellSize());
    return static_cast<float>(GetTransform()->GetCellSize());
}

vec2i AI::CellOfPoint(const vec2f& point) const
{
    const float size = CellSize();
    if (!(size > 0.0f))
        return vec2i(0, 0);
    // Truncated coordinates divided by the cell size, as the grid's integer cells are.
    return vec2i(static_cast<int32_t>(std::trunc(point.x)) / static_cast<int32_t>(size),
                 static_cast<int32_t>(std::trunc(point.y)) / static_cast<int32_t>(size));
}

// With a cell size of 60, cell (3, 2) puts the body at (210, 150). Both cells and the position are
// written before UpdatePathProgress, so the path step works from the new place. PlaceAtPoint, by
// contrast, keeps the exact point and leaves the path progress alone.
void AI::SetCell(int32_t x, int32_t y)
{
    const float size = CellSize();
    WriteOccupiedCell(vec2i(x, y));
    m_positionCell = vec2i(x, y);
    m_position = vec2f(static_cast<float>(x) * size + size * 0.5f, static_cast<float>(y) * size + size * 0.5f);
    m_cellChanged = true;
    SyncTransform();
    UpdatePathProgress();
}

void AI::SyncTransform()
{
    GetTransform()->SetPosition(m_position);
    // The value is read back from the Transform rather than copied from m_position, because Update
    // compares the two exactly. Any difference found there counts as a move from outside and
    // places the creature anew.
    m_writtenTransform = GetTransform()->GetPosition();
}

void AI::PlaceAtPoint(const vec2f& point)
{
    m_position = point;
    m_positionCell = CellOfPoint(point);
    WriteOccupiedCell(m_positionCell);
    m_cellChanged = true;
    SyncTransform();
}

int64_t AI::CellDistanceSquared(const vec2i& cell) const
{
    // Widening before the subtraction keeps far-apart cells from overflowing 32 bits. From (3, 5)
    // to (6, 9) the differences are 3 and 4, which gives 25 here and 5 from CellDistance.
    // DistanceSquared measures in world units from the exact position instead.
    const int64_t dx = static_cast<int64_t>(cell.x) - m_occupiedCell.x;
    const int64_t dy = static_cast<int64_t>(cell.y) - m_occupiedCell.y;
    return dx * dx + dy * dy;
}

float AI::DistanceSquared(const vec2f& point) const
{
    const vec2f d = point - m_position;
    return d.x * d.x + d.y * d.y;
}

float AI::CellDistance(const vec2i& cell) const { return std::sqrt(static_cast<float>(CellDistanceSquared(cell))); }

vec2i AI::GetMoveDirection() const
{
    if (!IsActiveMovementState(m_state))
        return vec2i(0, 0);
    return vec2i(FloatSign(m_walkVelocity.x), FloatSign(m_walkVelocity.y));
}

void AI::SetSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    // The collision box is lower than the nominal height: a 30 by 50 creature gets a box of 30 by
    // 32.5. SetAnimation repeats this formula when the swimming animation ends, so the two must
    // stay the same.
    m_bounds.SetSize(static_cast<float>(width), 0.65f * static_cast<float>(height));
}

SoundInstance* AI::GetSound(int32_t slot) const
{
    return slot >= 0 && slot < kSoundSlots ? m_sounds[static_cast<size_t>(slot)].Get() : nullptr;
}

// ---- The frame ----

void AI::Update(float realDt)
{
    // An owner that moved the object by its Transform puts the creature there.
    if (const vec2f& placed = GetTransform()->GetPosition(); !(placed == m_writtenTransform))
        PlaceAtPoint(placed);
    // 1-2: the behaviours see the real frame time.
    GameObject::Update(realDt);
    // SetState raises m_stateEntered on entering walking or climbing, and this line spends it.
    // Such an entry therefore counts as a cell change for one frame, even though the creature has
    // not left its cell.
    m_cellChanged = m_stateEntered;
    m_stateEntered = false;
    if (!m_active)
        return;
    // 3
    if (m_state < 0)
        m_state = kStateStanding;
    // 4: the floating health bar follows with the creature drawing.
    // 5
    if (m_held)
    {
        // Because a held creature is put back to standing on every frame, a state or activity set
        // from outside lasts only until the next update. The dead state and the locked activity
        // are exceptions, since SetState and SetActivity refuse to leave them.
        if (m_state != kStateStanding || m_activity != kActivityNone)
        {
            SetState(kStateStanding);
            SetActivity(kActivityNone);
        }
        if (m_animationIndex != kAnimFallFast)
        {
            SetAnimation(kAnimFallFast);
            if (GetCurrentAnimation())
                PlayCurrentAnimation(true);
        }
        // Leaving here skips the timers, the path requests, the death checks and the physics, so
        // while held the creature neither falls nor takes liquid damage. Its behaviours have
        // already run in GameObject::Update.
        return;
    }
    // 6: movement runs on the clamped frame time.
    const float dt = std::min(realDt, kMaxMoveStep);
    // The timers from here on use the clamped time. In a frame of 0.5 s they advance by 0.15 s,
    // while the behaviours were already given the full 0.5 s.
    m_age += dt;
    m_activityTimer -= dt;
    m_escapeCooldown -= dt;
    if (m_heldTimer > 0.0f)
        m_heldTimer -= dt;
    if (IsMovementState6To8(m_state))
        m_jumpTimer -= dt;
    if (m_swimming)
        m_swimTime += dt;
    // 7: one step of the creature's own path requests.
    PathCalcContainer::Update();
    UpdateAnimations(dt);
    // 8
    if (m_activity == kActivityEscaping)
    {
        if (m_state == kStateWaitingForPath)
        {
            if (m_ownMaker)
            {
                // A search cut short by the frame's budget goes on next frame. One that has
                // looked everywhere and found no free cell ends the escape: searching again each
                // frame would find nothing either and hold the creature here for good (a dwarf
                // walled in by a creature never took work again). The cooldown spaces the next try.
                bool done = false;
                // There are three outcomes. True means the goal was reached, false with done set
                // means the search is exhausted, and false without done changes nothing, so the
                // waiting state brings the creature back here on the next frame.
                if (RunOwnEscapeSearch(done))
                {
                    // A path needs a second point to give the walk somewhere to go. With fewer,
                    // the escape ends at once and the creature stands.
                    if (m_path->GetPoints().size() >= 2)
                        SetState(kStateWalking);
                    else
                    {
                        SetActivity(kActivityNone);
                        SetState(kStateStanding);
                    }
                }
                else if (done)
                {
                    m_path->Clear();
                    SetActivity(kActivityNone);
                    SetState(kStateStanding);
                }
            }
            else if (AllDone())
            {
                // Without a maker of its own the creature waits on the requests that
                // PathCalcContainer::Update steps earlier in the frame. Once all are done and it
                // is still waiting, the escape is given up.
                SetActivity(kActivityNone);
                SetState(kStateStanding);
            }
        }
        else if (m_state == kStateArrived)
        {
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
    }
    // 9
    UpdateTimersAndChecks(dt);
    // 10
    if (m_state == kStateWalking || IsMovementState6To8(m_state) || m_state == kStateClimbing ||
        m_state == kStateFalling)
    {
        m_timeAtPathPoint += dt;
        m_timeMoving += dt;
    }
    // 11: a walker at the surface stirs the water ahead of it.
    if (m_state == kStateWalking && m_walkVelocity.x != 0.0f &&
        std::fabs(static_cast<float>(m_surface) - m_position.y) <= 15.0f)
        Water::SplashAllWater(vec2f(m_position.x + static_cast<float>(m_facing) * 0.5f * static_cast<float>(m_width),
                                    m_position.y + 0.5f * static_cast<float>(m_height)),
                              0.0f, static_cast<float>(m_width));
    // 12
    if (m_state == kStatePathBroken)
    {
        // A break set by steps 25 and 26 is handled here on the next frame at the earliest, so
        // owners that poll the state can see it in between. The walk is then wiped and reported as
        // arrived. The occupied cell is recomputed from the body's position before the position
        // cell copies it, which brings both back into agreement ahead of the physics.
        m_path->Clear();
        SyncPathCursor();
        SetState(kStateArrived);
        m_hasCurrentPoint = false;
        m_walkVelocity = vec2f(0.0f, 0.0f);
        m_previousCell = kNoCell;
        m_targetCell = kNoCell;
        m_nextCell = kNoCell;
        WriteOccupiedCell(CellOfPoint(m_position));
        m_positionCell = m_occupiedCell;
        m_cellChanged = true;
        m_timeMoving = 0.0f;
        m_timeAtPathPoint = 0.0f;
    }
    // 13
    if (m_state == kStateStanding)
        m_walkVelocity = vec2f(0.0f, 0.0f);
    // 14
    m_onLadder = IsLadderAtCell(m_occupiedCell);
    // 15
    UpdatePhysics(dt);
    UpdateBoundsOnGround();
    // 16
    OnAnimationEvent(dt);
    CheckPathBlocked();
    // 17
    if (m_state == kStateDead || m_dead)
        return;
    // 18: the animations keep no name records and no kind reacts to one (OnAnimationFrame does
    // nothing), so the step calls nothing.
    // 19
    UpdateSensors();
    // The sensors have to be fresh before the movement steps. Centring and the jump start come
    // after MoveStep, so they act on the state it leaves behind.
    MoveStep(dt);
    UpdateCentring();
    UpdateJumpStart();
    // 20
    if (m_state != kStateWorking && !IsMovementState18To20(m_state))
        m_visitedCells.clear();
    // 21
    if (m_maxHealth.Get() > m_health.Get() && m_state != kStateAttacking)
        m_health.Set(m_health.Get() + m_healthRestore * dt);
    // 22: the fall grab.
    if (m_state == kStateFalling && !m_playerControlled && m_grab)
    {
        const float size = CellSize();
        // The draw is repeated on every frame in which the creature is still in the grab cell and
        // has fallen more than 0.6 of a cell, which is 36 units at a cell size of 60. The longer
        // it stays there, the more often the grab is put at risk.
        if (m_occupiedCell == m_grabCell && m_fallDistance > 0.6f * size)
        {
            const int32_t chance = Config::InstanceIfExists() ? Config::InstanceIfExists()->chanceofbreak : 0;
            if (Random::Int(chance) == chance / 2)
                m_grab = false;
        }
        // The grab only takes hold where the cell below cannot be entered and the cell itself can
        // be climbed. A creature that still has a current path point goes on climbing, and one
        // without hangs in place.
        if (m_grab && m_occupiedCell == m_grabCell && !CanEnterCell(m_grabCell.x, m_grabCell.y + 1, false, true) &&
            CanClimbAt(m_occupiedCell.x, m_occupiedCell.y))
        {
            SetState(m_hasCurrentPoint ? kStateClimbing : kStateHanging);
            m_grab = false;
            m_targetCell = m_occupiedCell;
            m_previousCell = m_occupiedCell;
            m_walkVelocity = vec2f(0.0f, 0.0f);
        }
    }
    // 23
    if (m_sense.standable && m_state == kStateHanging && m_activity != kActivityNone)
        SetState(kStateWalking);
    // 24
    UpdatePathProgress();
    // The checks below supervise a walk along a path. A player-controlled creature has its path
    // emptied by SetPlayerControlled, so they would only break off its movement.
    if (m_playerControlled)
        return;
    // 25
    if (m_followsPath && m_onGround)
    {
        if (m_path->GetPoints().empty())
        {
            if (m_state == kStateClimbing)
            {
                SetState(kStatePathBroken);
                m_platform = false;
            }
            else if (m_state == kStateWalking)
                ChangeState(kStatePathBroken);
        }
        if (m_state == kStateWalking && !m_path->GetPoints().empty())
        {
            // A point within one cell, from the point before the current one on.
            const std::vector<Ref<PathPoint>>& points = m_path->GetPoints();
            // The search begins one point back because the body may still be between the previous
            // point and the current one. Near means at most one cell on each axis: from (5, 5),
            // point (6, 4) is near and (7, 5) is not.
            bool near = false;
            for (size_t i = static_cast<size_t>(std::max(0, m_pathIndex - 1)); i < points.size() && !near; ++i)
                near = std::abs(points[i]->x - m_occupiedCell.x) <= 1 && std::abs(points[i]->y - m_occupiedCell.y) <= 1;
            if (!near)
                Stop();
        }
    }
    // 26
    const bool walkApplies = m_walks && !m_idlePause;
    // A counter has to reach 10 before the path is given up, and each one is tested only in the
    // state it belongs to. Both are zeroed afterwards so that the next walk does not inherit the
    // count.
    if (walkApplies && ((m_stuckX > 9 && m_state == kStateWalking) || (m_stuckY > 9 && m_state == kStateClimbing)))
    {
        SetActivity(kActivityNone);
        ChangeState(kStatePathBroken);
        m_stuckX = 0;
        m_stuckY = 0;
    }
}

void AI::LateUpdate(float dt)
{
    // This overwrites whatever was written to the Transform since Update. An owner that moves the
    // object by its Transform must do it between this call and the next Update for the move to be
    // noticed.
    SyncTransform();
    GameObject::LateUpdate(dt);
}

// ---- State and activity ----

void AI::SetState(int32_t code)
{
    // Death is final for this method, and only SetStateRaw can replace the code. The side effects
    // below run while m_state still holds the old state, and the new code is stored last through
    // the virtual SetStateRaw.
    if (m_state == kStateDead || m_state == code)
        return;
    const int32_t old = m_state;
    m_changed = true;
    m_landedFromClimb = false;
    if (old == kStateWalking)
        m_walkVelocity.x = 0.0f;
    // The old pause is lifted before a new one is considered. Going from the timed idle to hanging
    // therefore resumes the animation first and then pauses it again only if the freeze flag asks
    // for it.
    if (old == kStateTimedIdle || old == kStateHanging)
    {
        m_idlePause = false;
        PauseAnimation(false);
    }
    if (code == kStateWalking || code == kStateClimbing)
        m_stateEntered = true;
    if (code == kStateTimedIdle || code == kStateHanging)
    {
        m_idlePause = true;
        if (GetCurrentAnimation() && m_idleFreezesAnimation)
            PauseAnimation(true);
    }
    m_landedFromClimb =
        (old == kStateClimbing && code == kStateTimedIdle) || (old == kStateFalling && code == kStateHanging);
    // A creature that dies out of the move-animation state makes no death sound, and the count
    // stays as it was.
    if (code == kStateDead && old != kStateMoveAnimation)
    {
        ++m_deathSounds;
        PlaySoundSlot(kSoundDie);
    }
    SetStateRaw(code);
}

void AI::ChangeState(int32_t code)
{
    // A timed idle whose timer has already run below zero cannot be entered again by this route,
    // so the creature stands instead.
    if (m_activity == kActivityTimedIdle && code == kStateTimedIdle && m_idleTimer < 0.0f)
        code = kStateStanding;
    m_pendingState = code;
    // The occupied cell is brought up to date first because the centre is computed from it. With a
    // cell size of 60, column 3 has its centre at 210: a body at 203 is snapped there and enters
    // the state at once, while one at 199 has to centre first and finds the code in
    // m_pendingState.
    WriteOccupiedCell(m_positionCell);
    const float size = CellSize();
    const float centre = static_cast<float>(m_occupiedCell.x) * size + size * 0.5f;
    if (std::fabs(m_position.x - centre) >= 10.0f)
        SetState(kStateCentring);
    else
    {
        m_position.x = centre;
        SetState(code);
        m_walkVelocity.x = 0.0f;
    }
}

void AI::EnterState19(int32_t pending)
{
    // Unlike ChangeState, this neither measures the distance nor snaps the body. The code to enter
    // afterwards is simply left in m_pendingState.
    SetState(kStateToLeftSide);
    m_pendingState = pending;
    WriteOccupiedCell(m_positionCell);
}

void AI::EnterState20(int32_t pending)
{
    SetState(kStateToRightSide);
    m_pendingState = pending;
    WriteOccupiedCell(m_positionCell);
}

void AI::SetActivity(int32_t code)
{
    if (m_activity == kActivityLocked || m_activity == code)
        return;
    m_activity = code;
    m_changed = true;
}

void AI::ResetToIdle(float duration, int32_t activity, int32_t state, bool freezeAnimation)
{
    // The flag must be set before SetState, which reads it to decide whether the animation is
    // paused.
    m_idleFreezesAnimation = freezeAnimation;
    SetState(kStateTimedIdle);
    SetActivity(kActivityTimedIdle);
    m_idleTimer = duration;
    // The idle's own codes are not stored, so restarting a wait with them keeps the state and
    // activity that the first wait was to return to.
    if (state != kStateTimedIdle)
        m_resumeState = state;
    if (activity != kActivityTimedIdle)
        m_resumeActivity = activity;
    m_walkVelocity.x = 0.0f;
}

void AI::EnterIdle(int32_t state, int32_t activity, float duration)
{
    SetActivity(kActivityTimedIdle);
    m_resumeState = state;
    m_resumeActivity = activity;
    // The new duration has to be in place before ChangeState, which would turn the idle into
    // standing if it saw an expired timer. The body may centre first, and the countdown does not
    // run during that time.
    m_idleTimer = duration;
    ChangeState(kStateTimedIdle);
}

void AI::UpdateIdleCountdown(float dt)
{
    // A fall during the wait (a dwarf that dug out the floor it stood on) lands the creature
    // standing or arrived rather than back in the idle state; the wait still runs out then, or
    // the creature would stay in it for good.
    if (m_activity != kActivityTimedIdle ||
        (m_state != kStateTimedIdle && m_state != kStateArrived && m_state != kStateStanding))
        return;
    // If CanLeaveIdle refuses, the timer goes on below zero, and the idle ends on the first frame
    // that allows it.
    m_idleTimer -= dt;
    if (m_idleTimer > 0.0f || !CanLeaveIdle())
        return;
    EndTimedIdle();
}

void AI::EndTimedIdle()
{
    m_idleFreezesAnimation = false;
    // EnterIdle stores its codes unconditionally, so the resume pair can be the idle itself.
    // Returning to that would never end the wait, so the creature goes to standing with no
    // activity.
    if (m_resumeActivity == kActivityTimedIdle && m_resumeState == kStateTimedIdle)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
    else
    {
        SetActivity(m_resumeActivity);
        SetState(m_resumeState);
    }
    // The callback is moved out of the member before it runs, so it may start another idle or set
    // a new callback without destroying itself. It runs after the resume state is set, and
    // whatever state it chooses stands.
    if (std::unique_ptr<IContainer> callback = std::move(m_idleCallback))
        callback->Invoke(IArguments());
}

void AI::SetIdleCallback(IContainer* callback) { m_idleCallback.reset(callback); }

void AI::Stop()
{
    // On a locked creature the activity stays and only the state is reset. On a dead one it is the
    // other way round.
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}

void AI::StartWalking()
{
    m_timeAtPathPoint = 0.0f;
    m_timeMoving = 0.0f;
    SetState(kStateWalking);
}

void AI::SetPlayerControlled(bool on)
{
    if (on != m_playerControlled)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
    m_playerControlled = on;
    if (on)
    {
        // Turning control on drops the path even if it was already on. The cursor is synced
        // straight after the clearing so that it does not refer to points that are gone.
        m_path->Clear();
        SyncPathCursor();
    }
    else
        m_walkVelocity.x = 0.0f;
}

// ---- Life and death ----

bool AI::IsUnavailable() const
{
    return m_held || m_state == kStateDead || m_dead || m_activity == kActivityLocked || !m_active ||
           !IsActiveInHierarchy();
}

void AI::Die()
{
    m_dead = true;
    // Entering the dead state starts the death sound, and StopAllSounds below does not stop that
    // slot. A second call of Die finds the state unchanged, so the sound is not started again.
    SetState(kStateDead);
    m_walkVelocity = vec2f(0.0f, 0.0f);
    m_removable = true;
    StopAllSounds();
    DestroyAllComponents();
    GameObject::Update(0.0f);
}

void AI::Stun()
{
    SetState(kStateStunned);
    SetAnimation(kStunAnimation);
    m_held = true;
}

void AI::EnterFallStun()
{
    SetState(kStateFalling);
    SetAnimation(kAnimFallEnd);
    if (GetCurrentAnimation())
        PlayCurrentAnimation(false);
    m_fallStunned = true;
}

bool AI::RunDeathChecks()
{
    if (m_health.Get() <= 0.0f)
    {
        Die();
        return true;
    }
    const World* world = GetMoveWorld();
    if (!world || m_state == kStateDead)
        return false;
    const bool inBlock = m_collides && m_diesInBlocks &&
                         world->IsCellBlocked(m_positionCell.x, m_positionCell.y, true, false, InvalidCellPosition);
    if (inBlock || m_occupiedCell.y > world->GetHeight())
    {
        // The kind's own Die runs first, and the base version then makes sure that the dead flag,
        // the dead state and the removable flag are set whatever the override does. The death by
        // lost health above leaves all of that to the kind.
        Die();
        AI::Die();
        return true;
    }
    const bool offGrid = m_positionCell.x < 0 || m_positionCell.y < 0 || m_positionCell.x > world->GetWidth() ||
                         m_positionCell.y > world->GetHeight() || m_position.x < 0.0f || m_position.y < -1000.0f;
    if (offGrid)
    {
        if (m_position.y < -1000.0f)
            m_position.y = -500.0f;
        Die();
        AI::Die();
        return true;
    }
    return false;
}

void AI::UpdateTimersAndChecks(float dt)
{
    // 1
    UpdateIdleCountdown(dt);
    // 2
    if (m_dead || m_state == kStateDead)
        return;
    // 3: the path targets. Without a current point the targets keep their values; the checks
    // below still run, so that a creature without a path can die and count its standing time.
    SyncPathCursor();
    // The first point is the cell the path starts from, so a path of two or more points is walked
    // from index 1. A path with a single point keeps index 0 as its target.
    const std::vector<Ref<PathPoint>>& points = m_path->GetPoints();
    if (!points.empty() && m_pathIndex == 0 && points.size() >= 2)
        m_pathIndex = 1;
    if (m_pathIndex >= 0 && static_cast<size_t>(m_pathIndex) < points.size())
    {
        m_hasCurrentPoint = true;
        RefreshPathCells();
    }
    else
        m_hasCurrentPoint = false;
    // 4
    if (RunDeathChecks())
        return;
    // 5
    const bool busy = (m_state >= 2 && m_state <= 9) || m_state == kStateFalling || IsMovementState18To20(m_state) ||
                      m_state == kStateAttacking || m_state == kStateEating || m_state == 43;
    // Standing time grows only when the state is not a busy one and both velocity components are
    // exactly zero. A creature pushed along by its walking velocity in another state counts as
    // moving.
    if (busy || m_walkVelocity.x != 0.0f || m_walkVelocity.y != 0.0f)
        m_standingTime = 0.0f;
    else
        m_standingTime += dt;
    m_timeArrived = m_state == kStateArrived ? m_timeArrived + dt : 0.0f;
    // 6: liquid damage at the occupied cell; water spares the immune, lava burns three times as
    // fast.
    if (const World* world = GetMoveWorld())
    {
        const CellPos at{m_occupiedCell.x, m_occupiedCell.y};
        const bool lava = Water::IsLavaCell(*world, at);
        if (lava || (!m_swimming && Water::GetWaterLevel(*world, at) >= 3))
        {
            m_timeInLiquid += dt;
            if (m_waterDieTime > 0.0f && (lava || !m_waterImmune))
            {
                // With a maximum health of 10 and a water time of 30 s, water takes a third of a
                // point per second and lava one point per second. A water time of zero or less
                // turns off both. The health check has already run in this frame, so health used
                // up here is noticed in the next one.
                const float rate = lava ? m_waterDieTime / 3.0f : m_waterDieTime;
                m_health.Set(m_health.Get() - m_maxHealth.Get() / rate * dt);
            }
        }
        else
            m_timeInLiquid = 0.0f;
    }
    // 7
    if (m_state == kStateWalking && m_followsPath && !m_playerControlled && m_targetCell.x < 0 && m_targetCell.y < 0)
        ChangeState(kStatePathBroken);
    // 8
    if ((!IsActiveMovementState(m_state) && m_state != kStateTimedIdle) ||
        (m_state == kStateWalking && m_positionCell != m_platformCell && m_activity != kActivityTimedIdle))
        m_platform = false;
    if (m_occupiedCell != m_platformCell)
        m_dropping = false;
}

// ---- Animations and sounds ----

void AI::SetAnimation(int32_t index)
{
    if (index == m_animationIndex)
        return;
    constexpr int32_t kSwim = 30;
    // Swimming lays the box on its side. A 30 by 50 creature in cells of 60 changes from 30 by
    // 32.5 to 50 by 30, and the length is capped at 55 so that the box stays shorter than a cell.
    // Both tests need the old index, so it is replaced last. The animation is only selected here,
    // not started.
    if (m_animationIndex == kSwim)
        m_bounds.SetSize(static_cast<float>(m_width), 0.65f * static_cast<float>(m_height));
    if (index == kSwim)
        m_bounds.SetSize(std::min(static_cast<float>(m_height), CellSize() - 5.0f), static_cast<float>(m_width));
    m_animationIndex = index;
}

void AI::PlayCurrentAnimation(bool loop)
{
    if (IAnimation* animation = GetCurrentAnimation())
        animation->Play(loop);
}

void AI::PauseAnimation(bool on)
{
    if (IAnimation* animation = GetCurrentAnimation())
        animation->SetPaused(on);
}

void AI::PlaySoundSlot(int32_t slot)
{
    if (SoundInstance* sound = GetSound(slot))
        sound->Start(m_position, -1.0f, false);
}

void AI::StopAllSounds()
{
    Sounds* sounds = Sounds::InstanceIfExists();
    // The loop starts at 1 to leave the death sound in slot 0 playing when Die calls this. If the
    // sound system does not exist nothing is stopped, but the references are still released.
    for (int32_t slot = 1; slot < kSoundSlots; ++slot)
        if (SoundInstance* sound = GetSound(slot); sound && sounds)
            sounds->StopInstance(sound);
    for (Ref<SoundInstance>& sound : m_sounds)
        sound = Ref<SoundInstance>();
}

// The body step that moves a creature until the creature physics takes over: gravity, the own
// velocities, collisions with the grid, landing and the start of a fall; and the creature's cells
// from its new position.
#include "Source/Game/ai/AI.h"

#include "Source/Game/ai/CollideWithGrid.h"
#include "Source/Game/world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
int32_t BodySignF(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }
CellPos BodyPos(const vec2i& c) { return CellPos{c.x, c.y}; }
} // namespace

// ---- The body step (stand-in of the creature physics) ----

void AI::UpdatePhysics(float dt)
{
    const World* world = GetMoveWorld();
    if (m_dead || m_state == kStateDead)
    {
        m_platform = false;
        m_canSwim = false;
    }
    m_liquidLevel = std::max(m_waterLevel, m_lavaFlag);
    if (!world)
        return;
    const float size = CellSize();
    // Gravity and the own velocities.
    if (m_state == kStateClimbing || m_state == kStateHanging || !m_gravity || m_landedFromClimb)
        m_physicsVelocity = vec2f(0.0f, 0.0f);
    else
        m_physicsVelocity = m_physicsVelocity + m_acceleration * dt;
    vec2f step = m_physicsVelocity * dt;
    if (m_walks && !m_idlePause && !m_dead && !m_landing && !m_fallStunned)
        step = step + m_walkVelocity * dt;
    if (m_state == kStateClimbing)
        m_pushVelocity = vec2f(0.0f, 0.0f);
    else if (!m_idlePause)
        step = step + m_pushVelocity * dt;
    // Platforms carry a body that comes down onto them.
    bool newPlatform = false;
    if (step.y > 0.0f && m_state != kStateClimbing && !m_dropping)
    {
        if (!(m_platform && m_platformCell == m_positionCell) && HasPlatformAt(m_positionCell.x, m_positionCell.y))
        {
            SetPlatformFor(m_positionCell);
            newPlatform = true;
        }
    }
    // A step into a blocked cell goes at most half the box into it.
    m_previousPosition = m_position;
    const vec2i into = CellOfPoint(m_position + step);
    if (!(into == m_positionCell) && world->IsCellBlocked(BodyPos(into), false, false, BodyPos(m_positionCell)))
    {
        const vec2f half = m_bounds.GetSize() * 0.5f;
        float k = 1.0f;
        if (std::fabs(step.x) > half.x && half.x > 0.0f)
            k = std::min(k, half.x / std::fabs(step.x));
        if (std::fabs(step.y) > half.y && half.y > 0.0f)
            k = std::min(k, half.y / std::fabs(step.y));
        step = step * k;
    }
    // The stand-in resolves the two axes one after the other, the vertical first, so that a body
    // resting on a floor slides along it; the creature physics brings its own two-pass resolution.
    m_onGround = false;
    const float boxLift = 0.175f * static_cast<float>(m_height);
    // Pushed-back bodies end this far clear of what they hit, so that the other axis's move does
    // not meet the same cell again through rounding.
    constexpr float kClearance = 0.01f;
    for (int axis = 1; axis >= 0; --axis)
    {
        if (axis == 1)
            m_position.y += step.y;
        else
            m_position.x += step.x;
        if (!m_collides)
            continue;
        m_bounds.SetPosition(m_position.x, m_position.y + boxLift);
        vec2f push(0.0f, 0.0f);
        vec2i side(0, 0);
        if (!CollideWithGrid(CellOfPoint(m_position), m_bounds, push, side, world, m_platform, this, true))
            continue;
        if (axis == 0)
        {
            if (side.x != 0 && push.x > 0.0f)
                m_position.x -= static_cast<float>(side.x) * (push.x + kClearance);
            continue;
        }
        if (side.y == 0 || !(push.y > 0.0f))
            continue;
        m_position.y -= static_cast<float>(side.y) * (push.y + kClearance);
        if (side.y == 1 && step.y >= 0.0f)
        {
            m_dropping = false;
            m_physicsVelocity.y = 0.0f;
            m_walkVelocity.y = 0.0f;
            m_pushVelocity.y = 0.0f;
            m_onGround = true;
            if (m_state == kStateFalling)
            {
                if (!(m_occupiedCell == m_targetCell))
                    m_previousCell = m_occupiedCell;
                SetState(IsMovementState6To8(m_stateBeforeFall) ? kStateWalking : m_stateBeforeFall);
                m_grab = false;
                OnLanded();
            }
            m_fallDistance = 0.0f;
        }
        else if (side.y == -1)
        {
            m_physicsVelocity.y = std::max(m_physicsVelocity.y, 0.0f);
            m_pushVelocity.y = std::max(m_pushVelocity.y, 0.0f);
        }
    }
    m_bounds.SetPosition(m_position.x, m_position.y + boxLift);
    if (newPlatform)
        m_platform = false;
    // Starting to fall.
    const float dy = m_position.y - m_previousPosition.y;
    if (!m_onGround && m_state != kStateClimbing && dy > 0.0f)
        m_fallDistance += dy;
    if (m_state != kStateClimbing && m_state != kStateHanging && m_state != kStateFalling && !m_onLadder && dy > 0.0f &&
        !m_swimming && m_gravity && m_fallDistance > 10.0f && !m_landedFromClimb && m_canFall)
    {
        OnStartFalling(m_state);
        m_stateBeforeFall = m_state;
        SetState(kStateFalling);
        m_fallStunned = false;
        m_landing = false;
        if (!IsMovementState6To8(m_stateBeforeFall))
            m_walkVelocity.x = 0.0f;
    }
    // The sideways push fades.
    const float fade = (m_onGround || m_inLiquid ? 400.0f : 100.0f) * dt;
    if (std::fabs(m_pushVelocity.x) <= fade || std::fabs(m_pushVelocity.x) < 20.0f)
        m_pushVelocity.x = 0.0f;
    else
        m_pushVelocity.x -= static_cast<float>(BodySignF(m_pushVelocity.x)) * fade;
    // Stuck counters.
    if ((m_walkVelocity.x == 0.0f && m_walkVelocity.y == 0.0f) || !m_walks || m_idlePause)
    {
        m_stuckX = 0;
        m_stuckY = 0;
    }
    else
    {
        m_stuckX = (m_walkVelocity.x != 0.0f && m_position.x == m_previousPosition.x) ? m_stuckX + 1 : 0;
        m_stuckY = (m_walkVelocity.y != 0.0f && m_position.y == m_previousPosition.y) ? m_stuckY + 1 : 0;
    }
    (void)size;
}

void AI::UpdateBoundsOnGround()
{
    m_positionCell = CellOfPoint(m_position);
    const vec2i candidate = m_positionCell;
    if (!(candidate == m_occupiedCell))
    {
        const float size = CellSize();
        const BBox square = BBox::FromCornerSize(
            vec2f(static_cast<float>(candidate.x) * size, static_cast<float>(candidate.y) * size), vec2f(size, size));
        const vec2f boxSize = m_bounds.GetSize();
        const float needed = 0.75f * std::min(boxSize.x, size) * std::min(boxSize.y, size);
        const float w =
            std::min(m_bounds.GetMax().x, square.GetMax().x) - std::max(m_bounds.GetMin().x, square.GetMin().x);
        const float h =
            std::min(m_bounds.GetMax().y, square.GetMax().y) - std::max(m_bounds.GetMin().y, square.GetMin().y);
        // A body without a size counts as wholly in the cell its position lies in.
        const bool sized = boxSize.x > 0.0f && boxSize.y > 0.0f;
        if (!sized || (w > 0.0f && h > 0.0f && w * h >= needed))
        {
            m_occupiedCell = candidate;
            m_cellChanged = true;
        }
    }
    if (m_previousCell.x < 0 && m_previousCell.y < 0)
        m_previousCell = m_occupiedCell;
    if (m_cellChanged && m_occupiedCell == m_targetCell)
        UpdatePathProgress();
    SyncTransform();
}

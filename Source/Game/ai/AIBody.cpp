// The creature's body: the liquid measures of its cell, gravity, floating and swimming, the
// collision with the grid, landing with fall damage, the start of a fall, and the creature's
// cells from its new position.
#include "Source/Game/ai/AI.h"

#include "Source/Game/ai/BodyStep.h"
#include "Source/Game/ai/CollideWithGrid.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"

#include <algorithm>
#include <cmath>

namespace
{
int32_t BodySignF(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }
CellPos BodyPos(const vec2i& c) { return CellPos{c.x, c.y}; }
// Water units above a filled unit are followed at most this far (the tallest grid's units).
constexpr int32_t kMaxUnitsFollowed = 1 << 16;
// The deepest liquid the measure counts, in fifths.
constexpr int32_t kMaxDepthCounted = 10;
// A body sinking faster than this into liquid is slowed to it.
constexpr float kLiquidEntrySpeed = 200.0f;
// How long a fall past the fall height keeps the creature down.
constexpr float kFallStunSeconds = 5.0f;
} // namespace

// ---- Liquid measures ----

void AI::UpdateLiquidMeasures()
{
    const World* world = GetMoveWorld();
    if (!world)
        return;
    const float size = CellSize();
    const CellPos here = BodyPos(m_positionCell);
    m_lavaFlag = Water::GetLavaLevel(*world, here);
    m_waterLevel = Water::GetWaterLevel(*world, here);
    const float bottom = static_cast<float>(world->GetHeight()) * size;
    const float unitSize = size / 5.0f;
    m_waterColumn = Water::PointToUnit(*world, m_position);
    if (m_lavaFlag)
    {
        // The top edge of the highest lava cell of the run going up from here.
        int32_t top = here.y;
        while (top > 0 && Water::IsLavaCell(*world, CellPos{here.x, top - 1}))
            --top;
        m_liquidDepth = 5;
        m_surface = static_cast<int32_t>(static_cast<float>(top) * size);
    }
    else if (Water::HasWaterUnitAt(*world, m_waterColumn))
    {
        vec2i top = m_waterColumn;
        for (int32_t i = 0; i < kMaxUnitsFollowed && Water::HasWaterUnitAt(*world, vec2i(top.x, top.y + 1)); ++i)
            ++top.y;
        int32_t depth = 0;
        while (depth < kMaxDepthCounted && Water::HasWaterUnitAt(*world, vec2i(top.x, top.y - depth)))
            ++depth;
        m_liquidDepth = depth;
        m_surface = static_cast<int32_t>(bottom - static_cast<float>(top.y + 1) * unitSize);
    }
    else
    {
        m_liquidDepth = 0;
        const int32_t unit = Water::CellToUnit(*world, here).y;
        m_surface = m_waterLevel == 0
                        ? static_cast<int32_t>(bottom)
                        : static_cast<int32_t>(bottom - static_cast<float>(unit + m_waterLevel) * unitSize);
    }
    m_sense.hold =
        CanClimbAt(here.x, here.y) || Water::HasWaterUnitAt(*world, vec2i(m_waterColumn.x, m_waterColumn.y + 1));
}

// ---- The body step ----

void AI::SplashIntoLiquid()
{
    const World* world = GetMoveWorld();
    const bool liquidHere = world && (Water::HasWaterUnitAt(*world, Water::PointToUnit(*world, m_position)) ||
                                      Water::IsLavaCell(*world, BodyPos(CellOfPoint(m_position))));
    if (!liquidHere)
        return;
    const vec2f at(m_position.x, m_position.y + 0.5f * static_cast<float>(m_height));
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Play(m_fallDistance > 2.0f * CellSize() ? "water_splash_big" : "water_splash", &at, false, false, 1.0f,
                      97, 0.0f, false, true, 0.0f, 0.0f);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("item_drop_w"), m_position, vec2f(0.0f, 0.0f));
    Water::SplashAllWater(m_position, 30.0f, static_cast<float>(m_width));
}

void AI::UpdatePhysics(float dt)
{
    // 1
    if (m_dead || m_state == kStateDead)
    {
        m_platform = false;
        m_canSwim = false;
    }
    // 2
    m_liquidLevel = std::max(m_waterLevel, m_lavaFlag);
    const World* world = GetMoveWorld();
    if (!world)
        return;
    const float halfHeight = 0.5f * static_cast<float>(m_height);
    const float surface = static_cast<float>(m_surface);
    // 3: into the liquid and out of it.
    if (!m_inLiquid && m_position.y > surface && m_liquidDepth >= 3)
    {
        SplashIntoLiquid();
        if (m_liquidDepth > 3)
            m_fallDistance = 0.0f;
        m_inLiquid = true;
        m_walkVelocity.y = 0.0f;
        m_pushVelocity.y = 0.0f;
        m_physicsVelocity.y = std::min(m_physicsVelocity.y, kLiquidEntrySpeed);
        OnEnterLiquid();
    }
    else if (m_inLiquid && m_position.y < surface - halfHeight)
        m_inLiquid = false;
    // 4: liquid brakes the body; a fall ends in it.
    if (m_inLiquid)
    {
        m_fallDistance = 0.0f;
        if (m_physicsVelocity.y > 30.0f)
            m_physicsVelocity.y -= 150.0f * dt;
        else if (m_physicsVelocity.y < -30.0f)
            m_physicsVelocity.y += 150.0f * dt;
        else if (m_state == kStateFalling)
            SetState(IsMovementState6To8(m_stateBeforeFall) ? kStateWalking : m_stateBeforeFall);
    }
    // 5: swimming at the surface, rising toward it.
    bool swim = m_canSwim && m_liquidDepth >= 3 && std::fabs(m_position.y - surface) <= halfHeight &&
                m_state != kStateFalling && m_state != kStateJumpUp && !(m_sense.standable && m_liquidLevel < 3) &&
                !m_diving;
    if (m_state == kStateClimbing && m_walkVelocity.y < 0.0f && m_sense.supported)
        swim = false;
    if (swim && !m_swimming)
        m_swimTime = 0.0f;
    m_swimming = swim;
    if (m_swimming)
    {
        m_diving = false;
        m_fallDistance = 0.0f;
        if (m_walkVelocity.y == 0.0f)
            m_physicsVelocity.y = (surface + 6.0f - m_position.y) * 5.0f;
    }
    else if (m_inLiquid && m_liquidDepth > 3 && m_canSwim && !m_diving && m_walkVelocity.y == 0.0f &&
             m_physicsVelocity.y > -50.0f)
        m_physicsVelocity.y -= 400.0f * dt;
    // 6
    const Config* config = Config::InstanceIfExists();
    const float liquidFactor = m_inLiquid && config ? config->waterslowdown : 1.0f;
    if (m_state == kStateClimbing || m_state == kStateHanging || !m_gravity || m_landedFromClimb)
        m_physicsVelocity = vec2f(0.0f, 0.0f);
    else
        m_physicsVelocity = m_physicsVelocity + m_acceleration * (dt * liquidFactor);
    // 7
    vec2f step = m_physicsVelocity * (dt * liquidFactor);
    const bool walkApplies = m_walks && !m_dead && !m_landing && !m_fallStunned;
    if (walkApplies && !m_idlePause)
        step = step + m_walkVelocity * (dt * liquidFactor);
    if (m_state == kStateClimbing)
        m_pushVelocity = vec2f(0.0f, 0.0f);
    else if (!(m_pushVelocity == vec2f(0.0f, 0.0f)) && !m_idlePause)
        step = step + m_pushVelocity * (dt * liquidFactor);
    if (m_inLiquid && !m_waterImmune)
        m_platform = false;
    // 8: a body coming down onto a platform stands on it.
    bool newPlatform = false;
    const bool divingMover = (m_state == kStateWalking || m_state == kStateFalling) && m_diving;
    const bool movesDown =
        step.y > 0.0f && m_state != kStateClimbing && !m_dropping && !divingMover && !m_dead && m_state != kStateDead;
    if (movesDown && !(m_platform && m_platformCell == m_positionCell) &&
        HasPlatformAt(m_positionCell.x, m_positionCell.y))
    {
        SetPlatformFor(m_positionCell);
        newPlatform = true;
    }
    else if (m_state == kStateStanding)
        m_platform = false;
    // 9: a step into a blocked cell goes at most half the box into it.
    m_previousPosition = m_position;
    const vec2i into = CellOfPoint(m_position + step);
    if (!(into == m_positionCell) && world->IsCellBlocked(BodyPos(into), false, false, BodyPos(m_positionCell)))
        step = BodyStep::ClipToHalfBox(step, m_bounds.GetSize());
    // 10: the move and at most two passes of collision.
    m_position = m_position + step;
    m_onGround = false;
    const float boxLift = 0.175f * static_cast<float>(m_height);
    for (int pass = 0; pass < 2; ++pass)
    {
        m_bounds.SetPosition(m_position.x, m_position.y + boxLift);
        if (!m_collides)
            break;
        vec2f push(0.0f, 0.0f);
        vec2i side(0, 0);
        if (!CollideWithGrid(CollisionCell(), m_bounds, push, side, world, m_platform, this, true))
            break;
        const bool last = push.x == 0.0f || push.y == 0.0f;
        // A body pressed onto the floor goes back up first even when the cell beside its feet
        // reports a deeper sideways push: that cell is the floor's next cell, and taking its push
        // sideways would hold every walker at the first cell edge it meets.
        const bool fromBelow = side.y == 1 && step.y >= 0.0f;
        const bool vertical = push.x <= push.y || fromBelow;
        if (last)
        {
            m_position.x -= static_cast<float>(side.x) * push.x;
            m_position.y -= static_cast<float>(side.y) * push.y;
        }
        else if (vertical)
            m_position.y -= static_cast<float>(side.y) * push.y;
        else
            m_position.x -= static_cast<float>(side.x) * push.x;
        if (fromBelow && push.y > 0.0f && (last || vertical))
        {
            m_dropping = false;
            m_physicsVelocity.y = 0.0f;
            m_walkVelocity.y = 0.0f;
            m_pushVelocity.y = 0.0f;
            m_onGround = true;
            if (m_state == kStateFalling)
                LandFromFall();
            m_fallDistance = 0.0f;
        }
        if (last)
            break;
    }
    // 12
    m_bounds.SetPosition(m_position.x, m_position.y + boxLift);
    if (newPlatform)
        m_platform = false;
    // 13: starting to fall.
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
    // 14: the sideways push fades.
    const float fade = (m_onGround || m_inLiquid ? 400.0f : 100.0f) * dt;
    if (std::fabs(m_pushVelocity.x) <= fade)
        m_pushVelocity.x = 0.0f;
    else
        m_pushVelocity.x -= static_cast<float>(BodySignF(m_pushVelocity.x)) * fade;
    if (std::fabs(m_pushVelocity.x) < 20.0f)
        m_pushVelocity.x = 0.0f;
    // 15: stuck counters.
    if ((m_walkVelocity.x == 0.0f && m_walkVelocity.y == 0.0f) || !walkApplies || m_idlePause)
    {
        m_stuckX = 0;
        m_stuckY = 0;
    }
    else
    {
        m_stuckX = (m_walkVelocity.x != 0.0f && m_position.x == m_previousPosition.x) ? m_stuckX + 1 : 0;
        m_stuckY = (m_walkVelocity.y != 0.0f && m_position.y == m_previousPosition.y) ? m_stuckY + 1 : 0;
    }
}

vec2i AI::CollisionCell() const
{
    // The grid test looks at the nine cells around this cell, so the row below it has to hold
    // the floor the box stands on. For a body up to two cells tall that is the position's own
    // cell; a taller body's box reaches past that row, and its floor would go unseen until the
    // body had sunk into it (a giant on flat ground fell again at every longer step). Such a body
    // is tested from the row above its feet.
    vec2i cell = CellOfPoint(m_position);
    const float size = CellSize();
    if (size > 0.0f)
    {
        const int32_t feetRow = static_cast<int32_t>(std::floor(m_bounds.GetMax().y / size));
        cell.y = std::max(cell.y, feetRow - 1);
    }
    return cell;
}

void AI::LandFromFall()
{
    if (!(m_occupiedCell == m_targetCell))
        m_previousCell = m_occupiedCell;
    SetState(m_stateBeforeFall);
    m_grab = false;
    m_lastFall = static_cast<int32_t>(std::ceil(m_fallDistance / CellSize()));
    OnLanded();
    if (m_liquidDepth >= 3)
        return;
    if (m_lastFall > m_fallHeight)
    {
        // Stunned: a timed idle that resumes what the creature did, and the damage of the cells
        // fallen too far, at most a quarter of the maximum health.
        ResetToIdle(kFallStunSeconds, m_activity, m_state, false);
        m_fallStunned = true;
        const float beyond = static_cast<float>(m_lastFall - m_fallHeight);
        m_health.Set(m_health.Get() - std::min(0.25f * m_maxHealth.Get(), beyond));
    }
    else if (m_fallDistance > (m_stateBeforeFall == kStateWalking ? 40.0f : 10.0f))
        m_landing = true;
}

void AI::UpdateBoundsOnGround()
{
    // 1
    m_positionCell = CellOfPoint(m_position);
    const float size = CellSize();
    vec2i candidate = m_positionCell;
    if (m_swimming && size > 0.0f)
        candidate.y = static_cast<int32_t>(static_cast<float>(m_surface) / size);
    // 2
    if (m_cellFollowsPosition && !(candidate == m_occupiedCell))
    {
        const BBox square = BBox::FromCornerSize(
            vec2f(static_cast<float>(m_positionCell.x) * size, static_cast<float>(m_positionCell.y) * size),
            vec2f(size, size));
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
            WriteOccupiedCell(candidate);
            m_cellChanged = true;
        }
    }
    // 3
    if (m_previousCell.x < 0 && m_previousCell.y < 0)
        m_previousCell = m_occupiedCell;
    // 4
    if (m_cellChanged)
    {
        if (m_occupiedCell == m_targetCell)
            UpdatePathProgress();
        // A block underfoot that works through an instance gets it when a creature steps on it.
        World* world = GetMoveWorld();
        BlocksManager* blocks = BlocksManager::InstanceIfExists();
        const CellPos below{m_occupiedCell.x, m_occupiedCell.y + 1};
        if (world && blocks && world->IsInside(below) && !blocks->GetInstanceAt(below))
            if (const int32_t type = world->GetFrontBlockIndex(below.x, below.y); type >= 0)
                blocks->OnBlockPlaced(below, type, true);
    }
    // 5
    SyncTransform();
}

// The simple rigid body's parameters and physics step.
#include "Source/Game/ai/RigidBodySimplyfied.h"

#include "Source/Game/ai/BodyStep.h"
#include "Source/Game/ai/CollideBoxWithCells.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/Random.h"

#include <cmath>

// Moves an object under gravity and makes it bounce off blocked cells. FixedUpdate turns velocity
// into a move of the transform, then has CollideBoxWithCells measure the overlap; Collide pushes
// the body out and rewrites the velocity for the next step. The callback lists run between
// measuring and response, and the exit list on the first step without contact. Velocity is shared
// with outside code, which may change it between steps.
REGISTER_GAME_BEHAVIOUR(RigidBodySimplyfied)

namespace
{
float BodyLength(const vec2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float BodyLengthSquared(const vec2f& v) { return v.x * v.x + v.y * v.y; }

void ReadBodyVector(const GameBehaviour& behaviour, const char* name, vec2f& value)
{
    const String& text = behaviour.GetParam(HashString(name));
    if (!text.empty())
        value = text.ToVec2f(',', value);
}

// Cell of a world coordinate as the tunnelling guard takes it: truncated, then divided with
// truncation; coordinates too far out to convert fall on a cell far outside every grid.
int32_t TunnelGuardCell(float v, int32_t size)
{
    // Written as a negation so that NaN, which fails both comparisons, is caught too; converting
    // such values to an integer would be undefined.
    if (!(v > -2.0e9f && v < 2.0e9f))
        return INT32_MIN / 2;
    // Truncation goes towards zero: with a size of 20, both 5 and -5 fall on cell 0.
    return static_cast<int32_t>(v) / size;
}

void CallContacts(const std::vector<RigidBodySimplyfied::ContactCallback>& callbacks, const vec2f& depth)
{
    // By index: a callback may add another one.
    for (size_t i = 0; i < callbacks.size(); ++i)
        if (callbacks[i])
            callbacks[i](depth);
}
} // namespace

RigidBodySimplyfied::RigidBodySimplyfied() = default;

void RigidBodySimplyfied::Awake()
{
    const String& damping = GetParam(HashString("dampingByWater"));
    if (!damping.empty())
        m_dampingByWater = damping == "true";
    ReadBodyVector(*this, "bounceRatio", m_bounceRatio);
    ReadBodyVector(*this, "randomBounce", m_randomBounce);
    ReadBodyVector(*this, "bounceVelocityClamp", m_bounceVelocityClamp);
    ReadBodyVector(*this, "velocityDamping", m_velocityDamping);
    ReadBodyVector(*this, "gravity", m_gravity);
    const String& maxVelocity = GetParam(HashString("max_velocity"));
    // Zero keeps the default cap, while a negative value is stored and switches the cap off, since
    // FixedUpdate applies it only above zero.
    if (const float value = maxVelocity.empty() ? 0.0f : EngStrToFloat(maxVelocity.c_str()); value != 0.0f)
        m_maxVelocity = value;
}

void RigidBodySimplyfied::FixedUpdate(float step)
{
    GameObject* owner = GetOwner();
    Transform* transform = GetTransform();
    const World* world = owner ? owner->GetWorld() : nullptr;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!owner || !transform || !grid || grid->GetCellSize() <= 0)
        return;
    // Read before the move, because both the tunnelling guard and the crushing test need the cell
    // the step began in.
    const vec2i startCell = transform->GetCell();
    const int32_t size = grid->GetCellSize();

    // Velocity changes before position: with gravity 400 and a step of 0.02, a resting body gains
    // 8 units per second and moves 0.16 units in this same step.
    m_velocity = m_velocity + m_gravity * step;
    // Both components shrink by one factor, so the direction stays: (1200, 1600) has length 2000
    // and under a cap of 999 becomes (599.4, 799.2).
    if (m_maxVelocity > 0.0f && BodyLengthSquared(m_velocity) > m_maxVelocity * m_maxVelocity)
        m_velocity = m_velocity * (m_maxVelocity / BodyLength(m_velocity));
    vec2f delta = m_velocity * step;
    const vec2f start = transform->GetPosition();
    m_lastPosition = start;

    // A step must not carry the body through a blocked cell: it moves at most half its box.
    const CellPos target{TunnelGuardCell(start.x + delta.x, size), TunnelGuardCell(start.y + delta.y, size)};
    const CellPos from{startCell.x, startCell.y};
    if (!(target == from) && grid->IsCellBlocked(target.x, target.y, false, false, from))
    {
        const BBox& box = owner->GetSizeRect();
        delta = BodyStep::ClipToHalfBox(delta, vec2f(box.GetWidth(), box.GetHeight()));
    }
    transform->Translate(delta);
    // The collision test below reads the size rectangle, not the transform, so it has to follow
    // the move first.
    owner->SyncSizeToTransform();

    const vec2f now = transform->GetPosition();
    // Only the passage from a dry unit to a wet one counts, so a body that stays under water is
    // not halved again on each step.
    if (!Water::HasWaterUnitAt(*world, Water::PointToUnit(*world, m_lastPosition)) &&
        Water::HasWaterUnitAt(*world, Water::PointToUnit(*world, now)))
    {
        // Chosen before the damping below: a body entering at 100 splashes big, then goes on at
        // 50.
        const char* splash =
            BodyLengthSquared(m_velocity) > kBigSplashSpeed * kBigSplashSpeed ? "water_splash_big" : "water_splash";
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Play(splash, &now, false, false, 1.0f, 97, 0.5f, false, true, 0.0f, 4.0f);
        if (m_dampingByWater)
            m_velocity = m_velocity * 0.5f;
    }

    vec2f depth(0.0f, 0.0f);
    vec2i direction(0, 0);
    if (CollideBoxWithCells(owner->GetSizeRect(), m_velocity, depth, direction, *world))
    {
        if (!m_inContact)
        {
            // Set before the callbacks run, so that IsInContact already holds inside them.
            m_inContact = true;
            CallContacts(m_enterCallbacks, depth);
        }
        if (!m_collided)
        {
            m_collided = true;
            CallContacts(m_firstCollisionCallbacks, depth);
        }
        // Runs before Collide, so callbacks still see the impact velocity and not the bounced one.
        CallContacts(m_collisionCallbacks, depth);
        Collide(depth, direction, step);
    }
    else if (m_inContact)
    {
        m_inContact = false;
        CallContacts(m_exitCallbacks, vec2f(0.0f, 0.0f));
    }

    // A block built into the cell the body started from crushes it.
    if (grid->IsCellBlocked(from.x, from.y, false, false, InvalidCellPosition))
        GameObject::Destroy(owner);
}

// The order matters: friction first, then the bounce, then the random kick, which depends on what
// friction left, and last the clamp that ends small bounces.
void RigidBodySimplyfied::Collide(const vec2f& depth, const vec2i& direction, float step)
{
    // Direction (0, 1) with depth (0, 3) gives a push of (0, -3). A zero component means that axis
    // was not hit, which the tests below rely on.
    const vec2f push(-static_cast<float>(direction.x) * depth.x, -static_cast<float>(direction.y) * depth.y);
    GetTransform()->Translate(push);
    // Friction along the contact, from the velocity before this contact. A body at rest has no
    // direction to brake along and is not braked.
    const float speed = BodyLength(m_velocity);
    // Braking is shared out by the direction of travel: velocity (30, 40), damping 2000 and step
    // 0.02 give kx = 0.6 * 40 = 24, leaving 6 along x after a vertical push.
    const float kx = speed > 0.0f ? m_velocity.x / speed * m_velocityDamping.x * step : 0.0f;
    const float ky = speed > 0.0f ? m_velocity.y / speed * m_velocityDamping.y * step : 0.0f;
    // Friction larger than the speed stops the body instead of reversing it.
    if (push.y != 0.0f)
        m_velocity.x = std::fabs(m_velocity.x) > std::fabs(kx) ? m_velocity.x - kx : 0.0f;
    if (push.x != 0.0f)
    {
        m_velocity.y = std::fabs(m_velocity.y) > std::fabs(ky) ? m_velocity.y - ky : 0.0f;
        m_velocity.x = -m_velocity.x * m_bounceRatio.x;
    }
    if (push.y != 0.0f)
        m_velocity.y = -m_velocity.y * m_bounceRatio.y;
    const float after = BodyLength(m_velocity);
    // The kick is only for a body with no sideways speed left, and it scales with the speed
    // remaining after the bounce.
    if (push.y != 0.0f && m_randomBounce.x > 0.0f && m_velocity.x == 0.0f)
    {
        const float sign = static_cast<float>(Random::Int(2) * 2 - 1);
        const float r = Random::Float();
        m_velocity.x += r * m_randomBounce.x * after * sign;
    }
    if (push.x != 0.0f && m_randomBounce.y > 0.0f && m_velocity.y == 0.0f)
    {
        const float sign = static_cast<float>(Random::Int(2) * 2 - 1);
        const float r = Random::Float();
        m_velocity.y += r * m_randomBounce.y * after * sign;
    }
    // Clamps both axes on every contact, whichever was hit. With the defaults a landing at 100
    // rebounds at 70, which is below 80, so the body comes to rest; a slide slower than 80 stops
    // as well.
    if (m_bounceVelocityClamp.x > std::fabs(m_velocity.x))
        m_velocity.x = 0.0f;
    if (m_bounceVelocityClamp.y > std::fabs(m_velocity.y))
        m_velocity.y = 0.0f;
}

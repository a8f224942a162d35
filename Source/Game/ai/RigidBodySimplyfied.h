// The simple physical body of a game object: gravity, blocked cells, bounces, water and crushing.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/Vec2.h"

#include <functional>
#include <vector>

class RigidBodySimplyfied : public GameBehaviour
{
public:
    // Contact callbacks receive the penetration depth of the step ((0, 0) for leaving contact).
    using ContactCallback = std::function<void(const vec2f& depth)>;

    // Speeds above this (units per second) splash big when entering water.
    static constexpr float kBigSplashSpeed = 60.0f;

    RigidBodySimplyfied();

    // Reads the parameters (see the fields); absent, empty or zero values keep the defaults.
    void Awake() override;
    // One physics step: gravity, the speed cap, the move guarded against tunnelling, the water
    // entry splash, the contact response with its callbacks, and the crushing test of the cell
    // the step started in. Nothing without an owner or a world.
    void FixedUpdate(float step) override;

    void AddVelocity(const vec2f& v) { m_velocity = m_velocity + v; }

    // Public state: other code sets the velocity and adds callbacks, which run in list order.
    vec2f m_velocity{0.0f, 0.0f};
    std::vector<ContactCallback> m_collisionCallbacks;
    std::vector<ContactCallback> m_enterCallbacks;
    std::vector<ContactCallback> m_exitCallbacks;
    // Called at the first block collision of the body's life only (a projectile's impact).
    std::vector<ContactCallback> m_firstCollisionCallbacks;

    bool IsInContact() const { return m_inContact; }
    const vec2f& GetLastPosition() const { return m_lastPosition; }
    bool IsDampedByWater() const { return m_dampingByWater; }
    const vec2f& GetBounceRatio() const { return m_bounceRatio; }
    const vec2f& GetRandomBounce() const { return m_randomBounce; }
    const vec2f& GetBounceVelocityClamp() const { return m_bounceVelocityClamp; }
    const vec2f& GetVelocityDamping() const { return m_velocityDamping; }
    void SetBounceRatio(const vec2f& ratio) { m_bounceRatio = ratio; }
    void SetVelocityDamping(const vec2f& damping) { m_velocityDamping = damping; }
    const vec2f& GetGravity() const { return m_gravity; }
    void SetGravity(const vec2f& gravity) { m_gravity = gravity; }
    // Whether the body has met a block at least once.
    bool HasCollided() const { return m_collided; }
    float GetMaxVelocity() const { return m_maxVelocity; }

private:
    // The contact response of step 8 once a collision is reported.
    void Collide(const vec2f& depth, const vec2i& direction, float step);

    bool m_dampingByWater = true;
    vec2f m_bounceRatio{0.7f, 0.7f};
    vec2f m_randomBounce{0.0f, 0.0f};
    vec2f m_bounceVelocityClamp{80.0f, 80.0f};
    vec2f m_velocityDamping{2000.0f, 2000.0f};
    vec2f m_gravity{0.0f, 400.0f};
    float m_maxVelocity = 999.0f;
    vec2f m_lastPosition{0.0f, 0.0f};
    bool m_inContact = false;
    bool m_collided = false;
};

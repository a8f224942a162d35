// Aims and fires a skeletal cannon at a target point: the barrel bone turns until a simulated
// ballistic shot lands close to the target's height, the shot spawns the configured projectile
// along the barrel at the animation's attack event, and each shot takes one unit of ammunition,
// which the cannon's record keeps.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AnimationBehaviour;
class SpineAnimationEntity;
namespace Skel
{
class Bone;
}

class CannonBehaviour : public GameBehaviour, public Behaviour::Debugger
{
public:
    static constexpr float kCellUnits = 60.0f;
    static constexpr float kDefaultMaxAmmunition = 10.0f;
    static constexpr float kDefaultMaxDistance = 20.0f;
    static constexpr float kStep = 0.05f;
    static constexpr int32_t kMaxSteps = 1000;
    // The shot lands close enough within this many units of the target's height.
    static constexpr float kHitTolerance = 30.0f;
    // Degrees per second the barrel turns, and the most it turns before the target is dropped.
    static constexpr float kTurnSpeed = 10.0f;
    static constexpr float kMaxAngle = 70.0f;
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr int32_t kDebugLayer = 98;

    CannonBehaviour();
    ~CannonBehaviour() override;

    // "max_distance" (cells) and "max_ammunition"; the "projectile_behaviours" list.
    void Awake() override;
    // Finds the animation (a cannon without one logs it and never acts), enters "idle", keeps the
    // barrel bone's rotation and the skeleton's flip.
    void Start() override;
    // By the animation's state: follow the bone and ask to reload on a target; aim; fire at the
    // animation's events; leave the warning once there is ammunition again.
    void Update(float dt) override;
    // The ammunition alone, without the enabled byte.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The simulated shot at the barrel's angle towards a target at x: points every 0.05 s from
    // the muzzle until it runs past the maximum distance or crosses the target's vertical (which
    // ends it at the crossing point), at most 1000 points.
    void ComputeTrajectory(float targetX);

    const vec2f& GetTarget() const { return m_target; }
    void SetTarget(const vec2f& target) { m_target = target; }
    bool HasTarget() const { return !(m_target.x == 0.0f && m_target.y == 0.0f); }
    float GetAmmunition() const { return m_ammunition; }
    void SetAmmunition(float ammunition) { m_ammunition = ammunition; }
    float GetMaxAmmunition() const { return m_maxAmmunition; }
    void SetMaxAmmunition(float ammunition) { m_maxAmmunition = ammunition; }
    float GetMaxDistance() const { return m_maxDistance; }
    float GetBarrelAngle() const { return m_angle; }
    void SetBarrelAngle(float degrees) { m_angle = degrees; }
    const std::vector<vec2f>& GetTrajectory() const { return m_trajectory; }
    const BehaviourSetDesc& GetProjectileBehaviours() const { return m_projectiles; }
    AnimationBehaviour* GetAnimation() const { return m_animation; }

private:
    // Where the shot leaves: half a cell below the cannon plus the muzzle bone's offset.
    vec2f MuzzlePoint(int32_t facing) const;
    SpineAnimationEntity* Skeleton() const;
    // The shot at the attack event: the projectile on a new object, one unit of ammunition.
    void Fire();
    void LightOn();
    void LightOff();

    vec2f m_target{0.0f, 0.0f};
    float m_ammunition = 0.0f;
    float m_maxAmmunition = kDefaultMaxAmmunition;
    float m_maxDistance = kDefaultMaxDistance * kCellUnits;
    BehaviourSetDesc m_projectiles;
    float m_angle = 0.0f;
    float m_initialRotation = 0.0f;
    bool m_flip = false;
    std::vector<vec2f> m_trajectory;
    AnimationBehaviour* m_animation = nullptr;
    Skel::Bone* m_barrel = nullptr;
};

// A heavy ball fired by a cannon: launched along its direction, it damages the attackables its
// swept box passes while fast, knocks creatures back (less for creatures of much health), slows
// with every creature it hits, and once it lies still it fades out and goes.
#pragma once

#include "Source/Game/combat/IProjectile.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/QuadTree.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class GameObject;
class RigidBodySimplyfied;
class qoMPImage;

class CannonBall : public GameBehaviour, public IProjectile
{
public:
    static constexpr int32_t kDrawLayer = 79;
    static constexpr int32_t kEffectLayer = 97;
    // Below this speed the ball comes to rest; at or above the damage speed it hurts.
    static constexpr float kRestSpeed = 5.0f;
    static constexpr float kDamageSpeed = 100.0f;
    // Above this speed its first impact plays "hit_effect".
    static constexpr float kHitEffectSpeed = 300.0f;
    static constexpr float kRestSeconds = 2.0f;
    static constexpr float kImpactGravity = 400.0f;
    static constexpr float kPushLift = -200.0f;

    CannonBall();
    ~CannonBall() override;

    // The rigid body, the image, the keys of the table, and the object's size.
    void Awake() override;
    // The impact callback and the launch velocity along the direction.
    void Start() override;
    // Rests, damages and pushes, or counts its last seconds down.
    void Update(float dt) override;
    // The image on its layer while its cell is in view, fading over its last second.
    void Render() override;

    void SetDirection(const vec2f& direction) override { m_direction = direction; }

    // The knock-back speed for a creature of the health: the push velocity in the ball's
    // horizontal direction, reduced above the push health by (1 - push health / health) × ratio.
    float PushFor(float ballVelocityX, float health) const;

    const vec2f& GetDirection() const { return m_direction; }
    float GetRestTimer() const { return m_restTimer; }
    RigidBodySimplyfied* GetBody() const { return m_body; }
    float GetBallSize() const { return m_ballSize; }
    float GetStartVelocity() const { return m_startVelocity; }
    int32_t GetTargetMask() const { return m_targets; }

private:
    void OnImpact();
    void HitAlongTheWay();

    float m_ballSize = 20.0f;
    float m_startVelocity = 900.0f;
    float m_damage = 0.0f;
    float m_pushVelocity = 80.0f;
    float m_enemyDamping = 0.8f;
    float m_pushHealth = 10.0f;
    float m_pushRatio = 1.0f;
    int32_t m_targets = 0;

    vec2f m_direction{1.0f, 0.0f};
    RigidBodySimplyfied* m_body = nullptr;
    Ref<qoMPImage> m_image;
    float m_restTimer = -1.0f;
    vec2f m_lastPosition{0.0f, 0.0f};
    // The creatures already hit, compared by address only and never reached through.
    std::vector<const GameObject*> m_hit;
    QuadTrees::QuadTree::PointList m_found;
};

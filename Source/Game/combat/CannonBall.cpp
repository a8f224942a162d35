// The cannon ball: launch, impact, damage and knock-back while fast, rest and fade.
#include "Source/Game/combat/CannonBall.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/RangeAttackBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/qoMPImage.h"
#include "Tarnex/portable/Portable.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

// Awake reads the parameters and finds the rigid body, Start gives that body its launch velocity,
// and from then on the body's speed decides what each Update does. While fast, the ball searches a
// box around its last step for victims, and every creature it strikes takes a share of its speed,
// so the hits themselves bring it towards rest. m_restTimer holds the phase: -1 while moving,
// otherwise the seconds left, which Update counts down and Render turns into opacity. The
// direction has to be set before Start, which reads it once.
REGISTER_GAME_BEHAVIOUR(CannonBall)

namespace
{
// The value, or the default when it is absent or reads as 0.
float BallNumber(const String& text, float def)
{
    // A written 0 counts as absent, so it cannot switch a default off: "ball_enemy_dampig" at 0
    // still gives 0.8. Infinite and NaN values fall back too.
    const float value = text.empty() ? 0.0f : EngStrToFloat(text.c_str());
    return value == 0.0f || !std::isfinite(value) ? def : value;
}

// The first behaviour of the object whose class is exactly the rigid body.
RigidBodySimplyfied* ExactBody(GameObject* owner)
{
    if (owner)
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if (behaviour && typeid(*behaviour) == typeid(RigidBodySimplyfied))
                return static_cast<RigidBodySimplyfied*>(behaviour);
    return nullptr;
}

// Left squared so that callers compare it with a squared limit and need no root: a limit of 300
// becomes 90000.
float BallSpeedSquared(const vec2f& v) { return v.x * v.x + v.y * v.y; }
} // namespace

CannonBall::CannonBall() = default;

CannonBall::~CannonBall() = default;

void CannonBall::Awake()
{
    // Stays null when the object has no such body; Start and Update then return early.
    m_body = ExactBody(GetOwner());
    const String& image = GetParam(HashString("ball_image"));
    m_image = Ref<qoMPImage>(image.empty() ? nullptr : qoMPImage::Create(image));
    m_ballSize = BallNumber(GetParam(HashString("ball_size")), 20.0f);
    m_startVelocity = BallNumber(GetParam(HashString("start_velocity")), 900.0f);
    m_damage = BallNumber(GetParam(HashString("ball_damage")), 0.0f);
    m_pushVelocity = BallNumber(GetParam(HashString("ball_push_velocity")), 80.0f);
    m_enemyDamping = BallNumber(GetParam(HashString("ball_enemy_dampig")), 0.8f);
    m_pushHealth = BallNumber(GetParam(HashString("push_decrease_healt")), 10.0f);
    m_pushRatio = BallNumber(GetParam(HashString("push_decrease_ratio")), 1.0f);
    m_targets = RangeAttackBehaviour::ReadTargetMask(GetParam(HashString("targets")));
    // HitAlongTheWay takes its margin from this rectangle, so the size must be in place before the
    // first sweep.
    if (GameObject* owner = GetOwner())
        owner->GetSizeRect().SetSize(m_ballSize, m_ballSize);
}

void CannonBall::Start()
{
    if (!m_body)
        return;
    // OnImpact uses m_body unchecked because it is hooked up only here, after the null test. The
    // callback holds a bare this, so it must not run once the ball is gone.
    m_body->m_firstCollisionCallbacks.push_back([this](const vec2f&) { OnImpact(); });
    m_body->m_velocity = m_direction * m_startVelocity;
}

void CannonBall::OnImpact()
{
    m_body->SetGravity(vec2f(0.0f, kImpactGravity));
    if (BallSpeedSquared(m_body->m_velocity) > kHitEffectSpeed * kHitEffectSpeed && GetTransform())
        if (Effecter* effecter = Effecter::InstanceIfExists())
        {
            const vec2f at = GetTransform()->GetPosition();
            effecter->Play("hit_effect", &at, false, false, 4.0f, kEffectLayer, 0.0f, true, true, 0.0f, 0.0f);
        }
}

float CannonBall::PushFor(float ballVelocityX, float health) const
{
    // A ball with no horizontal speed gives sign 0 and therefore no sideways push.
    const float sign = ballVelocityX > 0.0f ? 1.0f : (ballVelocityX < 0.0f ? -1.0f : 0.0f);
    float push = sign * m_pushVelocity;
    // With the defaults and a ball moving right, health 40 gives 80 - (1 - 10 / 40) × 80 × 1 = 20,
    // while health 10 or less takes the full 80.
    if (health > m_pushHealth)
        push = push - (1.0f - m_pushHealth / health) * push * m_pushRatio;
    return push;
}

void CannonBall::Update(float dt)
{
    GameBehaviour::Update(dt);
    if (!m_body || !GetTransform())
        return;
    const float speedSquared = BallSpeedSquared(m_body->m_velocity);
    // Exact comparison works because -1 is stored as a marker and not computed.
    if (m_restTimer == -1.0f)
    {
        // 1.
        if (speedSquared < kRestSpeed * kRestSpeed)
        {
            // The current frame is already taken off: a dt of 0.02 starts the countdown at 1.98.
            m_restTimer = kRestSeconds - dt;
            return;
        }
        // 2.
        const vec2f now = GetTransform()->GetPosition();
        // Zero means no position is known yet. Without this the first box would stretch from the
        // world's origin to the ball.
        if (m_lastPosition.x == 0.0f && m_lastPosition.y == 0.0f)
            m_lastPosition = now;
        if (speedSquared >= kDamageSpeed * kDamageSpeed)
            HitAlongTheWay();
        // Kept up to date below the damage speed as well, so a sweep covers one step only.
        m_lastPosition = now;
        return;
    }
    // 3.
    if (m_restTimer <= 0.0f)
        GameObject::Destroy(GetOwner());
    else
        m_restTimer -= dt;
}

void CannonBall::HitAlongTheWay()
{
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    GameObject* owner = GetOwner();
    if (!tree || !owner)
        return;
    // The box from the last position to this one, widened by twice the ball's size each way.
    const vec2f now = GetTransform()->GetPosition();
    const vec2f size = owner->GetSizeRect().GetSize();
    // With size 20, a step from (100, 50) to (115, 50) gives the corners (60, 10) and (155, 90).
    const vec2f low(std::min(m_lastPosition.x, now.x) - 2.0f * size.x,
                    std::min(m_lastPosition.y, now.y) - 2.0f * size.y);
    const vec2f high(std::max(m_lastPosition.x, now.x) + 2.0f * size.x,
                     std::max(m_lastPosition.y, now.y) + 2.0f * size.y);
    m_found.clear();
    tree->QueryRect(BBox::FromPoints(low, high), m_found, ~0u);
    for (QuadTrees::IQuadTreePoint* point : m_found)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        GameObject* object = transform ? transform->GetOwner() : nullptr;
        auto* victim = dynamic_cast<IEnemyBase*>(object);
        if (!victim || object == owner || std::find(m_hit.begin(), m_hit.end(), object) != m_hit.end() ||
            !victim->IsType(m_targets))
            continue;
        // Damage comes before the push, so the health handed to PushFor is read after this hit.
        victim->ApplyDamage(nullptr, m_damage, 0);
        // Only creatures are knocked back and remembered; anything else is hit again while the
        // box still meets it.
        if (auto* creature = dynamic_cast<AI*>(object))
        {
            creature->AddImpulse(vec2f(PushFor(m_body->m_velocity.x, creature->GetHealth()), kPushLift));
            // At damping 0.8 a speed of 900 drops to 180, then to 36 at the second creature. The
            // speed is not tested again inside the loop, so others found in the same box are still
            // hit; the next Update stops the sweeps.
            m_body->m_velocity = m_body->m_velocity - m_body->m_velocity * m_enemyDamping;
            m_hit.push_back(object);
        }
    }
}

void CannonBall::Render()
{
    if (!m_image || !GetTransform() || !Render::InstanceIfExists())
        return;
    const IGameWorld* world = IGameWorld::Of(GetOwner() ? GetOwner()->GetWorld() : nullptr);
    const vec2f at = GetTransform()->GetPosition();
    Frustum* frustum = Frustum::InstanceIfExists();
    if (!world || !frustum || !frustum->IsCellVisible(GetTransform()->GetCell()))
        return;
    const vec2f offset = world->GetCameraOffset();
    // Opaque until one second is left: 2 seconds would give 510 and is clamped to 255, half a
    // second gives 127.
    const float alpha = m_restTimer == -1.0f ? 255.0f : std::clamp(255.0f * m_restTimer, 0.0f, 255.0f);
    // The world's light at the ball is not reachable from here yet: the ball is drawn untinted.
    PushFnDrawer(
        kDrawLayer,
        [image = m_image, at, offset, size = m_ballSize] {
            // Works on copied values and its own image reference, so it does not reach back into
            // the ball. An image that is not ready skips this frame.
            if (!image->Precache())
                return;
            // The longer side is fitted to the ball's size: a 64 by 32 image at size 20 is scaled
            // by 0.3125. An image of no size keeps scale 1, which avoids a division by zero.
            const float side = static_cast<float>(std::max(image->GetSize().x, image->GetSize().y));
            const float scale = side > 0.0f ? size / side : 1.0f;
            image->DrawScaled(vec2f(at.x + offset.x - side * scale * 0.5f, at.y + offset.y - side * scale * 0.5f), 0.0f,
                              vec2f(scale, scale), 0);
        },
        Color4i(255, 255, 255, static_cast<int32_t>(alpha)));
}

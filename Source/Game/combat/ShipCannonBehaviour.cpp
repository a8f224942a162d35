// The pirate ship's fire control.
#include "Source/Game/combat/ShipCannonBehaviour.h"

#include "Source/Game/combat/CannonBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Random.h"

#include <chrono>

// Gives the ship's cannon a new order at random intervals. Update runs the countdown and raises
// the ready flag when it ends; a task repeating every five seconds calls Check, which spends the
// flag once the cannon has no target. An order can therefore come some seconds after the countdown
// has ended. The countdown starts over without waiting for the cannon, so several endings during
// one long engagement count as a single order.
REGISTER_GAME_BEHAVIOUR(ShipCannonBehaviour)

void ShipCannonBehaviour::Awake()
{
    const String& interval = GetParam(HashString("interval"));
    m_interval = interval.empty() ? vec2f(5.0f, 10.0f) : interval.ToVec2f(',', vec2f(5.0f, 10.0f));
}

float ShipCannonBehaviour::DrawCountdown() const
{
    // Minutes become seconds here: with 5,10 and a draw of 0.5 the result is (5 + 0.5 x 5) x 60 =
    // 450.
    return (m_interval.x + Random::Float() * (m_interval.y - m_interval.x)) * 60.0f;
}

void ShipCannonBehaviour::Start()
{
    // 1.
    m_animation = GetOwner() ? GetOwner()->GetComponent<AnimationBehaviour>() : nullptr;
    m_cannon = GetOwner() ? GetOwner()->GetComponent<CannonBehaviour>() : nullptr;
    // 2. The countdown display takes its place from its own "offset": it lives above this layer.
    // 3.
    m_countdown = DrawCountdown();
    // 4.
    GetScheduler().Schedule([] { return std::chrono::milliseconds(5000); },
                            [this](tsc::TaskContext context) {
                                Check();
                                context.Repeat();
                            });
}

void ShipCannonBehaviour::Check()
{
    if (!m_ready || !m_animation || !m_cannon || m_cannon->HasTarget())
        return;
    const IGameWorld* world = IGameWorld::Of(GetOwner() ? GetOwner()->GetWorld() : nullptr);
    if (!world)
        return;
    // Spent only after the world is found, so a check without one leaves the ship ready for the
    // next check.
    m_ready = 0;
    const CellPos& home = world->GetHomeCell();
    // The cell's corner plus half a cell of 60 units: home column 10 gives x = 630.
    m_cannon->SetTarget(vec2f(static_cast<float>(home.x) * 60.0f + 30.0f, static_cast<float>(home.y) * 60.0f + 30.0f));
}

void ShipCannonBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    if (m_cannon)
    {
        m_cannon->SetMaxAmmunition(kUnlimitedAmmunition);
        m_cannon->SetAmmunition(kUnlimitedAmmunition);
    }
    if (s_discover && GetTransform())
        s_discover(GetTransform()->GetCell(), HashString("pirate_ship"));
    m_countdown -= dt;
    if (m_countdown <= 0.0f)
    {
        m_ready = 1;
        m_countdown = DrawCountdown();
    }
}

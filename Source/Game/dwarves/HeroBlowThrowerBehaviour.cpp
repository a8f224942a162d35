// The blow-throwing hero: throws, freezing missiles and the fighters' buff.
#include "Source/Game/dwarves/HeroBlowThrowerBehaviour.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/MissileLaunch.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "core/Random.h"

#include <cmath>

// Adds a knockback, a hit effect and a chance of a freezing missile to a dwarf's blows, plus a
// timed buff around it while it fights. Awake reads the parameters, Start finds the dwarf on this
// object or its ancestors and subscribes to its blows, and OnBlow then does the work of each blow.
// The buff runs separately from Update on its own cooldown. OnDestroy ends the subscription.
REGISTER_GAME_BEHAVIOUR(HeroBlowThrowerBehaviour)

namespace
{
// The world position of an attackable object; (0, 0) without a game object.
vec2f ThrowerPositionOf(const IEnemyBase& target)
{
    const GameObject* object = target.GetGameObject();
    return object ? object->GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
}
} // namespace

HeroBlowThrowerBehaviour::HeroBlowThrowerBehaviour() = default;

HeroBlowThrowerBehaviour::~HeroBlowThrowerBehaviour() = default;

void HeroBlowThrowerBehaviour::Awake()
{
    m_buffCooldown = heroes::ParamFloat(*this, "buff_cooldown", 0.0f);
    m_throwRadius = heroes::ParamFloat(*this, "throw_radius", 0.0f);
    m_throwCount = heroes::ParamFloat(*this, "throw_count", 0.0f);
    m_buffRadius = heroes::ParamFloat(*this, "buff_radius", 0.0f);
    m_freezingChance = heroes::ParamFloat(*this, "freezing_chance", 0.0f);
    m_buff = heroes::LoadTemplate(*this, "buff");
}

void HeroBlowThrowerBehaviour::Start()
{
    m_dwarf = heroes::FindWorkerInParents(GetOwner());
    if (m_dwarf)
        m_dwarf->AddBlowListener(this);
}

void HeroBlowThrowerBehaviour::OnDestroy()
{
    if (m_dwarf)
        m_dwarf->RemoveBlowListener(this);
    m_dwarf = nullptr;
}

void HeroBlowThrowerBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    // The timer runs down outside fights too and may go below zero, so the first attacking frame
    // after a long pause can buff at once.
    m_buffTimer -= dt;
    // The cooldown restarts only when the wave found a dwarf; otherwise the next attacking frame
    // tries again.
    if (m_dwarf && m_dwarf->GetState() == Worker::kStateAttacking && m_buffTimer <= 0.0f && m_buff)
        if (heroes::BuffWave(m_dwarf->GetExactPosition(), m_buffRadius, m_buff.get()))
            m_buffTimer = m_buffCooldown;
}

void HeroBlowThrowerBehaviour::OnBlow(Worker& dwarf)
{
    dwarf.AddImpulse(vec2f(0.0f, kSelfLift));
    const vec2f hero = dwarf.GetExactPosition();
    int32_t left = static_cast<int32_t>(m_throwCount);
    for (GameObject* object : heroes::ObjectsAround(hero, m_throwRadius * heroes::kCellUnits, heroes::kLayerCreatures))
    {
        IEnemyBase* attackable = heroes::AttackablePart(object);
        // Dead objects and type codes 1 and 41 are passed over before the count, so they use up
        // none of the throws.
        if (!attackable || !attackable->IsAlive() || attackable->GetTypeCode() == 1 || attackable->GetTypeCode() == 41)
            continue;
        if (auto* creature = dynamic_cast<Battle*>(object))
        {
            const vec2f velocity = creature->GetVelocity();
            // A creature with velocity (30, 40) has speed 50 and gets no push; with (30, 30),
            // about 42, it does. Quick blows therefore do not pile pushes onto one already flying.
            if (std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y) < kMovingSpeed)
            {
                const float dx = creature->GetExactPosition().x - hero.x;
                // The push points away from the hero: a dx of -20 gives (-150, -120), and a dx of
                // 0 gives no sideways part.
                const float side = dx > 0.0f ? 1.0f : (dx < 0.0f ? -1.0f : 0.0f);
                creature->AddImpulse(vec2f(side * kThrowSideways, kThrowLift));
            }
        }
        // Counted even when no push was given: with a count of 3 the loop ends after the third
        // eligible object, moving or not.
        if (--left <= 0)
            break;
    }

    IEnemyBase* target = dwarf.GetAttackTarget();
    if (target)
        if (Effecter* effects = Effecter::InstanceIfExists())
        {
            const String& effect = GetParam(HashString("hit_effect"));
            const vec2f at = ThrowerPositionOf(*target);
            if (!effect.empty())
                effects->Play(effect.c_str(), &at, false, false, 0.0f, kEffectLayer, 0.0f, true, false, 0.0f, 0.0f);
        }

    // A chance of exactly 1 needs no random draw; the missile still needs both a known item and a
    // target.
    if (m_freezingChance == 1.0f || Random::Float() <= m_freezingChance)
    {
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        Item* missile = world ? world->FindItem(HashString(GetParam(HashString("freezing_item")))) : nullptr;
        if (missile && target)
            MissileLaunch::Launch(hero, ThrowerPositionOf(*target), missile, dwarf.GetEnemyBase(), "MIceArrow", 1.0f,
                                  0.0f);
    }
}

// The range attack: its colliders along the aim, the one damage pass, the lights and the end.
#include "Source/Game/combat/RangeAttackBehaviour.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/world/GridGeometry.h"
#include "Tarnex/portable/Portable.h"
#include "core/Properties.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"

#include <algorithm>
#include <cmath>

// Turns an aim point into a row of square colliders and works through a short timetable on the
// scheduler. Awake reads the parameters, and Start computes the angle, starts the effect, builds
// colliders and lights and schedules the damage, the removal and the lighting. DealDamage later
// queries the quad tree with the stored colliders, so what counts is who stands there at that
// moment, not at the start. Update and Render serve only an emitter the behaviour holds itself.
// The aim and the resource have to be set before the steps that read them: Start for the aim,
// DealDamage for the resource.
REGISTER_GAME_BEHAVIOUR(RangeAttackBehaviour)

namespace
{
constexpr float kRangeDegreesPerRadian = 57.29578f;

float RangeNumber(const String& text)
{
    const float value = text.empty() ? 0.0f : EngStrToFloat(text.c_str());
    // Infinity and NaN are read as 0, so RangeNumberOr replaces them with the default as well.
    return std::isfinite(value) ? value : 0.0f;
}

// The value, or the default when it reads as 0.
float RangeNumberOr(const String& text, float def)
{
    const float value = RangeNumber(text);
    return value == 0.0f ? def : value;
}
} // namespace

int32_t RangeAttackBehaviour::ReadTargetMask(const String& text)
{
    std::vector<String> names;
    text.Split(',', names);
    int32_t mask = 0;
    for (const String& name : names)
        mask |= Properties::InitTypeNames(name);
    return mask;
}

RangeAttackBehaviour::RangeAttackBehaviour() = default;

RangeAttackBehaviour::~RangeAttackBehaviour() = default;

void RangeAttackBehaviour::Awake()
{
    m_damage = RangeNumberOr(GetParam(HashString("damage")), 1.0f);
    // A count beyond the integers is held at their end; the colliders are held to a count a row
    // of them can have.
    m_maxCount =
        static_cast<int32_t>(std::clamp(RangeNumberOr(GetParam(HashString("max_count")), 5.0f), -2.0e9f, 2.0e9f));
    m_duration = RangeNumberOr(GetParam(HashString("duration")), 3.0f);
    // The table gives the range in cells: 3 becomes 180 units. The collider size is converted in
    // the same way.
    m_range = RangeNumberOr(GetParam(HashString("range")), 3.0f) * kCellUnits;
    m_colliderSize = RangeNumberOr(GetParam(HashString("damage_collider_size")), 1.0f) * kCellUnits;
    // The fraction is dropped after the default is applied, so 0.5 is not taken for a missing
    // number and gives no collider at all, while 0 gives three.
    m_colliderCount = static_cast<int32_t>(
        std::clamp(RangeNumberOr(GetParam(HashString("damage_collider_count")), 3.0f), 0.0f, 1000.0f));
    m_sizeRatio = RangeNumberOr(GetParam(HashString("size_ratio")), 1.2f);
    m_useRaycast = GetParam(HashString("use_raycast")) == String("true");
    m_targets = ReadTargetMask(GetParam(HashString("targets")));
    m_light = RangeNumber(GetParam(HashString("light")));
    m_lightDelay = RangeNumber(GetParam(HashString("light_on_delay")));
    m_independentEffect = GetParam(HashString("effect_independ")) == String("true");
}

void RangeAttackBehaviour::Start()
{
    if (!GetTransform())
        return;
    const vec2f origin = GetTransform()->GetPosition();
    // 1. An aim at the object itself gives no direction: the attack points to the right.
    float dx = m_aim.x - origin.x;
    float dy = m_aim.y - origin.y;
    float length = std::sqrt(dx * dx + dy * dy);
    // The negated comparison also catches NaN, which a plain test for zero would let through into
    // the division.
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        dx = 1.0f;
        dy = 0.0f;
        length = 1.0f;
    }
    // Rounding can push the quotient just past 1, where acos has no result; the clamp prevents
    // that.
    m_angle = std::acos(std::clamp(dx / length, -1.0f, 1.0f)) * kRangeDegreesPerRadian;
    // The arc cosine covers only 0 to 180 degrees, so the sign has to come from dy. An aim
    // straight along negative y gives 90, one along positive y gives -90.
    if (dy > 0.0f)
        m_angle = -m_angle;
    // 2.
    const String& effect = GetParam(HashString("effect"));
    // An independent effect is handed to the effecter and m_emitter stays empty, so this behaviour
    // neither turns, fades nor draws it afterwards.
    if (m_independentEffect)
    {
        if (Effecter* effecter = Effecter::InstanceIfExists())
            effecter->Play(effect.c_str(), &origin, false, false, 0.0f, kEffectLayer, 0.0f, true, true, 0.0f, 0.0f);
    }
    else if (!effect.empty())
    {
        if (engParticleManager* particles = engParticleManager::Instance())
            m_emitter.reset(particles->GetEmitter(std::string(effect.c_str())));
        if (m_emitter)
        {
            m_emitter->SetAngle(m_angle);
            m_emitter->Start(origin);
        }
    }
    // 3.
    GetScheduler().Schedule([delay = DelayOfSeconds(m_duration * 0.25)] { return delay; },
                            [this](tsc::TaskContext) { DealDamage(); });
    // This removes the whole owner, not just the behaviour. With the default 3 seconds the damage
    // is due at 0.75 and the removal at 3.
    GetScheduler().Schedule([delay = DelayOfSeconds(m_duration)] { return delay; },
                            [this](tsc::TaskContext) { GameObject::Destroy(GetOwner()); });
    // 4.
    const vec2f unit(dx / length, dy / length);
    // The divisor is held at 1 or more, so a count of 0 does not divide by zero.
    const vec2f step = unit * (m_range / static_cast<float>(std::max(m_colliderCount, 1)));
    float side = m_colliderSize;
    // The first centre lies half a side ahead of the object, so the row begins at the object and
    // not behind it.
    vec2f centre = origin + unit * (side * 0.5f);
    m_colliders.clear();
    m_colliders.reserve(static_cast<size_t>(m_colliderCount));
    // The sides grow while the step stays the same, so neighbours overlap more and more with a
    // ratio above 1. With the defaults the centres lie 30, 90 and 150 units out and the sides are
    // 60, 72 and 86.4.
    for (int32_t i = 0; i < m_colliderCount; ++i)
    {
        m_colliders.emplace_back(centre, vec2f(side, side), vec2f(0.5f, 0.5f));
        if (m_light > 0.0f)
            m_lights.push_back(std::make_unique<DLightPos>(centre, kLightRange, m_light, Color3i(255, 255, 255), true));
        side *= m_sizeRatio;
        centre = centre + step;
    }
    // 5.
    if (m_light > 0.0f)
        GetScheduler().Schedule([delay = DelayOfSeconds(m_lightDelay)] { return delay; },
                                [this](tsc::TaskContext context) {
                                    LightNext();
                                    // LightNext has already moved the index on, so the task stops
                                    // right after the last light. A delay of 0.1 with three lights
                                    // gives 0.1, 0.2 and 0.3 seconds.
                                    if (m_nextLight < m_lights.size())
                                        context.Repeat();
                                });
}

void RangeAttackBehaviour::LightNext()
{
    // With no colliders there are no lights, and the first run of the task ends here.
    if (m_nextLight >= m_lights.size())
        return;
    if (m_lights[m_nextLight])
        m_lights[m_nextLight]->SetActive(true);
    ++m_nextLight;
}

void RangeAttackBehaviour::DealDamage()
{
    // 1.
    if (m_emitter)
        m_emitter->Stop(kEmitterFade);
    // 2.
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree || !GetTransform())
        return;
    m_found.clear();
    tree->QueryRects(m_colliders, m_found, kVictimLayers);
    const vec2f origin = GetTransform()->GetPosition();
    const World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    int32_t struck = 0;
    // 3.
    for (QuadTrees::IQuadTreePoint* point : m_found)
    {
        // Only victims really struck count towards the limit; those passed over below use nothing
        // up. A limit of 0 or less strikes nobody.
        if (struck >= m_maxCount)
            break;
        auto* transform = dynamic_cast<Transform*>(point);
        // The tree returns points, so the victim is reached through its transform's owner;
        // whatever is not attackable drops out as null.
        auto* victim = transform ? dynamic_cast<IEnemyBase*>(transform->GetOwner()) : nullptr;
        if (!victim || !victim->IsAlive() || victim->IsOutOfReach() || !victim->IsType(m_targets))
            continue;
        // The sight line starts at the attack's own position, not at the collider that touched the
        // victim, and is traced only for those that passed the cheaper tests.
        if (m_useRaycast && !HasPointLineOfSight(world, origin, victim->GetPosition(), kSightStep))
            continue;
        victim->ApplyDamage(nullptr, m_damage, 0);
        victim->SetMissCount(0);
        const VoduvResource* resource = m_resource >= 0 ? VoduvResource::Get(m_resource) : nullptr;
        // After the damage the resource's behaviours are put on the victim, chosen by
        // "target_tag". With the initial resource of -1 there is only the damage.
        if (resource && !resource->behaviours.GetDescriptors().empty())
            resource->behaviours.InstantiateWithTags(transform->GetOwner(), false,
                                                     {GetParam(HashString("target_tag"))});
        ++struck;
    }
}

void RangeAttackBehaviour::Update(float dt)
{
    // The tasks go first, so when the damage falls due the emitter is told to stop before it is
    // advanced in the same update.
    TaskBehaviour::Update(dt);
    if (m_emitter)
    {
        m_emitter->SetAngle(m_angle);
        m_emitter->Update(dt);
    }
}

void RangeAttackBehaviour::Render()
{
    if (!m_emitter || !Render::InstanceIfExists())
        return;
    // The debug drawing of the colliders waits for the debug display, which does not exist yet.
    const IGameWorld* view = IGameWorld::Of(GetOwner() ? GetOwner()->GetWorld() : nullptr);
    const vec2f offset = view ? view->GetCameraOffset() : vec2f(0.0f, 0.0f);
    // The offset is copied, but the emitter is reached through this when the drawer is called, so
    // the behaviour has to live until then.
    PushFnDrawer(kEffectLayer, [this, offset] { Render::DrawEmitterNow(offset, 1.0f, true, m_emitter.get()); });
}

// The chain bolt: its flight, the strikes with falling damage and the jumps to the next target.
#include "Source/Game/combat/ChainProjectileBehaviour.h"

#include "Source/Game/combat/EnemySensorBehaviour.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/RangeAttackBehaviour.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/GridGeometry.h"
#include "Tarnex/portable/Portable.h"
#include "core/Config.h"

#include <algorithm>
#include <cmath>

// Flies a bolt from victim to victim. Awake reads the tuning from the parameters, Start turns the
// aim into a velocity and attaches the sensor, and from then on FixedUpdate strikes and re-aims
// while Update moves the effect and light and runs the time limit. The aim has to be set through
// SetTarget before Start, because the direction is worked out there and again only after a strike.
// Ending the bolt means destroying its owner object, and OnDestroy then stops the effect.
REGISTER_GAME_BEHAVIOUR(ChainProjectileBehaviour)

namespace
{
constexpr float kChainDegreesPerRadian = 57.29578f;

// Zero doubles as "not given": empty text, text that parses to 0 and a value that is not finite
// all yield the default. A damage written as 0 therefore becomes 0.5.
float ChainNumber(const String& text, float def)
{
    const float value = text.empty() ? 0.0f : EngStrToFloat(text.c_str());
    return value == 0.0f || !std::isfinite(value) ? def : value;
}
} // namespace

ChainProjectileBehaviour::ChainProjectileBehaviour() = default;

ChainProjectileBehaviour::~ChainProjectileBehaviour() = default;

void ChainProjectileBehaviour::Awake()
{
    RigidBodySimplyfied::Awake();
    // Clamped before the cast, since converting a float outside the int32 range is undefined. The
    // fraction is cut off, so 2.7 gives 2 jumps of the counter.
    m_chainCount =
        static_cast<int32_t>(std::clamp(ChainNumber(GetParam(HashString("chain_count")), 3.0f), -1.0e9f, 1.0e9f));
    m_damage = ChainNumber(GetParam(HashString("damage")), 0.5f);
    m_degradation = ChainNumber(GetParam(HashString("damage_degradation_ratio")), 0.9f);
    m_startVelocity = ChainNumber(GetParam(HashString("start_velocity")), 900.0f);
    const String& size = GetParam(HashString("size"));
    m_size = size.empty() ? vec2f(30.0f, 30.0f) : size.ToVec2f(',', vec2f(30.0f, 30.0f));
    // Only a size with both sides 0 is replaced; a single zero side is kept.
    if (m_size.x == 0.0f && m_size.y == 0.0f)
        m_size = vec2f(30.0f, 30.0f);
    const Config* config = Config::InstanceIfExists();
    const float cell = config && config->blocksize > 0 ? static_cast<float>(config->blocksize) : 60.0f;
    // The parameter counts cells while the radius query works in world units: the default 5 with a
    // cell of 60 gives 300.
    m_range = ChainNumber(GetParam(HashString("range")), 5.0f) * cell;
    m_light = ChainNumber(GetParam(HashString("light")), 0.0f);
    m_duration = ChainNumber(GetParam(HashString("duration")), 2.0f);
    m_targets = RangeAttackBehaviour::ReadTargetMask(GetParam(HashString("targets")));
}

// Scales the unit vector towards the aim by the start speed. An aim 300 right and 400 along y is
// 500 away, so at speed 900 the velocity is (540, 720). A later change of m_aim does not turn the
// bolt until this runs again.
void ChainProjectileBehaviour::FlyToAim()
{
    const vec2f at = GetTransform()->GetPosition();
    const float dx = m_aim.x - at.x;
    const float dy = m_aim.y - at.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // An aim at the bolt itself gives no direction: it stays where it is.
    m_velocity =
        length > 0.0f ? vec2f(dx / length * m_startVelocity, dy / length * m_startVelocity) : vec2f(0.0f, 0.0f);
}

void ChainProjectileBehaviour::Start()
{
    RigidBodySimplyfied::Start();
    GameObject* owner = GetOwner();
    if (!owner || !GetTransform())
        return;
    const vec2f at = GetTransform()->GetPosition();
    // 1.
    if (m_light > 0.0f)
    {
        // Made only for a positive "light" value, so m_lightSource may stay null and Update has to
        // test it.
        m_lightSource = std::make_unique<DLightPos>(at, kLightRange, m_light, Color3i(255, 255, 255), true);
        m_lightSource->SetActive(true);
    }
    // 2.
    if (Effecter* effecter = Effecter::InstanceIfExists())
        m_effect = effecter->Play(GetParam(HashString("effect")).c_str(), &at, true, false, 0.0f, kEffectLayer, 0.0f,
                                  true, true, 0.0f, 0.0f);
    // 3, 4.
    owner->GetSizeRect().SetSize(m_size);
    FlyToAim();
    // 5.
    m_sensor = new EnemySensorBehaviour();
    owner->AddComponent(m_sensor);
    m_sensor->SetMatchByBox(true);
    // 6.
    m_firstCollisionCallbacks.push_back([this](const vec2f&) { GameObject::Destroy(GetOwner()); });
}

// Used both for the strike and for the search, so the bolt does not jump towards a kind it would
// then refuse to hit.
bool ChainProjectileBehaviour::Matches(const IEnemyBase& enemy) const { return enemy.IsType(m_targets); }

void ChainProjectileBehaviour::FixedUpdate(float step)
{
    RigidBodySimplyfied::FixedUpdate(step);
    // Asked after the body's step because the collision callback set in Start destroys the owner,
    // and a destroyed bolt must not strike any more.
    if (!m_sensor || !GetOwner() || GetOwner()->IsDestroyed())
        return;
    m_sensor->FindEnemiesNear(m_touching, kVictimLayers);
    for (IEnemyBase* victim : m_touching)
    {
        // The bolt may still overlap the one it has just hit and would otherwise strike it again
        // on the next step. Only the latest victim is remembered, so after hitting A and then B it
        // may return to A.
        if (victim == m_lastVictim || !Matches(*victim))
            continue;
        // 1.
        m_lastVictim = victim;
        // No attacker is passed, so the victim is not told who struck it.
        victim->ApplyDamage(nullptr, m_damage, 0);
        victim->SetMissCount(0);
        // 2.
        m_damage *= m_degradation;
        // Restarting the clock makes m_duration a limit for each leg of the flight, not for the
        // whole chain.
        m_sinceHit = 0.0f;
        // 3.
        const VoduvResource* resource = m_resource >= 0 ? VoduvResource::Get(m_resource) : nullptr;
        if (resource && !resource->behaviours.GetDescriptors().empty())
            if (GameObject* object = victim->GetGameObject())
                resource->behaviours.InstantiateWithTags(object, false, {GetParam(HashString("target_tag"))});
        // 4.
        --m_chainCount;
        // The strike just made is already counted. A count of 3 allows three strikes: the first
        // leaves 2 and the second 1, both of which search on, while the third leaves 0 and ends
        // the bolt.
        IEnemyBase* next = m_chainCount > 0 ? FindNext() : nullptr;
        if (next)
        {
            // The aim must be replaced before FlyToAim, which reads it. It is the victim's
            // position at this moment; the bolt does not follow one that walks away.
            SetTarget(next->GetPosition());
            FlyToAim();
        }
        else
            GameObject::Destroy(GetOwner());
        // 5.
        break;
    }
}

// Takes the first candidate that passes every test, which need not be the nearest. FixedUpdate
// must have stored m_lastVictim beforehand, or the bolt could choose the one it has just struck.
IEnemyBase* ChainProjectileBehaviour::FindNext()
{
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    // The range and the line of sight are measured from the bolt, not from the centre of the last
    // victim.
    const vec2f at = GetTransform()->GetPosition();
    const World* world = GetOwner()->GetWorld();
    m_found.clear();
    tree->QueryRadius(at, m_range, m_found, ~0u);
    for (QuadTrees::IQuadTreePoint* point : m_found)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* candidate = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (!candidate || candidate == m_lastVictim || !candidate->IsAlive() || candidate->IsOutOfReach() ||
            !Matches(*candidate))
            continue;
        if (candidate->IsPenned() && !(candidate->IsMarked() && candidate->GetMarkKind() == 0))
            continue;
        // Left until last, so the line is walked only for candidates that passed the other tests.
        if (!HasPointLineOfSight(world, at, candidate->GetPosition(), kSightStep))
            continue;
        return candidate;
    }
    return nullptr;
}

void ChainProjectileBehaviour::Update(float dt)
{
    RigidBodySimplyfied::Update(dt);
    if (!GetTransform())
        return;
    const vec2f at = GetTransform()->GetPosition();
    if (Effecter* effecter = Effecter::InstanceIfExists(); effecter && m_effect != -1)
    {
        effecter->SetPosition(m_effect, at);
        const float dx = m_aim.x - at.x;
        const float dy = m_aim.y - at.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f)
        {
            // The clamp keeps rounding from pushing the cosine beyond 1, where acos gives NaN. As
            // acos covers only 0 to 180 degrees, the sign of dy picks the side: straight along
            // positive y gives -90, along negative y 90.
            float angle = std::acos(std::clamp(dx / length, -1.0f, 1.0f)) * kChainDegreesPerRadian;
            effecter->SetAngle(m_effect, dy > 0.0f ? -angle : angle);
        }
    }
    if (m_lightSource)
        m_lightSource->SetPosition(at);
    m_sinceHit += dt;
    if (m_sinceHit > m_duration)
        GameObject::Destroy(GetOwner());
}

void ChainProjectileBehaviour::OnDestroy()
{
    RigidBodySimplyfied::OnDestroy();
    // The effect is held by the Effecter and known here only by its handle, so it must be stopped
    // explicitly. The handle then becomes -1, which makes a second call skip the stop.
    if (Effecter* effecter = Effecter::InstanceIfExists(); effecter && m_effect != -1)
        effecter->Stop(m_effect);
    m_effect = -1;
}

// Healing the dwarves around an object.
#include "Source/Game/combat/HealingRangeBehaviour.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/IHealable.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/EffectMessage.h"
#include "Tarnex/portable/Portable.h"
#include "core/NetNotifyFlag.h"
#include "core/Properties.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

// Heals attackable objects of the listed types around its owner, either in one pulse at the start
// or again and again. Awake reads the settings, and Start chooses: with a positive interval it
// schedules repeated pulses, otherwise it heals once and removes the behaviour. Each pulse queries
// the quadtree around the owner's current position, heals up to m_maxCount objects that need it,
// and plays an effect for each, which is also sent to the peers when NetNotifyFlag is set.
REGISTER_GAME_BEHAVIOUR(HealingRangeBehaviour)

namespace
{
float ReadHealingNumber(const String& text) { return text.empty() ? 0.0f : EngStrToFloat(text.c_str()); }

// The attackable side: the object itself, else its first behaviour that is one.
IEnemyBase* AttackablePart(GameObject* object) { return IEnemyBase::Of(object); }
} // namespace

void HealingRangeBehaviour::Awake()
{
    m_radius = ReadHealingNumber(GetParam(HashString("radius")));
    m_interval = ReadHealingNumber(GetParam(HashString("interval")));
    const String& count = GetParam(HashString("max_count"));
    const long maxCount = count.empty() ? 0 : EngStrToInt(count.c_str(), 10);
    // A missing or zero count means one target. A negative one heals nobody, because the pulse
    // stops as soon as healed reaches the limit and healed starts at 0.
    m_maxCount = maxCount == 0 ? 1 : static_cast<int32_t>(std::clamp<long>(maxCount, INT32_MIN, INT32_MAX));
    m_duration = ReadHealingNumber(GetParam(HashString("duration")));
    // Heal is never given a duration of 0; a missing or zero value goes to it as -1.
    if (m_duration == 0.0f)
        m_duration = -1.0f;
    m_healing = ReadHealingNumber(GetParam(HashString("healing")));
    m_targetEffect = GetParam(HashString("target_effect"));
    m_effect = GetParam(HashString("effect"));
    // Emptied first so that another Awake does not add the same types twice.
    m_targets.clear();
    std::vector<String> names;
    GetParam(HashString("targets")).Split(',', names);
    for (const String& name : names)
        m_targets.push_back(Properties::InitTypeNames(name));
}

void HealingRangeBehaviour::Start()
{
    if (m_interval > 0.0f)
    {
        // An interval below a millisecond would be due again at once without end: it is held at
        // one millisecond.
        tsc::Duration delay = DelayOfSeconds(m_interval);
        if (delay < std::chrono::milliseconds(1))
            delay = std::chrono::milliseconds(1);
        // The lambdas run after this function has returned, so delay is captured by value. Without
        // the Repeat call the pulse would not be queued again.
        GetScheduler().Schedule([delay] { return delay; },
                                [this](tsc::TaskContext context) {
                                    HealPulse();
                                    context.Repeat();
                                });
        return;
    }
    HealPulse();
    // Comes last, after the pulse has used the transform and settings; nothing of this object may
    // be touched after it.
    GameBehaviour::Destroy(this);
}

void HealingRangeBehaviour::HealPulse()
{
    EnemyManager::Instance();
    if (!GetTransform())
        return;
    const vec2f centre = GetTransform()->GetPosition();
    QuadTrees::QuadTree::PointList found;
    // The radius is set in cells and turned into world units here.
    GameObjectManager::GetQuadTree()->QueryRadius(centre, m_radius * kCellUnits, found, kTargetMask);
    int32_t healed = 0;
    for (QuadTrees::IQuadTreePoint* point : found)
    {
        // Only objects actually healed count towards the limit, not those skipped. They are taken
        // in the quadtree's order, not by distance.
        if (healed >= m_maxCount)
            break;
        auto* transform = dynamic_cast<Transform*>(point);
        GameObject* object = transform ? transform->GetOwner() : nullptr;
        IEnemyBase* attackable = object ? AttackablePart(object) : nullptr;
        if (!attackable || !attackable->IsAlive() || !attackable->IsAnyTypeInList(m_targets))
            continue;
        // The cast starts from the attackable part, so the same object or behaviour must implement
        // both interfaces.
        auto* healable = dynamic_cast<IHealable*>(attackable);
        if (!healable || !healable->NeedsHealing())
            continue;
        healable->Heal(m_healing, m_duration, m_targetEffect);

        EffectMessage effect;
        // The effect plays at the healer, not at the target: three healed objects play it three
        // times at the centre. The target's own effect goes through Heal.
        effect.position = centre;
        effect.lifeTime = kEffectLifeTime;
        effect.layer = kEffectLayer;
        effect.flagA = true;
        effect.endTime = kEffectEndTime;
        effect.name = m_effect;
        effect.Play();
        if (NetNotifyFlag)
        {
            // The peers play it with flag B and a fade scale of 1.
            effect.flagB = true;
            effect.fadeScale = 1.0f;
            // Written only after the two fields are changed, so the peers receive them while the
            // effect already played here did not have them.
            const auto bytes = effect.Write();
            NetworkHelper::SendMessage(bytes.data(), bytes.size(), false);
        }
        ++healed;
    }
}

void HealingRangeBehaviour::SetTarget(const vec2f& point)
{
    // Moves the owner itself, so later pulses are centred on the point.
    if (GetTransform())
        GetTransform()->SetPosition(point);
}

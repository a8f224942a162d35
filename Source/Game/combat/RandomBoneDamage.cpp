// The wound that marks random bones of a creature and damages it while it lasts.
#include "Source/Game/combat/RandomBoneDamage.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/portable/Portable.h"
#include "core/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Puts effects and lights on randomly chosen bones and lets the scheduler deal the damage and end
// the wound. Awake reads the numbers, and Start uses them to find the creature, fill the lists of
// bones, effects and lights, and schedule the two tasks. Update runs the tasks that are due before
// it moves the marks, and OnDestroy stops the effects. The lists share one index, so an entry
// added to one needs its partner in the others; the light list stays empty when no light is
// configured.
REGISTER_GAME_BEHAVIOUR(RandomBoneDamage)

namespace
{
float ReadNumber(const String& text) { return text.empty() ? 0.0f : EngStrToFloat(text.c_str()); }

// Truncated toward zero and held within the integers, so that any number from data converts.
int32_t Truncate(float value)
{
    // NaN is the one value that does not equal itself; it has no integer form, so it becomes 0.
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2.0e9f, 2.0e9f));
}

// Seconds as whole milliseconds, truncated, held within a span the scheduler's clock can add.
std::chrono::milliseconds ToMilliseconds(float seconds)
{
    // The product is taken in double, which keeps whole milliseconds exact for long spans; 0.25
    // seconds become 250.
    const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
    if (!(ms == ms))
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<int64_t>(std::clamp(ms, -1.0e12, 1.0e12)));
}
} // namespace

RandomBoneDamage::RandomBoneDamage() = default;

RandomBoneDamage::~RandomBoneDamage() = default;

void RandomBoneDamage::Awake()
{
    m_damage = ReadNumber(GetParam(HashString("damage")));
    // Zero stands for a missing number, so a wound without damage cannot be configured this way. A
    // negative number is kept as it is.
    if (m_damage == 0.0f)
        m_damage = kDefaultDamage;
    m_duration = ReadNumber(GetParam(HashString("duration")));
    if (m_duration == 0.0f)
        m_duration = kDefaultDuration;
    m_boneCount = GetParam(HashString("bone_count")).ToVec2f(',', vec2f(0.0f, 0.0f));
    m_light = ReadNumber(GetParam(HashString("light")));
}

Battle* RandomBoneDamage::FindCreature() const
{
    GameObject* owner = GetOwner();
    if (!owner)
        return nullptr;
    // The owner itself goes first, so its behaviours are searched only when it is no Battle.
    if (auto* battle = dynamic_cast<Battle*>(owner))
        return battle;
    for (GameBehaviour* behaviour : owner->GetBehaviours())
        if (auto* battle = dynamic_cast<Battle*>(behaviour))
            return battle;
    return nullptr;
}

SpineAnimationEntity* RandomBoneDamage::CurrentSkeleton() const
{
    // The cast is made on the owner, not on m_creature. A creature found among the owner's
    // behaviours therefore takes damage, but carries no marks unless the owner is an AI too.
    const auto* creature = dynamic_cast<const AI*>(GetOwner());
    IAnimation* animation = creature ? creature->GetCurrentAnimation() : nullptr;
    // Only the skeleton adapter counts; other animations, whatever kind they report, carry no bones.
    auto* adapter = dynamic_cast<SpineAniWrapper*>(animation);
    return adapter ? adapter->GetInstance() : nullptr;
}

vec2f RandomBoneDamage::BonePoint(const SpineAnimationEntity& entity, const Skel::Bone& bone) const
{
    const auto* creature = dynamic_cast<const AI*>(GetOwner());
    const float s = creature ? creature->GetDrawScale() : 1.0f;
    const float f = creature ? static_cast<float>(creature->GetFacing()) : 1.0f;
    const SpineAnimation* resource = entity.GetResource();
    const float k = resource ? resource->scale : 1.0f;
    // A mirrored resource reverses the facing: facing 1 gives -1 and facing -1 gives 1.
    const float sign = resource && resource->mirror ? -f : f;
    const vec2f& position = GetTransform()->GetPosition();
    // Only x is turned by the facing. With position (100, 200), draw scale 2, resource scale 0.5,
    // sign -1 and a bone at (10, -30) the point is (90, 170).
    return vec2f(position.x + s * (k * (sign * bone.worldX)), position.y + s * (k * bone.worldY));
}

void RandomBoneDamage::Start()
{
    m_creature = FindCreature();
    // The bounds lose their fractions before the draw, so 2.9 counts as 2.
    const int32_t count = Random::Range(Truncate(m_boneCount.x), Truncate(m_boneCount.y));
    SpineAnimationEntity* entity = m_creature ? CurrentSkeleton() : nullptr;
    if (entity)
    {
        // The reference is taken before any bone pointer is stored, because those pointers are
        // used in every later update, even after the creature has changed its animation.
        m_skeleton = Ref<SpineAnimationEntity>(entity);
        std::vector<std::string> names = entity->GetBoneNames();
        const String effect = GetParam(HashString("effect"));
        const vec2f origin(0.0f, 0.0f);
        // The loop also ends when the names run out: a count of 5 on a skeleton with three names
        // makes three entries. A count of 0 or less makes none.
        for (int32_t pass = 0; pass < count && !names.empty(); ++pass)
        {
            const auto k = static_cast<size_t>(Random::Int(static_cast<int>(names.size())));
            Skel::Bone* bone = entity->FindBone(names[k]);
            // Taking the name out of the list keeps a later pass from drawing it again.
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(k));
            m_bones.push_back(bone);
            if (!bone)
            {
                // The skeleton does not resolve the name: the entry stays, empty, so that the
                // lists keep belonging together.
                m_effects.push_back(-1);
                if (m_light > 0.0f)
                    m_lights.push_back(nullptr);
                continue;
            }
            // The effect starts at the origin of the world and reaches its bone with the next
            // Update that finds a skeleton.
            m_effects.push_back(Effecter::Instance()->Play(effect.c_str(), &origin, true, false, 0.0f, kEffectLayer,
                                                           0.0f, true, true, 0.0f, 0.0f));
            if (m_light > 0.0f)
            {
                auto light = std::make_unique<DLightPos>(origin, kLightRange, m_light, Color3i(255, 255, 255), true);
                light->SetActive(true);
                m_lights.push_back(std::move(light));
            }
        }
    }
    // The end is scheduled whether or not a creature or skeleton was found, so a wound with
    // nothing to mark still goes away.
    GetScheduler().Schedule([duration = ToMilliseconds(m_duration)] { return duration; },
                            [this](tsc::TaskContext) { GameObject::DestroyComponent(this); });
    GetScheduler().Schedule([] { return std::chrono::milliseconds(1000); },
                            [this](tsc::TaskContext context) {
                                // The first hit falls a second after Start, not at once. Without a
                                // creature the task keeps repeating and does nothing.
                                if (m_creature)
                                    m_creature->GetEnemyBase()->ApplyDamage(nullptr, m_damage, 0);
                                context.Repeat();
                            });
}

void RandomBoneDamage::Update(float dt)
{
    TaskBehaviour::Update(dt);
    if (!m_creature)
        return;
    for (size_t i = 0; i < m_effects.size(); ++i)
    {
        if (i >= m_bones.size() || !m_bones[i])
            continue;
        // The skeleton is asked for again because the creature may have changed its animation. Its
        // resource gives the scale and mirroring, while the bone still belongs to the skeleton
        // held since Start. When the current animation has none, the marks stay where they were
        // last put.
        const SpineAnimationEntity* entity = CurrentSkeleton();
        if (!entity)
            continue;
        const vec2f point = BonePoint(*entity, *m_bones[i]);
        if (m_effects[i] != -1)
            Effecter::Instance()->SetPositionStatic(m_effects[i], point);
        if (i < m_lights.size() && m_lights[i])
            m_lights[i]->SetPosition(point);
    }
}

void RandomBoneDamage::OnDestroy()
{
    // The effecter may already be gone when the object is destroyed; then there is nothing left to
    // stop.
    Effecter* effecter = Effecter::InstanceIfExists();
    if (!effecter)
        return;
    for (int32_t index : m_effects)
        if (index != -1)
            effecter->Stop(index);
}

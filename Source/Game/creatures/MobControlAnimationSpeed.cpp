// The mob's animation speed.
#include "Source/Game/creatures/MobControlAnimationSpeed.h"

#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"

#include <algorithm>
#include <cmath>

// Matches the playback speed of a skeleton's movement clips to how fast its owner travels. Awake
// looks up the mob, the animation behaviour and the body once, and Update works from those
// pointers. Update gathers the current speeds into a Motion and passes it with the skeleton's
// reference speed to TimeScale, which touches no state. A negative answer from there means the
// skeleton keeps the speed it has.
REGISTER_GAME_BEHAVIOUR(MobControlAnimationSpeed)

void MobControlAnimationSpeed::Awake()
{
    GameObject* owner = GetOwner();
    // Null for an owner that is no BaseMob; Update then falls back to the body's velocity.
    m_mob = dynamic_cast<BaseMob*>(owner);
    m_animation = owner ? owner->GetComponent<AnimationBehaviour>() : nullptr;
    m_body = owner ? owner->GetComponent<RigidBodySimplyfied>() : nullptr;
    m_controlled = {HashString("run"), HashString("walk"), HashString("climb"), HashString("climb_down")};
}

void MobControlAnimationSpeed::Update(float dt)
{
    (void)dt;
    GameObject* owner = GetOwner();
    if (!owner || !m_animation || !Frustum::Instance()->IsRectVisible(owner->GetSizeRect()))
        return;
    const vec2i& cell = GetTransform()->GetCell();
    if (const IGameWorld* world = IGameWorld::Of(owner->GetWorld()); world && world->IsCellHidden(cell.x, cell.y))
        return;
    SpineAnimationEntity* skeleton = m_animation->GetSkeleton();
    if (!skeleton)
        return;
    // A frozen mob stands still whatever it plays.
    if (m_mob && m_mob->AffecterContainer::IsFrozen())
    {
        // Tested ahead of the animation's name, so clips outside the list stop as well.
        skeleton->SetSpeed(0.0f);
        return;
    }
    const HashString current(skeleton->GetCurrentAnimationName());
    if (std::find(m_controlled.begin(), m_controlled.end(), current) == m_controlled.end())
    {
        skeleton->SetSpeed(1.0f);
        return;
    }
    const float reference = ReferenceSpeed(*skeleton);
    // Written as a negated test so that NaN is turned away along with 0 and negative values.
    if (!(reference > 0.0f))
        return;
    Motion motion;
    if (m_mob)
    {
        const Config* config = Config::InstanceIfExists();
        motion.isMob = true;
        motion.walkSpeed = static_cast<float>(m_mob->GetWalkSpeed());
        motion.speedRatio = m_mob->GetSpeedRatio();
        motion.inWater = m_mob->IsInLiquid();
        motion.waterSlowdown = config ? config->waterslowdown : 1.0f;
    }
    else if (m_body)
    {
        motion.hasBody = true;
        const vec2f& v = m_body->m_velocity;
        // The length of the velocity, so vertical movement counts and direction does not.
        motion.bodySpeed = std::sqrt(v.x * v.x + v.y * v.y);
    }
    const float scale = TimeScale(motion, reference);
    if (scale >= 0.0f)
        skeleton->SetSpeed(scale);
}

float MobControlAnimationSpeed::ReferenceSpeed(const SpineAnimationEntity& skeleton)
{
    if (const SpineAnimation* resource = skeleton.GetResource(); resource && resource->forSpeed != 0.0f)
        return resource->forSpeed;
    return skeleton.GetAnimationSettings().forSpeed;
}

float MobControlAnimationSpeed::TimeScale(const Motion& motion, float reference)
{
    if (!(reference > 0.0f))
        return -1.0f;
    if (motion.isMob)
    {
        const float speed = motion.walkSpeed * motion.speedRatio * (motion.inWater ? motion.waterSlowdown : 1.0f);
        // Walk speed 50, ratio 1.5 and slowdown 0.5 in water give 37.5; against a reference of 25
        // the clip plays at 1.5.
        return speed / reference;
    }
    if (motion.hasBody)
        return motion.bodySpeed / reference;
    return -1.0f;
}

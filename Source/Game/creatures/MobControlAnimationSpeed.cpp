// The mob's animation speed.
#include "Source/Game/creatures/MobControlAnimationSpeed.h"

#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/World.h"

#include <algorithm>

REGISTER_GAME_BEHAVIOUR(MobControlAnimationSpeed)

void MobControlAnimationSpeed::Awake()
{
    GameObject* owner = GetOwner();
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
    if (const World* world = owner->GetWorld(); world && world->IsCellHidden(cell.x, cell.y))
        return;
    SpineAnimationEntity* skeleton = m_animation->GetSkeleton();
    if (!skeleton)
        return;
    const HashString current(skeleton->GetCurrentAnimationName());
    if (std::find(m_controlled.begin(), m_controlled.end(), current) == m_controlled.end())
        skeleton->SetSpeed(1.0f);
}

// The mob's actions by animation.
#include "Source/Game/creatures/MobActionsBehaviour.h"

#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/SpineAnimationEntity.h"

REGISTER_GAME_BEHAVIOUR(MobActionsBehaviour)

bool MobActionsBehaviour::IsAttacking() const
{
    GameObject* owner = GetOwner();
    if (!owner || !dynamic_cast<BaseMob*>(owner))
        return false;
    SpineAnimationEntity* skeleton = owner->GetSpineEntity();
    return skeleton && skeleton->GetCurrentAnimationName() == "attack";
}

void MobActionsBehaviour::Update(float dt)
{
    (void)dt;
    (void)IsAttacking();
}

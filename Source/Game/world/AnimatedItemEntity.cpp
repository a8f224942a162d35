// The placed entity with its own animations.
#include "Source/Game/world/AnimatedItemEntity.h"

#include "Source/Game/objects/GameObjectFactory.h"

REGISTER_GAME_OBJECT(AnimatedItemEntity)

void AnimatedItemEntity::Update(float dt)
{
    UpdateAnimations(dt);
    ItemEntity::Update(dt);
}

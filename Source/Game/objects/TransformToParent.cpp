// Moving the parent to the child.
#include "Source/Game/objects/TransformToParent.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"

// Late in each frame the position of the object's transform is written to its parent; without a
// transform or a parent nothing happens.
REGISTER_GAME_BEHAVIOUR(TransformToParent)

void TransformToParent::LateUpdate(float)
{
    Transform* transform = GetTransform();
    if (transform && transform->GetParent())
        transform->GetParent()->SetPosition(transform->GetPosition());
}

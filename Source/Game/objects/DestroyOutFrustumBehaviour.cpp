// The removal of objects that leave the view.
#include "Source/Game/objects/DestroyOutFrustumBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/ObjectServices.h"

// Tests the owner's size rectangle against the view on every update and destroys the owner at the
// first miss, so an object created outside the view goes at its first update.
REGISTER_GAME_BEHAVIOUR(DestroyOutFrustumBehaviour)

void DestroyOutFrustumBehaviour::Update(float dt)
{
    (void)dt;
    GameObject* owner = GetOwner();
    if (owner && !ObjectServices::IsRectVisible(owner->GetSizeRect()))
        GameObject::Destroy(owner);
}

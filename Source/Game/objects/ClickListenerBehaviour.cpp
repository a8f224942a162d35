// Joining and leaving the scene's click catcher, and the test of a click against the object.
#include "Source/Game/objects/ClickListenerBehaviour.h"

#include "Source/Game/objects/ClickCatcherBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"

// Ties a clickable object to the scene's catcher, which is looked up by type both at start and at
// destruction, as no pointer to it is kept. In between, clicks arrive through OnClick as world
// points.
REGISTER_GAME_BEHAVIOUR(ClickListenerBehaviour)

void ClickListenerBehaviour::Start()
{
    if (auto* catcher = GameObjectManager::CreateInstance()->FindObjectOfType<ClickCatcherBehaviour>())
        catcher->AddListener(this);
}

void ClickListenerBehaviour::OnDestroy()
{
    // Asks only for an existing manager: without one there is no catcher to leave.
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        if (auto* catcher = manager->FindObjectOfType<ClickCatcherBehaviour>())
            catcher->RemoveListener(this);
}

bool ClickListenerBehaviour::OnClick(const vec2f& worldPoint)
{
    return GetOwner() && GetOwner()->GetSizeRect().Contains(worldPoint);
}

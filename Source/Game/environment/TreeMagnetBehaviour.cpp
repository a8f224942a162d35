// The tree magnets.
#include "Source/Game/environment/TreeMagnetBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"

// Files the behaviour under the ITreeMagnet type with the object manager on Awake and takes it out
// on OnDestroy, so lookups by that type find it in between.
REGISTER_GAME_BEHAVIOUR(TreeMagnetBehaviour)

void TreeMagnetBehaviour::Awake() { GameObjectManager::Instance()->RegisterBehaviourAs(typeid(ITreeMagnet), this); }

void TreeMagnetBehaviour::OnDestroy()
{
    // Without a manager there is no entry left to take out.
    if (GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        objects->UnregisterBehaviourAs(typeid(ITreeMagnet), this);
}

vec2i TreeMagnetBehaviour::GetCell() const { return GetTransform() ? GetTransform()->GetCell() : vec2i(0, 0); }

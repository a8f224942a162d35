// Finding the monster portals of the scene.
#include "Source/Game/creatures/IMonsterPortal.h"

#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"

// Gathers portals in two ways: from the live objects of the whole scene, or from one object and
// its descendants. CollectAll skips removed and destroyed objects as well as behaviours waiting
// for destruction. Both methods append to the vector without clearing it, so earlier entries stay.
void IMonsterPortal::CollectAll(std::vector<IMonsterPortal*>& out)
{
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return;
    for (const GameObject* object : objects->GetObjects())
    {
        if (!object || object->IsRemoved() || object->IsDestroyed())
            continue;
        if (auto* self = dynamic_cast<const IMonsterPortal*>(object))
            out.push_back(const_cast<IMonsterPortal*>(self));
        for (GameBehaviour* behaviour : object->GetBehaviours())
            if (auto* portal = dynamic_cast<IMonsterPortal*>(behaviour); portal && !behaviour->IsDestroyPending())
                out.push_back(portal);
    }
}

// Tests only behaviours, not the objects themselves, and does not look at pending destruction. A
// null object adds nothing, which also ends the recursion for a child without an owner.
void IMonsterPortal::CollectInHierarchy(const GameObject* object, std::vector<IMonsterPortal*>& out)
{
    if (!object)
        return;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* portal = dynamic_cast<IMonsterPortal*>(behaviour))
            out.push_back(portal);
    for (const Transform* child : object->GetTransform()->GetChildren())
        if (child)
            CollectInHierarchy(child->GetOwner(), out);
}

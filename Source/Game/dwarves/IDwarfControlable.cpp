// Finding the object, or the behaviour on it, that takes the player's needs orders.
#include "Source/Game/dwarves/IDwarfControlable.h"

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"

IDwarfControlable* IDwarfControlable::Of(GameObject* object)
{
    if (!object)
        return nullptr;
    if (auto* own = dynamic_cast<IDwarfControlable*>(object))
        return own;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* control = dynamic_cast<IDwarfControlable*>(behaviour))
            return control;
    return nullptr;
}

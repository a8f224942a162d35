// Sending orders to the colony creatures, and the monster portals' way to them.
#include "Source/Game/races/IOrcCommands.h"

#include "Source/Game/creatures/RequestMonsterSpawnerBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"

// Takers of orders are found by runtime type: the object itself is asked first, then its
// behaviours in list order. Send passes the command to that one taker and does nothing when there
// is none. Collect gathers behaviours down the transform tree.
IOrcCommands* IOrcCommands::Find(GameObject& object)
{
    if (auto* self = dynamic_cast<IOrcCommands*>(&object))
        return self;
    for (GameBehaviour* behaviour : object.GetBehaviours())
        if (auto* found = dynamic_cast<IOrcCommands*>(behaviour))
            return found;
    return nullptr;
}

void IOrcCommands::Send(GameObject& object, int32_t command)
{
    if (IOrcCommands* target = Find(object))
        target->Command(command);
}

void IOrcCommands::Collect(const GameObject* object, std::vector<IOrcCommands*>& out)
{
    if (!object)
        return;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* orc = dynamic_cast<IOrcCommands*>(behaviour))
            out.push_back(orc);
    for (const Transform* child : object->GetTransform()->GetChildren())
        Collect(child->GetOwner(), out);
}

namespace
{
// Runs during static initialisation: the comma expression stores Send in the spawner's services,
// then yields true for the variable.
[[maybe_unused]] const bool s_orcCommandsInstalled =
    (RequestMonsterSpawnerBehaviour::GetServices().sendOrcCommand = &IOrcCommands::Send, true);
} // namespace

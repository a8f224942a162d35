// Orders that the orc-like creatures of the monster colonies take: one operation with a command
// number. Command 0 sends a creature back to its leader (a closing monster portal sends it to the
// creatures it does not hand over to its colony); command 1 sends it to build its colony's totem.
#pragma once

#include <cstdint>
#include <vector>

class GameObject;

class IOrcCommands
{
public:
    static constexpr int32_t kWithdraw = 0;
    static constexpr int32_t kBuildTotem = 1;

    virtual ~IOrcCommands() = default;
    virtual void Command(int32_t command) = 0;

    // The first of the object itself and its behaviours that takes orders, or null.
    static IOrcCommands* Find(GameObject& object);
    // Sends the command to the object when it takes orders.
    static void Send(GameObject& object, int32_t command);
    // Appends every behaviour of the object that takes orders, then, depth first, those of the
    // objects of its child transforms.
    static void Collect(const GameObject* object, std::vector<IOrcCommands*>& out);
};

// Orders that the orc-like creatures of the monster colonies take: one operation with a command
// number. Command 0 is sent to the creatures a closing monster portal does not hand over to its
// colony.
// Stand-in: the interface alone; what each command does comes with the colony creatures.
#pragma once

#include <cstdint>

class GameObject;

class IOrcCommands
{
public:
    static constexpr int32_t kWithdraw = 0;

    virtual ~IOrcCommands() = default;
    virtual void OnOrcCommand(int32_t command) = 0;

    // The first of the object itself and its behaviours that takes orders, or null.
    static IOrcCommands* Find(GameObject& object);
    // Sends the command to the object when it takes orders.
    static void Send(GameObject& object, int32_t command);
};

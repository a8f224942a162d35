// Process-wide events: callbacks registered under a hashed event name and called by name.
#pragma once

#include "core/HashString.h"
#include "core/IArguments.h"
#include "core/IContainer.h"

#include <cstdint>
#include <string_view>

// One registration. The registry owns the callback from the moment it is added.
struct GlobalEventListener
{
    IContainer* callback = nullptr;
    // Used only to find the owner's registrations again.
    const void* owner = nullptr;
};

// Appends the listener to the event's list; the same listener added twice is called twice.
void AddGlobalEventListener(const HashString& name, GlobalEventListener listener);
// Calls every listener of the event in registration order with an empty pack.
void SendGlobalEvent(const HashString& name);
// The same with one integer, passed as Arguments1<int>.
void SendGlobalEvent(const HashString& name, int value);
// The same with any argument pack.
void SendGlobalEvent(const HashString& name, const IArguments& arguments);
// An event named in the code: its hash is worked out when the program is built (the same hash as
// HashString's of the name), so that a send makes no hashed name of its own.
struct GlobalEventName
{
    uint32_t hash = 0;
};
consteval GlobalEventName EventName(std::string_view name) { return GlobalEventName{HashName(name)}; }
// The sends above for such a name.
void SendGlobalEvent(GlobalEventName name);
void SendGlobalEvent(GlobalEventName name, int value);
void SendGlobalEvent(GlobalEventName name, const IArguments& arguments);
// Removes and deletes every registration of the owner; owners call this in their destructors.
void RemoveGlobalEventListeners(const void* owner);

// The global event registry and its sends.
#include "core/GlobalEvents.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace
{
struct Registration
{
    std::unique_ptr<IContainer> callback;
    const void* owner = nullptr;
    bool removed = false;
};

struct Registry
{
    std::map<uint32_t, std::vector<Registration>> events;
    // While a send runs, removed registrations are only marked (their callbacks may be running)
    // and erased when the outermost send ends.
    int sendDepth = 0;
    bool hasRemoved = false;
};

// Never destroyed: owners with static lifetime may still unregister while the program exits.
Registry& GetRegistry()
{
    static Registry* s_registry = new Registry;
    return *s_registry;
}

void EraseRemoved(Registry& registry)
{
    for (auto& [hash, list] : registry.events)
        std::erase_if(list, [](const Registration& r) { return r.removed; });
    registry.hasRemoved = false;
}

void Send(uint32_t hash, const IArguments& arguments)
{
    Registry& registry = GetRegistry();
    auto it = registry.events.find(hash);
    if (it == registry.events.end())
        return;
    ++registry.sendDepth;
    struct DepthGuard
    {
        Registry& registry;
        ~DepthGuard()
        {
            if (--registry.sendDepth == 0 && registry.hasRemoved)
                EraseRemoved(registry);
        }
    } guard{registry};
    // Map entries are never erased, so the entry stays valid; the list may grow (and move) while
    // callbacks run, hence the index. Listeners added during this send wait for the next one.
    const size_t count = it->second.size();
    for (size_t i = 0; i < count; ++i)
    {
        Registration& r = it->second[i];
        if (r.removed || !r.callback)
            continue;
        IContainer* callback = r.callback.get();
        callback->Invoke(arguments);
    }
}
} // namespace

void AddGlobalEventListener(const HashString& name, GlobalEventListener listener)
{
    Registration r;
    r.callback.reset(listener.callback);
    r.owner = listener.owner;
    GetRegistry().events[name.Hash()].push_back(std::move(r));
}

void SendGlobalEvent(const HashString& name) { Send(name.Hash(), IArguments{}); }

void SendGlobalEvent(const HashString& name, int value) { Send(name.Hash(), Arguments1<int>(value)); }

void SendGlobalEvent(const HashString& name, const IArguments& arguments) { Send(name.Hash(), arguments); }

void SendGlobalEvent(GlobalEventName name) { Send(name.hash, IArguments{}); }

void SendGlobalEvent(GlobalEventName name, int value) { Send(name.hash, Arguments1<int>(value)); }

void SendGlobalEvent(GlobalEventName name, const IArguments& arguments) { Send(name.hash, arguments); }

void RemoveGlobalEventListeners(const void* owner)
{
    Registry& registry = GetRegistry();
    if (registry.sendDepth == 0)
    {
        for (auto& [hash, list] : registry.events)
            std::erase_if(list, [owner](const Registration& r) { return r.owner == owner; });
        return;
    }
    for (auto& [hash, list] : registry.events)
        for (Registration& r : list)
            if (r.owner == owner && !r.removed)
            {
                r.removed = true;
                registry.hasRemoved = true;
            }
}

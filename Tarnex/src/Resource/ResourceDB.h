// The engine's resource registry: integer handles for shared engine resources, with reference
// counts, names, flags, builtin entries and parent chains, indexed by name and by type.
#pragma once

#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Resource/IEngineResource.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace Tarnex
{
class ResourceDB
{
public:
    // "No resource" everywhere.
    static constexpr int kNoResource = -1;
    // Registered handles count up from here and are never reused; smaller ones are builtin.
    static constexpr int kFirstHandle = 1000;

    // The logger gets the registry's errors (the engine gives it the "[Resource] " logger).
    explicit ResourceDB(std::shared_ptr<ILogger> logger);

    // A new handle with count 1. A parent that exists and is not builtin gains a reference and
    // is released when this entry goes; any other parent is ignored. An empty name is not
    // indexed. A null resource is refused (logged, kNoResource) and uses no handle.
    int Register(std::shared_ptr<IEngineResource> resource, const Path& name, int32_t flags = 0,
                 int parent = kNoResource);
    // The same with the name made into a path.
    int Register(std::shared_ptr<IEngineResource> resource, std::u16string_view name, int32_t flags = 0,
                 int parent = kNoResource)
    {
        return Register(std::move(resource), Path(name), flags, parent);
    }
    // A fixed handle below kFirstHandle that Release and AddRef leave alone. Fails (logged) for
    // a handle outside that range or already registered, or a null resource.
    bool RegisterBuiltin(int handle, std::shared_ptr<IEngineResource> resource, const Path& name, int32_t flags = 0);
    bool RegisterBuiltin(int handle, std::shared_ptr<IEngineResource> resource, std::u16string_view name,
                         int32_t flags = 0)
    {
        return RegisterBuiltin(handle, std::move(resource), Path(name), flags);
    }
    // Drops one reference; at 0 the entry goes and its parent is released in turn. False for
    // kNoResource, unknown and builtin handles.
    bool Release(int handle);
    // Empties the registry, builtin entries included, without following parents.
    void ReleaseAll();
    // False for kNoResource, unknown and builtin handles.
    bool AddRef(int handle);

    // Empty for kNoResource and unknown handles.
    std::shared_ptr<IEngineResource> Get(int handle) const;
    // The resource as the class T, empty when it is of another class.
    template <class T>
    std::shared_ptr<T> GetAs(int handle) const
    {
        return std::dynamic_pointer_cast<T>(Get(handle));
    }
    // The resource as the class T without taking a share of it; null for kNoResource, unknown
    // handles and resources of another class. The pointer stays valid until the registry
    // removes the entry, which Removals tells.
    template <class T>
    T* Find(int handle) const
    {
        auto it = m_entries.find(handle);
        return it == m_entries.end() ? nullptr : dynamic_cast<T*>(it->second.resource.get());
    }
    // How many entries the registry has removed so far: a holder of pointers from Find asks
    // again once this has moved.
    uint64_t Removals() const { return m_removals; }
    std::optional<int> GetType(int handle) const;
    bool IsType(int handle, int type) const;
    // The flags given at registration; 0 for unknown handles.
    int32_t GetFlags(int handle) const;
    // The reference count; 0 for unknown handles.
    int32_t GetRefCount(int handle) const;
    // The parent handle; kNoResource when there is none or the handle is unknown.
    int GetParent(int handle) const;
    int CountByType(int type) const;
    // Appends the handles registered under the name (ascending) and returns how many.
    int FindByName(const Path& name, std::vector<int>& out) const;
    int FindByName(std::u16string_view name, std::vector<int>& out) const { return FindByName(Path(name), out); }
    // Appends the live handles of the type (ascending) and returns how many.
    int ListByType(int type, std::vector<int>& out) const;
    size_t Size() const { return m_entries.size(); }

private:
    struct Entry
    {
        Path name;
        std::shared_ptr<IEngineResource> resource;
        int32_t refCount = 1;
        int32_t flags = 0;
        bool builtin = false;
        int parent = kNoResource;
        int type = 0;
    };

    void Index(int handle, const Entry& entry);
    void Unindex(int handle, const Entry& entry);
    // Entries come and go all the time (a sound's channel lives as long as it plays): the nodes
    // of the removed ones are kept, a few of each kind, and serve the next registrations.
    static constexpr size_t kSpareNodes = 16;
    // A named entry takes two handle nodes: its name's set and its type's.
    static constexpr size_t kSpareHandles = 2 * kSpareNodes;
    using EntryNode = std::map<int, Entry>::node_type;
    using HandleNode = std::set<int>::node_type;
    using TypeNode = std::map<int, std::set<int>>::node_type;
    // The kept nodes of the entries of one resource type and of their handles in the indexes. Each
    // type keeps its own: the entries of a type that comes and goes (sound channels) find theirs
    // kept however many entries of the types that stay (pictures) were made meanwhile.
    struct Spares
    {
        std::vector<EntryNode> entries;
        std::vector<HandleNode> handles;
    };
    // The engine's resource types each have spares of their own, made when the registry is; any
    // other type shares the last.
    static constexpr int kTypesWithSpares = 8;

    Spares& SparesOf(int type);
    // The handle into a handle set, in a node kept from an earlier removal when one is kept.
    void InsertHandle(std::set<int>& handles, int handle, Spares& spares);
    // Removes the handle from the set, keeping its node for a later insertion.
    void EraseHandle(std::set<int>& handles, int handle, Spares& spares);
    // Keeps an emptied node for reuse while fewer than limit of its kind are kept.
    template <class Node>
    static void Keep(std::vector<Node>& spares, Node node, size_t limit = kSpareNodes)
    {
        if (node && spares.size() < limit)
            spares.push_back(std::move(node));
    }

    std::shared_ptr<ILogger> m_logger;
    std::map<int, Entry> m_entries;
    // Ordered by hash, then text, so that two names whose hashes collide stay apart.
    std::map<Path, std::set<int>, PathLess> m_byName;
    std::map<int, std::set<int>> m_byType;
    int m_nextHandle = kFirstHandle;
    uint64_t m_removals = 0;
    std::array<Spares, kTypesWithSpares + 1> m_spares;
    std::vector<TypeNode> m_spareTypes;
};
} // namespace Tarnex

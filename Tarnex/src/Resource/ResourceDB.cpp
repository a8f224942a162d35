// Resource registry of the engine.
#include "Tarnex/src/Resource/ResourceDB.h"

#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/LogRecord.h"

#include <limits>
#include <source_location>
#include <utility>

namespace Tarnex
{
namespace
{
// "<file>:<line> " then the rest of a registry error, level 3.
LogRecord& BeginError(LogRecord& r, ILogger* logger, std::source_location where = std::source_location::current())
{
    // The default argument for the location is evaluated at the call, so the record names the line
    // that reports the error and not this helper.
    r.Begin(logger, kLogError);
    return r.AppendSource(where.file_name(), static_cast<int>(where.line())).AppendWide(u" ");
}
} // namespace

ResourceDB::ResourceDB(std::shared_ptr<ILogger> logger) : m_logger(std::move(logger))
{
    // Only the room is reserved here: unlike the entry and handle spares, type nodes are first
    // collected when a type loses its last entry.
    m_spareTypes.reserve(kSpareNodes);
    // Every type's spares are made at once, so that the first channels of a game take no storage.
    std::map<int, Entry> entries;
    // A node can only be obtained by extracting it from a container, so these scratch containers
    // are filled and drained once per spare set. Their keys are placeholders, overwritten when a
    // node is used.
    std::set<int> handles;
    for (Spares& spares : m_spares)
    {
        spares.entries.reserve(kSpareNodes);
        spares.handles.reserve(kSpareHandles);
        for (size_t i = 0; i < kSpareNodes; ++i)
            entries.emplace(static_cast<int>(i), Entry());
        for (size_t i = 0; i < kSpareHandles; ++i)
            handles.insert(static_cast<int>(i));
        while (!entries.empty())
            spares.entries.push_back(entries.extract(entries.begin()));
        while (!handles.empty())
            spares.handles.push_back(handles.extract(handles.begin()));
    }
}

ResourceDB::Spares& ResourceDB::SparesOf(int type)
{
    // Types 0 to 7 map to their own slot; 8, 20 or -1 all map to slot 8, the shared one.
    return m_spares[type >= 0 && type < kTypesWithSpares ? static_cast<size_t>(type) : kTypesWithSpares];
}

int ResourceDB::Register(std::shared_ptr<IEngineResource> resource, const Path& name, int32_t flags, int parent)
{
    if (!resource)
    {
        LogNullArgument(m_logger.get(), "Register", "resource");
        return kNoResource;
    }
    // Refused before the increment below could overflow; the largest handle ever given out is one
    // less than the maximum.
    if (m_nextHandle == std::numeric_limits<int>::max())
        return kNoResource;
    int handle = m_nextHandle++;
    Entry entry;
    entry.name = name;
    // Must be read before the next line moves the resource away.
    entry.type = resource->GetResourceType();
    entry.resource = std::move(resource);
    entry.flags = flags;
    if (parent != kNoResource)
    {
        auto it = m_entries.find(parent);
        if (it != m_entries.end() && !it->second.builtin)
        {
            ++it->second.refCount;
            // Set only when a reference was really taken, so that Release later gives back exactly
            // that one and never touches an ignored parent.
            entry.parent = parent;
        }
    }
    // Indexing reads the entry's name and type, so it comes before the entry is moved into the
    // map.
    Index(handle, entry);
    std::vector<EntryNode>& spareEntries = SparesOf(entry.type).entries;
    if (spareEntries.empty())
        m_entries.emplace(handle, std::move(entry));
    else
    {
        // A node's key can be changed only while it is outside a map. Key and contents are both
        // replaced, so nothing of the node's former use remains.
        EntryNode node = std::move(spareEntries.back());
        spareEntries.pop_back();
        node.key() = handle;
        node.mapped() = std::move(entry);
        m_entries.insert(std::move(node));
    }
    return handle;
}

bool ResourceDB::RegisterBuiltin(int handle, std::shared_ptr<IEngineResource> resource, const Path& name, int32_t flags)
{
    LogRecord r;
    // kNoResource can never name an entry, so it is outside the builtin range too.
    if (handle >= kFirstHandle || handle == kNoResource)
    {
        BeginError(r, m_logger.get()).AppendInt(handle).AppendWide(u" is outside of builtin range").Emit();
        return false;
    }
    if (m_entries.count(handle))
    {
        BeginError(r, m_logger.get())
            .AppendWide(u"Resource with handle ")
            .AppendInt(handle)
            .AppendWide(u" already registered");
        r.Emit();
        return false;
    }
    if (!resource)
    {
        LogNullArgument(m_logger.get(), "RegisterBuiltin", "resource");
        return false;
    }
    Entry entry;
    entry.name = name;
    entry.type = resource->GetResourceType();
    entry.resource = std::move(resource);
    entry.flags = flags;
    entry.builtin = true;
    Index(handle, entry);
    m_entries.emplace(handle, std::move(entry));
    return true;
}

bool ResourceDB::Release(int handle)
{
    if (handle == kNoResource)
        return false;
    auto it = m_entries.find(handle);
    if (it == m_entries.end() || it->second.builtin)
        return false;
    // The resources dropped here are destroyed only after the registry is consistent again, so
    // that a destructor may itself use the registry.
    // Most entries have no parent: the first goes without a list. Declared after the list, it
    // is destroyed before the parents, in the order in which they were dropped.
    std::vector<std::shared_ptr<IEngineResource>> dropped;
    std::shared_ptr<IEngineResource> first;
    // Walks up the parent chain while entries reach a count of 0.
    while (it != m_entries.end() && !it->second.builtin)
    {
        // For example, a parent registered with count 1 rises to 2 with a child. Releasing the
        // child takes the child to 0 and removes it, then takes the parent to 1, where the walk
        // stops.
        if (--it->second.refCount > 0)
            break;
        // Parent and type are copied out because the entry is reset before they are used again.
        int parent = it->second.parent;
        const int type = it->second.type;
        // The indexes are looked up by the entry's name and type, so this has to precede the
        // reset.
        Unindex(it->first, it->second);
        if (!first)
            first = std::move(it->second.resource);
        else
            dropped.push_back(std::move(it->second.resource));
        EntryNode node = m_entries.extract(it);
        // Clears the old name and the other fields, so a spare node does not hold on to them while
        // it waits.
        node.mapped() = Entry();
        Keep(SparesOf(type).entries, std::move(node));
        ++m_removals;
        if (parent == kNoResource)
            break;
        // The parent may already be gone if its own references were released too often. Handles
        // are not reused, so the lookup then finds nothing and the walk ends.
        it = m_entries.find(parent);
    }
    return true;
}

void ResourceDB::ReleaseAll()
{
    // The entries are destroyed when this local goes out of scope, after the indexes are cleared,
    // so a resource's destructor that calls the registry finds it empty and consistent. The next
    // handle is not reset, so old registered handles stay unknown.
    std::map<int, Entry> entries;
    entries.swap(m_entries);
    m_removals += entries.size();
    m_byName.clear();
    m_byType.clear();
}

bool ResourceDB::AddRef(int handle)
{
    if (handle == kNoResource)
        return false;
    auto it = m_entries.find(handle);
    if (it == m_entries.end() || it->second.builtin)
        return false;
    ++it->second.refCount;
    return true;
}

std::shared_ptr<IEngineResource> ResourceDB::Get(int handle) const
{
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? nullptr : it->second.resource;
}

std::optional<int> ResourceDB::GetType(int handle) const
{
    auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.type;
}

bool ResourceDB::IsType(int handle, int type) const
{
    std::optional<int> t = GetType(handle);
    // An unknown handle has no type and gives false, even when asked about type 0.
    return t && *t == type;
}

int32_t ResourceDB::GetFlags(int handle) const
{
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? 0 : it->second.flags;
}

int32_t ResourceDB::GetRefCount(int handle) const
{
    auto it = m_entries.find(handle);
    // A builtin entry reports 1 throughout, since AddRef and Release refuse it.
    return it == m_entries.end() ? 0 : it->second.refCount;
}

int ResourceDB::GetParent(int handle) const
{
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? kNoResource : it->second.parent;
}

int ResourceDB::CountByType(int type) const
{
    auto it = m_byType.find(type);
    return it == m_byType.end() ? 0 : static_cast<int>(it->second.size());
}

int ResourceDB::FindByName(const Path& name, std::vector<int>& out) const
{
    auto it = m_byName.find(name);
    if (it == m_byName.end())
        return 0;
    // Added after what the caller's list already holds; the returned count covers only the handles
    // added here.
    out.insert(out.end(), it->second.begin(), it->second.end());
    return static_cast<int>(it->second.size());
}

int ResourceDB::ListByType(int type, std::vector<int>& out) const
{
    auto it = m_byType.find(type);
    if (it == m_byType.end())
        return 0;
    out.insert(out.end(), it->second.begin(), it->second.end());
    return static_cast<int>(it->second.size());
}

void ResourceDB::Index(int handle, const Entry& entry)
{
    Spares& spares = SparesOf(entry.type);
    if (!entry.name.IsEmpty())
        InsertHandle(m_byName[entry.name], handle, spares);
    auto type = m_byType.find(entry.type);
    if (type == m_byType.end())
    {
        if (m_spareTypes.empty())
            type = m_byType.emplace(entry.type, std::set<int>()).first;
        else
        {
            // A kept type node carries an empty set, because Unindex keeps it only once its last
            // handle is gone. Changing the key is therefore enough.
            TypeNode node = std::move(m_spareTypes.back());
            m_spareTypes.pop_back();
            node.key() = entry.type;
            type = m_byType.insert(std::move(node)).position;
        }
    }
    InsertHandle(type->second, handle, spares);
}

void ResourceDB::InsertHandle(std::set<int>& handles, int handle, Spares& spares)
{
    if (spares.handles.empty())
    {
        handles.insert(handle);
        return;
    }
    HandleNode node = std::move(spares.handles.back());
    spares.handles.pop_back();
    node.value() = handle;
    // On success the returned node is empty and Keep ignores it.
    auto placed = handles.insert(std::move(node));
    // Already listed: the node stays spare.
    Keep(spares.handles, std::move(placed.node), kSpareHandles);
}

void ResourceDB::EraseHandle(std::set<int>& handles, int handle, Spares& spares)
{
    // Extracting a handle that is not in the set yields an empty node, which Keep ignores; when 32
    // are already kept, the node is simply freed.
    Keep(spares.handles, handles.extract(handle), kSpareHandles);
}

void ResourceDB::Unindex(int handle, const Entry& entry)
{
    // Chosen by the same type as in Index, so handle nodes return to the spares they are drawn
    // from.
    Spares& spares = SparesOf(entry.type);
    if (!entry.name.IsEmpty())
    {
        auto it = m_byName.find(entry.name);
        if (it != m_byName.end())
        {
            EraseHandle(it->second, handle, spares);
            // Emptied name sets are removed, so names that come and go do not pile up in the
            // index.
            if (it->second.empty())
                m_byName.erase(it);
        }
    }
    auto it = m_byType.find(entry.type);
    if (it != m_byType.end())
    {
        EraseHandle(it->second, handle, spares);
        // The node moves to the spare types together with its empty set, ready for the next type
        // that gains a first entry.
        if (it->second.empty())
            Keep(m_spareTypes, m_byType.extract(it));
    }
}
} // namespace Tarnex

// The quest requirements' base: the kinds by name, the counting rule, the event values and the
// availability tests.
#include "Source/Game/quests/QuestRequire.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/quests/QuestLookups.h"
#include "Source/Game/quests/QuestRequireBuildBlock.h"
#include "Source/Game/quests/QuestRequireCastSpell.h"
#include "Source/Game/quests/QuestRequireCharItemClass.h"
#include "Source/Game/quests/QuestRequireCollectRes.h"
#include "Source/Game/quests/QuestRequireDeep.h"
#include "Source/Game/quests/QuestRequireDigProperty.h"
#include "Source/Game/quests/QuestRequireDigResource.h"
#include "Source/Game/quests/QuestRequireDigTunnel.h"
#include "Source/Game/quests/QuestRequireFindHiddenPlace.h"
#include "Source/Game/quests/QuestRequireFoodToTable.h"
#include "Source/Game/quests/QuestRequireHouseActivate.h"
#include "Source/Game/quests/QuestRequireHouseArea.h"
#include "Source/Game/quests/QuestRequireKill.h"
#include "Source/Game/quests/QuestRequireShop.h"
#include "Source/Game/quests/QuestRequireTechnology.h"
#include "Source/Game/quests/QuestRequireUseDevice.h"
#include "Source/Game/quests/QuestRequireVoduv.h"
#include "Source/Game/world/BlockType.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"

#include <algorithm>

namespace
{
// Makes requirement objects from the hash of their element name and gives the kinds their shared
// counting, reading and availability rules. Create searches a constant table built from each
// kind's kElement; WriteKind stores the kind hash ahead of the kind's own fields. A kind unpacks
// an event with Children, IntAt and CellAt, then moves m_progress towards m_required through
// CountOne. The availability tests look only at recipes and leave the counters alone.
template <class Kind>
QuestRequire* Make()
{
    return new Kind();
}

// Pairs a name hash with a plain function pointer, which lets the whole table be a compile-time
// constant.
struct KindEntry
{
    uint32_t hash;
    QuestRequire* (*make)();
};

template <class Kind>
constexpr KindEntry Entry()
{
    return {HashName(Kind::kElement), &Make<Kind>};
}

// A kind missing here cannot be made by Create. An entry needs a class with a kElement name and a
// default constructor. Changing a kElement changes the hash, so quest files and saved records that
// use the old name no longer find the kind.
constexpr KindEntry kKinds[] = {
    Entry<QuestRequireBuildBlock>(),      Entry<QuestRequireCastSpell>(),   Entry<QuestRequireCharItemClass>(),
    Entry<QuestRequireCollectRes>(),      Entry<QuestRequireVoduv>(),       Entry<QuestRequireDeep>(),
    Entry<QuestRequireDigProperty>(),     Entry<QuestRequireDigResource>(), Entry<QuestRequireDigTunnel>(),
    Entry<QuestRequireFindHiddenPlace>(), Entry<QuestRequireFoodToTable>(), Entry<QuestRequireHouseActivate>(),
    Entry<QuestRequireHouseArea>(),       Entry<QuestRequireKill>(),        Entry<QuestRequireShop>(),
    Entry<QuestRequireTechnology>(),      Entry<QuestRequireUseDevice>(),
};

bool HasAvailableRecipe(const VoduvResource* resource)
{
    // A resource that is null or has no recipe counts as not available, so callers may pass a
    // failed look-up straight in.
    return resource && resource->recipe && resource->recipe->IsAvailable();
}
} // namespace

Ref<QuestRequire> QuestRequire::Create(uint32_t kindHash)
{
    for (const KindEntry& kind : kKinds)
        if (kind.hash == kindHash)
            return Ref<QuestRequire>(kind.make());
    return Ref<QuestRequire>();
}

bool QuestRequire::WriteKind(IByteStream& stream) const
{
    return FileUtils::WriteInt(stream, static_cast<int32_t>(m_kindHash));
}

bool QuestRequire::CountOne()
{
    // With a target of 3, the calls leave progress at 1, 2 and 3 and answer false, false, true; a
    // fourth raises it to 4, is cut back to 3 and answers true again. With a target of 0, the
    // first call already answers true and progress stays 0.
    ++m_progress;
    if (m_progress < m_required)
        return false;
    m_progress = m_required;
    return true;
}

bool QuestRequire::SaveCounters(IByteStream& stream) const
{
    // The first result is kept aside so that the target is still written when writing the progress
    // failed; either failure makes the answer false.
    const bool ok = FileUtils::WriteInt(stream, m_progress);
    return FileUtils::WriteInt(stream, m_required) && ok;
}

bool QuestRequire::LoadCounters(IByteStream& stream)
{
    // The order must match SaveCounters, since the record holds two bare integers with nothing to
    // tell them apart.
    RecordIo io = RecordIo::Reader(stream);
    return io.Int(m_progress).Int(m_required).Ok();
}

bool QuestRequire::Children(const engRequestParam& data, std::vector<engRequestParam>& out)
{
    return data.GetChildren(out);
}

bool QuestRequire::IntAt(const std::vector<engRequestParam>& values, size_t index, int32_t& out)
{
    return index < values.size() && values[index].ToInt(out);
}

bool QuestRequire::CellAt(const std::vector<engRequestParam>& values, size_t index, vec2i& out)
{
    return index < values.size() && values[index].ToCell(out);
}

BlockType* QuestRequire::BlockTypeAt(int32_t index) { return QuestLookups::BlockTypeAt(index); }

VoduvResource* QuestRequire::ResourceAt(int32_t id) { return QuestLookups::ResourceAt(id); }

bool QuestRequire::CountResource(int32_t id, const std::vector<int32_t>& resources,
                                 const std::vector<int32_t>& properties)
{
    const VoduvResource* resource = ResourceAt(id);
    if (!resource)
        return false;
    // A listed resource that does not yet meet the target falls through to the properties, so one
    // event can count twice: from 0 of 3, a resource that is listed and also has a listed property
    // ends at 2 and answers false.
    if (std::find(resources.begin(), resources.end(), id) != resources.end() && CountOne())
        return true;
    // Returning at the first match keeps a resource with several listed properties from counting
    // once for each of them.
    for (int32_t property : properties)
        if (resource->HasProperty(property))
            return CountOne();
    return false;
}

bool QuestRequire::AnyResourceAvailable(const std::vector<int32_t>& resources)
{
    if (resources.empty())
        return true;
    for (int32_t id : resources)
        if (HasAvailableRecipe(VoduvResource::Get(id)))
            return true;
    return false;
}

bool QuestRequire::AnyPropertyAvailable(const std::vector<int32_t>& properties)
{
    std::vector<int32_t> resources;
    // A resource can have more than one of the properties, so it is added only once. If no
    // resource has any, the list stays empty and the call below answers true.
    for (int32_t property : properties)
        for (const VoduvResource* resource : VoduvResource::ListWithProperty(property))
            if (std::find(resources.begin(), resources.end(), resource->index) == resources.end())
                resources.push_back(resource->index);
    return AnyResourceAvailable(resources);
}

bool QuestRequire::AnyBlockAvailable(const std::vector<int32_t>& blockTypes)
{
    if (blockTypes.empty())
        return true;
    // A block type has no recipe of its own in this test; the recipe of its first dropped resource
    // stands for it. Indices without a block type are skipped.
    for (int32_t index : blockTypes)
        if (const BlockType* type = BlockTypeAt(index))
            if (HasAvailableRecipe(VoduvResource::Get(type->firstDropResourceIndex)))
                return true;
    return false;
}

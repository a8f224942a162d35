// A quest task's award.
#include "Source/Game/quests/Award.h"

#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/quests/QuestLookups.h"
#include "Source/Game/world/BlockType.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>

namespace
{
// Resources an award never picks at random: furniture, profile-bound, unsold, base and exclusive
// kinds.
bool IsExcludedKind(const VoduvResource& resource)
{
    // The leading number is how many properties follow; change it together with the list.
    return resource.properties.Has(8, Prop_table, Prop_save_profile, Prop_no_shop, Prop_base_cloth, Prop_base_helmet,
                                   Prop_base_weapon, Prop_no_inv, Prop_exclusive);
}

// Resources whose item template is a workplace.
bool IsWorkplace(const VoduvResource& resource)
{
    // The item is reached through the resource's block, so a resource without a block or an item
    // is no workplace.
    const Item* item = resource.block ? resource.block->item.Get() : nullptr;
    return item && item->properties.Has(7, Prop_workshop, Prop_smithy, Prop_lab, Prop_kitchen, Prop_workbench,
                                        Prop_millstone, Prop_totem);
}
} // namespace

void Award::Load(const TiXmlElement* element)
{
    m_experience = 0;
    if (!element)
        return;
    m_experience = XmlParam::GetInt(element, "exp", 0);
    for (const String& entry : XmlParam::GetStringList(element, "resources", ','))
    {
        const std::string text = entry.c_str();
        // The first dash splits the entry: "wood-5" gives the name "wood" and the count 5. Without
        // a dash, find returns npos and substr takes the whole entry as the name.
        const size_t dash = text.find('-');
        const int32_t id = QuestLookups::ResourceIndexByName(text.substr(0, dash));
        if (id < 0)
            continue;
        int32_t count = 1;
        // A dash with nothing after it, as in "wood-", keeps the count of 1.
        if (dash != std::string::npos && dash + 1 < text.size())
            count = XmlParam::TextToInt(text.c_str() + dash + 1);
        m_resources.emplace_back(id, count);
    }
}

void Award::Prepare()
{
    if (m_experience <= 0)
        if (const CharLevels* levels = CharLevels::InstanceIfExists())
        {
            const int32_t level = levels->GetLevel();
            const std::vector<CharLevels::LevelRow>& rows = levels->GetRows();
            // The level indexes the rows directly, so both bounds are checked first. The division
            // drops the fraction: a threshold of 257 gives 25.
            if (level >= 0 && static_cast<size_t>(level) < rows.size())
                m_experience = rows[static_cast<size_t>(level)].threshold / 10;
        }
    const size_t wanted = 2;
    // The number of attempts is fixed before the loop: one listed resource gives one attempt, two
    // or more give none. The comparison keeps the unsigned subtraction from wrapping round.
    for (size_t attempts = m_resources.size() < wanted ? wanted - m_resources.size() : 0; attempts > 0; --attempts)
    {
        int32_t previous = -1;
        for (;;)
        {
            const int32_t id = Reciper::PickRandomProduct();
            // This ends an attempt that would otherwise go on for as long as the picks are
            // unsuitable. Picks of 7, 9 and 9, all rejected, stop at the second 9.
            if (id == -1 || id == previous)
                break;
            // Remembered before the checks, so that a rejected pick counts as the previous one
            // too.
            previous = id;
            const VoduvResource* resource = VoduvResource::Get(id);
            if (!resource || IsExcludedKind(*resource) || IsWorkplace(*resource))
                continue;
            if (std::any_of(m_resources.begin(), m_resources.end(), [id](const Entry& e) { return e.first == id; }))
                continue;
            m_resources.emplace_back(id, 1);
            break;
        }
    }
}

// The award itself is not changed, so each call pays it again; the caller has to see that it is
// paid once.
void Award::Give() const
{
    // Nothing is added for no experience (a client of the second network layer would otherwise
    // be given a point).
    if (m_experience != 0)
        if (CharLevels* levels = CharLevels::InstanceIfExists())
            levels->AddPoints(m_experience);
    for (const Entry& entry : m_resources)
        if (VoduvResource* resource = VoduvResource::Get(entry.first))
            resource->ChangeStock(entry.second, true);
}

bool Award::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, m_experience);
    // The write stands before "&& ok", so it still runs after an earlier failure and the result
    // remembers that failure.
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_resources.size())) && ok;
    for (const Entry& entry : m_resources)
    {
        ok = FileUtils::WriteString(stream, QuestLookups::ResourceName(entry.first)) && ok;
        ok = FileUtils::WriteInt(stream, entry.second) && ok;
    }
    return ok;
}

bool Award::LoadState(IByteStream& stream)
{
    const bool byName = FileUtils::GetLoadVersion() >= SaveVersion::kNamesNotHashes;
    RecordIo io = RecordIo::Reader(stream);
    int32_t count = 0;
    if (!io.Int(m_experience).Ok())
        return false;
    // The old list is dropped only once the experience has been read; a failure further down
    // leaves the entries read so far.
    m_resources.clear();
    // The last argument is the least number of bytes an entry takes; in the older form that is an
    // 8-byte key and a 4-byte count. Checking first keeps a damaged count from driving the loop.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, byName ? 8 : 12))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t id = -1;
        if (byName)
        {
            std::string name;
            if (!FileUtils::ReadString(stream, name))
                return false;
            id = QuestLookups::ResourceIndexByName(name);
        }
        else
        {
            uint64_t key = 0;
            if (!FileUtils::ReadRaw64(stream, key))
                return false;
            id = QuestLookups::ResourceIndexByKey(key);
        }
        // The amount is read even when the resource was not found, otherwise the next entry would
        // be read from the wrong place.
        int32_t amount = 0;
        if (!io.Int(amount).Ok())
            return false;
        if (id >= 0)
            m_resources.emplace_back(id, amount);
    }
    return true;
}

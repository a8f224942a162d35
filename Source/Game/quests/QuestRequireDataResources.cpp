// The resource list of the quest requirements.
#include "Source/Game/quests/QuestRequireDataResources.h"

#include "Source/Game/quests/QuestLookups.h"
#include "Source/Game/quests/QuestRecordVersions.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>

// Keeps a list of resource ids that requirement kinds match against. Load fills it from names, and
// SaveState writes names, so a record does not depend on the order of the resource table.
// LoadState picks one of three entry formats by file version and turns each entry into a current
// id. ListsResource keeps Load from adding an id twice.
bool QuestRequireDataResources::ListsResource(int32_t id) const
{
    return std::find(m_resources.begin(), m_resources.end(), id) != m_resources.end();
}

bool QuestRequireDataResources::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_resources.size()));
    // An id without a name still writes a string, so the number of entries agrees with the count
    // written before them.
    for (int32_t id : m_resources)
        ok = FileUtils::WriteString(stream, QuestLookups::ResourceName(id)) && ok;
    return ok;
}

bool QuestRequireDataResources::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    const bool byName = version >= SaveVersion::kNamesNotHashes;
    // At most one of the two flags is true; when both are false, the entries are raw indices.
    const bool byKey = !byName && version >= SaveVersion::kQuestResourceKeys;
    int32_t count = 0;
    RecordIo io = RecordIo::Reader(stream);
    // Six entries need 48 bytes left as keys, and 24 in the other two formats.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, byKey ? 8 : 4))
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
        else if (byKey)
        {
            uint64_t key = 0;
            if (!FileUtils::ReadRaw64(stream, key))
                return false;
            id = QuestLookups::ResourceIndexByKey(key);
        }
        else
        {
            int32_t index = -1;
            if (!io.Int(index).Ok())
                return false;
            // The stored index is not used as an id directly; the lookup translates it and can
            // reject it with a negative answer.
            id = QuestLookups::ResourceIndexByRawIndex(index);
        }
        // An entry is read whole before it is dropped, so the next one still starts at the right
        // place.
        if (id >= 0)
            m_resources.push_back(id);
    }
    return true;
}

void QuestRequireDataResources::Load(const TiXmlElement* element)
{
    for (const String& name : XmlParam::GetStringList(element, "resources", ','))
    {
        const int32_t id = QuestLookups::ResourceIndexByName(name.c_str());
        if (id >= 0 && !ListsResource(id))
            m_resources.push_back(id);
    }
}

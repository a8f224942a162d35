// The block-type list of the quest requirements.
#include "Source/Game/quests/QuestRequireDataBlocks.h"

#include "Source/Game/quests/QuestLookups.h"
#include "Source/Game/world/BlockType.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>

// Keeps a list of block type indices and converts it to and from names. Load fills it from the
// element, and SaveState writes names, so a record does not depend on the order of the block
// table. LoadState reads names or 64-bit keys, depending on the file version, and turns each into
// a current index. Load uses ListsBlockType to avoid duplicates, while LoadState appends without
// that test.
bool QuestRequireDataBlocks::ListsBlockType(int32_t index) const
{
    return std::find(m_blockTypes.begin(), m_blockTypes.end(), index) != m_blockTypes.end();
}

bool QuestRequireDataBlocks::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_blockTypes.size()));
    for (int32_t index : m_blockTypes)
        ok = FileUtils::WriteString(stream, QuestLookups::BlockTypeName(index)) && ok;
    return ok;
}

bool QuestRequireDataBlocks::LoadState(IByteStream& stream)
{
    const bool byName = FileUtils::GetLoadVersion() >= SaveVersion::kNamesNotHashes;
    int32_t count = 0;
    RecordIo io = RecordIo::Reader(stream);
    // The entry size depends on the format: 10 keys need 80 bytes left, while 10 names are checked
    // against 40.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, byName ? 4 : 8))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = -1;
        if (byName)
        {
            std::string name;
            if (!FileUtils::ReadString(stream, name))
                return false;
            index = QuestLookups::BlockTypeIndexByName(name);
        }
        else
        {
            uint64_t key = 0;
            if (!FileUtils::ReadRaw64(stream, key))
                return false;
            index = QuestLookups::BlockTypeIndexByKey(key);
        }
        // The entry has been read in full by now, so dropping an unknown one leaves the stream at
        // the start of the next. The list may end up shorter than the count.
        if (index >= 0)
            m_blockTypes.push_back(index);
    }
    return true;
}

void QuestRequireDataBlocks::Load(const TiXmlElement* element)
{
    for (const String& name : XmlParam::GetStringList(element, "block", ','))
    {
        const int32_t index = QuestLookups::BlockTypeIndexByName(name.c_str());
        if (index >= 0 && !ListsBlockType(index))
            m_blockTypes.push_back(index);
    }
    if (!XmlParam::GetBool(element, "include_parents", false))
        return;
    // Parents are compared with a copy because the loop below appends to the list it would
    // otherwise search. This limits the addition to direct children: with 3 named, type 5 with
    // parent 3 is added, but type 9 with parent 5 is not.
    const std::vector<int32_t> named = m_blockTypes;
    for (int32_t i = 0;; ++i)
    {
        const BlockType* type = QuestLookups::BlockTypeAt(i);
        // The first index without a block type ends the walk; the loop has no other bound.
        if (!type)
            break;
        if (std::find(named.begin(), named.end(), type->parentId) != named.end() && !ListsBlockType(i))
            m_blockTypes.push_back(i);
    }
}

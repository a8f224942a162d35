// The dig_property requirement.
#include "Source/Game/quests/QuestRequireDigProperty.h"

#include "Source/Game/world/BlockType.h"
#include "core/XmlParam.h"

// Counts dug blocks by the listed properties they have. Load reads the goal and the list, and
// OnEvent finds the type of the dug block and calls CountOne for each match until one call answers
// true. The counters come before the list in the saved record.
void QuestRequireDigProperty::Load(const TiXmlElement* element)
{
    m_required = XmlParam::GetInt(element, "count", 0);
    QuestRequireDataProps::Load(element);
}

bool QuestRequireDigProperty::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    int32_t index = -1;
    if (code != QuestEventCode::DigBlock || !Children(data, values) || !IntAt(values, 0, index))
        return false;
    const BlockType* dug = BlockTypeAt(index);
    // An index without a block type counts nothing.
    if (!dug)
        return false;
    // Each listed property the block has counts, so one block may count several times.
    for (int32_t property : m_properties)
        if (dug->HasPropertyOrBase(property) && CountOne())
            return true;
    // False does not mean that nothing was counted: it is also the answer when each CountOne call
    // above returned false.
    return false;
}

bool QuestRequireDigProperty::SaveState(IByteStream& stream) const
{
    const bool ok = SaveCounters(stream);
    return QuestRequireDataProps::SaveState(stream) && ok;
}

bool QuestRequireDigProperty::LoadState(IByteStream& stream)
{
    return LoadCounters(stream) && QuestRequireDataProps::LoadState(stream);
}

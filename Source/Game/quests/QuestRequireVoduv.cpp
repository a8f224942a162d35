// The craft requirement ("voduv").
#include "Source/Game/quests/QuestRequireVoduv.h"

#include "core/XmlParam.h"

// Counts crafts whose product is in a resource list. Load reads the count here and leaves the list
// to QuestRequireDataResources; OnEvent drops ids without a resource before it consults the list.
// Saving and loading both take the counters first and the list second, and must keep to one order.
void QuestRequireVoduv::Load(const TiXmlElement* element)
{
    m_required = XmlParam::GetInt(element, "count", 0);
    QuestRequireDataResources::Load(element);
}

bool QuestRequireVoduv::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    int32_t id = -1;
    if (code != QuestEventCode::Voduv || !Children(data, values) || !IntAt(values, 0, id) || !ResourceAt(id))
        return false;
    return ListsResource(id) && CountOne();
}

bool QuestRequireVoduv::SaveState(IByteStream& stream) const
{
    const bool ok = SaveCounters(stream);
    return QuestRequireDataResources::SaveState(stream) && ok;
}

bool QuestRequireVoduv::LoadState(IByteStream& stream)
{
    return LoadCounters(stream) && QuestRequireDataResources::LoadState(stream);
}

// The collect requirement.
#include "Source/Game/quests/QuestRequireCollectRes.h"

#include "core/XmlParam.h"

// Counts collected resources that match either list. Load reads the goal and both lists, and
// OnEvent takes the resource id from the event and leaves the matching and counting to
// CountResource. The record holds the counters, the resources and the properties, in that order
// for both saving and loading.
void QuestRequireCollectRes::Load(const TiXmlElement* element)
{
    m_required = XmlParam::GetInt(element, "count", 0);
    QuestRequireDataProps::Load(element);
    QuestRequireDataResources::Load(element);
}

bool QuestRequireCollectRes::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    // The event carries a cell, which the rule does not use.
    std::vector<engRequestParam> values;
    int32_t id = -1;
    vec2i cell;
    // The cell must still be readable at position 1, or the event is not counted.
    if (code != QuestEventCode::Collect || !Children(data, values) || !IntAt(values, 0, id) || !CellAt(values, 1, cell))
        return false;
    return CountResource(id, m_resources, m_properties);
}

bool QuestRequireCollectRes::SaveState(IByteStream& stream) const
{
    bool ok = SaveCounters(stream);
    ok = QuestRequireDataResources::SaveState(stream) && ok;
    return QuestRequireDataProps::SaveState(stream) && ok;
}

bool QuestRequireCollectRes::LoadState(IByteStream& stream)
{
    return LoadCounters(stream) && QuestRequireDataResources::LoadState(stream) &&
           QuestRequireDataProps::LoadState(stream);
}

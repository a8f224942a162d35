// The dig_res requirement.
#include "Source/Game/quests/QuestRequireDigResource.h"

#include "core/XmlParam.h"

// Counts resources that come out of broken blocks and match either list. Load reads the goal and
// both lists, and OnEvent checks the event's shape before handing the id to CountResource.
// Counters, resources and properties are saved and loaded in that same order.
void QuestRequireDigResource::Load(const TiXmlElement* element)
{
    m_required = XmlParam::GetInt(element, "count", 0);
    QuestRequireDataProps::Load(element);
    QuestRequireDataResources::Load(element);
}

bool QuestRequireDigResource::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    // The event carries a cell, which the rule does not use.
    std::vector<engRequestParam> values;
    int32_t id = -1;
    vec2i cell;
    if (code != QuestEventCode::DigResource || !Children(data, values) || !IntAt(values, 0, id) ||
        !CellAt(values, 1, cell))
        return false;
    return CountResource(id, m_resources, m_properties);
}

bool QuestRequireDigResource::SaveState(IByteStream& stream) const
{
    bool ok = SaveCounters(stream);
    ok = QuestRequireDataResources::SaveState(stream) && ok;
    return QuestRequireDataProps::SaveState(stream) && ok;
}

bool QuestRequireDigResource::LoadState(IByteStream& stream)
{
    // Reading stops at the first part that fails, so after a false answer the parts before it are
    // already filled.
    return LoadCounters(stream) && QuestRequireDataResources::LoadState(stream) &&
           QuestRequireDataProps::LoadState(stream);
}

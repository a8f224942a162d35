// The house_area requirement.
#include "Source/Game/quests/QuestRequireHouseArea.h"

#include "core/XmlParam.h"

#include <algorithm>

// Keeps the largest area that HouseArea events report and compares it with the area attribute read
// by Load. With 40 required and progress at 0, events of 25, 45 and 30 leave progress at 25, 45
// and 45, so the last two answer true.
void QuestRequireHouseArea::Load(const TiXmlElement* element) { m_required = XmlParam::GetInt(element, "area", 0); }

bool QuestRequireHouseArea::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    int32_t area = 0;
    if (code != QuestEventCode::HouseArea || !Children(data, values) || !IntAt(values, 0, area))
        return false;
    m_progress = std::max(m_progress, area);
    return m_progress >= m_required;
}

bool QuestRequireHouseArea::SaveState(IByteStream& stream) const { return SaveCounters(stream); }

bool QuestRequireHouseArea::LoadState(IByteStream& stream) { return LoadCounters(stream); }

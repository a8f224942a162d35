// The deep requirement.
#include "Source/Game/quests/QuestRequireDeep.h"

#include "Source/Game/quests/QuestLookups.h"
#include "core/XmlParam.h"

#include <algorithm>

// Measures depth instead of counting events: OnEvent compares each dug cell with the ground row
// and keeps the largest depth in m_progress. The goal is met when that reaches m_required, and the
// counters are the whole saved state.
void QuestRequireDeep::Load(const TiXmlElement* element) { m_required = XmlParam::GetInt(element, "count", 0); }

bool QuestRequireDeep::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    vec2i cell;
    if (code != QuestEventCode::DigBlock || !Children(data, values) || !CellAt(values, 1, cell))
        return false;
    // Widened: a row far above the ground must not wrap the depth round.
    const int64_t depth = static_cast<int64_t>(cell.y) - QuestLookups::GroundRow();
    // With the ground at row 20, digging at row 25 gives 5, and a later dig at row 22 leaves it at
    // 5.
    m_progress = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(m_progress, depth), INT32_MIN, INT32_MAX));
    if (m_progress < m_required)
        return false;
    // Capped at the goal: with 10 required, a depth of 14 is stored as 10.
    m_progress = m_required;
    return true;
}

bool QuestRequireDeep::SaveState(IByteStream& stream) const { return SaveCounters(stream); }

bool QuestRequireDeep::LoadState(IByteStream& stream) { return LoadCounters(stream); }

// The food_to_table requirement.
#include "Source/Game/quests/QuestRequireFoodToTable.h"

#include "core/XmlParam.h"

// Counts events by their code alone, up to the goal read by Load. The event's data is ignored, and
// the counters are the whole saved state.
void QuestRequireFoodToTable::Load(const TiXmlElement* element) { m_required = XmlParam::GetInt(element, "count", 0); }

bool QuestRequireFoodToTable::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    (void)data;
    // The code is tested first, so other events never reach CountOne.
    return code == QuestEventCode::FoodToTable && CountOne();
}

bool QuestRequireFoodToTable::SaveState(IByteStream& stream) const { return SaveCounters(stream); }

bool QuestRequireFoodToTable::LoadState(IByteStream& stream) { return LoadCounters(stream); }

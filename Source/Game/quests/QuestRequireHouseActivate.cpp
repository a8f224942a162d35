// The house_activate requirement.
#include "Source/Game/quests/QuestRequireHouseActivate.h"

// Marks the requirement met on a HouseActivate event, whatever values that event carries. Load
// takes nothing from the element, and only the inherited counters pass through the save stream.
void QuestRequireHouseActivate::Load(const TiXmlElement* element) { (void)element; }

bool QuestRequireHouseActivate::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    (void)data;
    if (code != QuestEventCode::HouseActivate)
        return false;
    m_progress = 1;
    return true;
}

bool QuestRequireHouseActivate::SaveState(IByteStream& stream) const { return SaveCounters(stream); }

bool QuestRequireHouseActivate::LoadState(IByteStream& stream) { return LoadCounters(stream); }

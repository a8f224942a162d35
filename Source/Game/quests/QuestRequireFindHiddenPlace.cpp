// The find_hidden requirement.
#include "Source/Game/quests/QuestRequireFindHiddenPlace.h"

// Uses the progress counter as a switch that the first FindHidden event sets to 1. Nothing is read
// from the element, and saving the counters is enough to keep the found state.
void QuestRequireFindHiddenPlace::Load(const TiXmlElement* element) { (void)element; }

bool QuestRequireFindHiddenPlace::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    (void)data;
    // Once found, it answers true to whatever comes.
    if (m_progress > 0)
        return true;
    // Must follow the progress test, or other events would answer false after the find.
    if (code != QuestEventCode::FindHidden)
        return false;
    m_progress = 1;
    return true;
}

bool QuestRequireFindHiddenPlace::SaveState(IByteStream& stream) const { return SaveCounters(stream); }

bool QuestRequireFindHiddenPlace::LoadState(IByteStream& stream) { return LoadCounters(stream); }

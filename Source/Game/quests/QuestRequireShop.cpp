// The shop requirement.
#include "Source/Game/quests/QuestRequireShop.h"

#include "core/XmlParam.h"

// Counts Shop events through CountOne towards the count attribute read by Load, without looking at
// the event's values. CountOne is reached only when the code is Shop.
void QuestRequireShop::Load(const TiXmlElement* element) { m_required = XmlParam::GetInt(element, "count", 0); }

bool QuestRequireShop::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    (void)data;
    return code == QuestEventCode::Shop && CountOne();
}

bool QuestRequireShop::SaveState(IByteStream& stream) const { return SaveCounters(stream); }

bool QuestRequireShop::LoadState(IByteStream& stream) { return LoadCounters(stream); }

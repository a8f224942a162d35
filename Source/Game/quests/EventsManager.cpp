// The event log.
#include "Source/Game/quests/EventsManager.h"

#include "core/UpdateTrace.h"

void EventsManager::UpdateList(float dt) { UpdateTrace::Record("EventsManager", dt); }

void EventsManager::MarkFirstUpdate()
{
    UpdateTrace::Record("EventsManager.FirstUpdate", 0.0f);
    m_firstUpdateDone = true;
}

// The event log.
#include "Source/Game/quests/EventsManager.h"

#include "core/UpdateTrace.h"

void EventsManager::UpdateList(float dt) { UpdateTrace::Record("EventsManager", dt); }

void EventsManager::MarkFirstUpdate()
{
    UpdateTrace::Record("EventsManager.FirstUpdate", 0.0f);
    m_firstUpdateDone = true;
}

void EventsManager::AddEvent(InfoEvent* event)
{
    if (!event)
        return;
    Ref<InfoEvent> keep(event);
    for (Ref<InfoEvent>& listed : m_events)
        if (listed->GetKind() == event->GetKind() && listed->GetCell() == event->GetCell())
        {
            listed = keep;
            return;
        }
    m_events.push_back(keep);
}

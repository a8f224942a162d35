// The event log.
#include "Source/Game/quests/EventsManager.h"

#include "core/UpdateTrace.h"

#include <cstddef>

void EventsManager::UpdateList(float dt)
{
    UpdateTrace::Record("EventsManager", dt);
    for (size_t i = 0; i < m_events.size();)
    {
        InfoEvent& event = *m_events[i];
        event.AddAge(dt);
        const bool expired = event.GetValidTime() > 0.0f && event.GetAge() > event.GetValidTime();
        if (expired || !event.IsValid())
            m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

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
    if (!m_enabled)
        return;
    for (Ref<InfoEvent>& listed : m_events)
        if (event->IsSameAs(*listed))
        {
            listed = keep;
            return;
        }
    m_events.push_back(keep);
}

bool EventsManager::OpenNewest(int32_t kind)
{
    for (size_t i = m_events.size(); i-- > 0;)
        if (m_events[i]->GetKind() == kind)
        {
            // Kept alive while it acts: its activation may add events.
            Ref<InfoEvent> event = m_events[i];
            m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(i));
            event->Activate();
            return true;
        }
    return false;
}

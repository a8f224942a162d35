// The in-game event log.
// Stand-in: the list update does nothing yet and only records that it ran for the frame's order;
// the first-update mark is kept; added events are listed. Their expiry, activation, the rule for
// events of kind 1 and the log's window come with the quests.
#pragma once

#include "Source/Game/quests/InfoEvent.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

#include <vector>

class EventsManager : public IInstance<EventsManager>
{
public:
    void UpdateList(float dt);
    // Set by the frame after the first full world update.
    void MarkFirstUpdate();
    bool IsFirstUpdateDone() const { return m_firstUpdateDone; }
    // Lists the event, replacing an event of the same kind at the same cell. Null is ignored.
    void AddEvent(InfoEvent* event);
    const std::vector<Ref<InfoEvent>>& GetEvents() const { return m_events; }

private:
    bool m_firstUpdateDone = false;
    std::vector<Ref<InfoEvent>> m_events;
};

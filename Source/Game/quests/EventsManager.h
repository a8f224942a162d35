// The in-game event log.
// Stand-in: the list update records that it ran for the frame's order, ages the events and drops
// those that are no longer valid or whose valid time ran out; the first-update mark is kept;
// added events are listed and the newest of a kind can be opened. The camera's move to an opened
// event's cell, the rule for events of kind 1 and the log's window come with the quests.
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
    // Lists the event, replacing a listed event that it takes for the same (InfoEvent::IsSameAs).
    // Null is ignored.
    void AddEvent(InfoEvent* event);
    const std::vector<Ref<InfoEvent>>& GetEvents() const { return m_events; }
    // The player opens the newest event of the kind: it leaves the list and its activation runs.
    // False when the list holds none of the kind.
    bool OpenNewest(int32_t kind);
    // Switches the log on or off; a log that is off drops every event handed to it. On when made.
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    // The index of the event kind of that name, 0 when none matches. Stand-in: the kinds' names
    // come with the quests; until then every name gives 0.
    static int32_t FindKind(const String& name)
    {
        (void)name;
        return 0;
    }

private:
    bool m_firstUpdateDone = false;
    bool m_enabled = true;
    std::vector<Ref<InfoEvent>> m_events;
};

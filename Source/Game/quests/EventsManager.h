// The in-game event log.
// Stand-in: the list update does nothing yet and only records that it ran for the frame's order;
// the first-update mark is kept. The events, their activation and the log's window come with the
// quests.
#pragma once

#include "core/Singleton.h"

class EventsManager : public IInstance<EventsManager>
{
public:
    void UpdateList(float dt);
    // Set by the frame after the first full world update.
    void MarkFirstUpdate();
    bool IsFirstUpdateDone() const { return m_firstUpdateDone; }

private:
    bool m_firstUpdateDone = false;
};

// The quests of the running world: the dispatcher of integer-coded game events to the active
// quest tasks.
// Stand-in: the update does nothing yet (it records that it ran for the frame's order) and the
// refresh of the quest list after a loaded slot is counted; quests, tasks, events and their saved
// record come with the quests.
#pragma once

#include "core/Singleton.h"

class QuestsManager : public IInstance<QuestsManager>
{
public:
    void Update(float dt);
    void RefreshQuestList() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }

private:
    int m_refreshes = 0;
};

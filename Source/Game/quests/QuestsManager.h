// The quests of the running world: the dispatcher of integer-coded game events to the active
// quest tasks.
// Stand-in: the update does nothing yet (it records that it ran for the frame's order) and the
// refresh of the quest list after a loaded slot and the start of the quests are counted; quests, tasks, events and their saved
// record come with the quests.
#pragma once

#include "Source/Game/quests/QuestTask.h"
#include "core/Singleton.h"

#include <cstdint>
#include <vector>

class IByteStream;

class QuestsManager : public IInstance<QuestsManager>
{
public:
    void Update(float dt);
    void RefreshQuestList() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }
    // Whether a completed task is still to be announced: not once the quests dropped it. Stand-in:
    // the task's dropped mark, until the quests keep their task lists.
    bool IsTaskToAnnounce(const QuestTask* task) const { return task && !task->IsDropped(); }
    // Whether a quest task runs. Stand-in: no task runs until quests are loaded.
    bool HasRunningTask() const { return false; }
    // Starts the quests of a started world. Stand-in until quests are loaded: counted.
    void StartQuests() { ++m_starts; }
    int GetStartCount() const { return m_starts; }
    // A game event with its integer parameters for the active quest tasks. Stand-in: the events
    // are only recorded, in the order raised, until quest tasks react to them.
    void OnEvent(int32_t event, const std::vector<int32_t>& parameters) { m_events.push_back({event, parameters}); }
    struct RaisedEvent
    {
        int32_t event = 0;
        std::vector<int32_t> parameters;
    };
    const std::vector<RaisedEvent>& GetRaisedEvents() const { return m_events; }
    // The saved record: the tasks, the names of the active tasks and of the reserved list, each
    // behind its int32 count. No quests are loaded yet, so all three counts are 0. False when a
    // write failed.
    bool SaveState(IByteStream& stream) const;

private:
    int m_refreshes = 0;
    int m_starts = 0;
    std::vector<RaisedEvent> m_events;
};

// The quests of the running world: the dispatcher of integer-coded game events to the active
// quest tasks.
// Stand-in: the update does nothing yet (it records that it ran for the frame's order) and the
// refresh of the quest list after a loaded slot and the start of the quests are counted; quests, tasks, events and their saved
// record come with the quests.
#pragma once

#include "Source/Game/items/RecipeServices.h"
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
    // are recorded in the order raised; only the generated craft tasks react (event 2, a craft of
    // a product).
    void OnEvent(int32_t event, const std::vector<int32_t>& parameters);

    // A task made for the recipe book (a technology to research, a craft-tree product to make),
    // prepared and active. Stand-in: such a task completes once each of its requirements is a
    // craft and enough crafts were reported; the other requirements wait for the quests.
    struct GeneratedTask
    {
        RecipeQuest quest;
        std::vector<int32_t> progress;
        // The recipes its completion opened.
        std::vector<int32_t> opened;
        bool active = true;
    };
    void StartGeneratedTask(const RecipeQuest& quest);
    // Completes a task: in the craft-tree mode its linked recipe's tree step is done.
    void CompleteGeneratedTask(size_t index, bool craftTreeMode);
    const std::vector<GeneratedTask>& GetGeneratedTasks() const { return m_generated; }
    // Whether an active task has the recipe as its linked recipe.
    bool IsRecipeTaskActive(int32_t recipeIndex) const;
    // Activates the tasks that wait for a technology key. Stand-in: no loaded task waits for one
    // yet; the keys are recorded.
    void ActivateTechTasks(const String& key) { m_techKeys.push_back(key); }
    const std::vector<String>& GetActivatedTechKeys() const { return m_techKeys; }
    // The first waiting task of the name becomes active; the first started, unfinished task of
    // the name completes (false when there is none). Stand-in: no loaded task has a name yet, so
    // the names are recorded and nothing completes.
    void ActivateByName(const String& name) { m_activatedNames.push_back(name); }
    bool CompleteByName(const String& name)
    {
        m_completedNames.push_back(name);
        return false;
    }
    const std::vector<String>& GetActivatedNames() const { return m_activatedNames; }
    const std::vector<String>& GetCompletedNames() const { return m_completedNames; }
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
    std::vector<GeneratedTask> m_generated;
    std::vector<String> m_techKeys;
    std::vector<String> m_activatedNames;
    std::vector<String> m_completedNames;
};

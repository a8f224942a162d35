// The quest dispatcher of the running game: owns every quest task (read from "data/quests.xml" or
// made at run time by the recipe book), keeps the active ones, hands each integer-coded game event
// to every unfinished task, starts the next task on its own, and keeps the quests in the world
// file.
#pragma once

#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/quests/QuestEventCode.h"
#include "Source/Game/quests/QuestInstance.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"
#include "framework/engXml.h"

#include <cstdint>
#include <string>
#include <vector>

class IByteStream;

class QuestsManager : public IInstance<QuestsManager>
{
public:
    // Reads "data/quests.xml" and the names of its quests; a missing or broken file leaves both
    // empty (run-time tasks still work).
    QuestsManager();

    // One task per "quest" element in file order, with its core keys read; appended to all tasks.
    void CreateFromFile();
    // A task with that name and nothing else read, appended to all tasks.
    QuestInstance* AddInstance(const std::string& name);
    // Hands the event to every unfinished task in list order; a task that completes stays listed.
    void OnEvent(QuestEventCode code, const engRequestParam& data);
    // The raisers' flat integers, turned into the event's values (MakeQuestEventData).
    void OnEvent(int32_t code, const std::vector<int32_t>& values);

    // Activates the task: reads its texts, prepares its award, lists it active, posts the
    // "task_new" event, refreshes the HUD's task indicator and starts the "first_task" tutorial.
    // 0 (and nothing done) for null or an active task, else 1.
    int32_t ActivateTask(QuestInstance* task);
    // The first task of the name (exact) that is neither finished nor active.
    void ActivateByName(const std::string& name);
    // Every task from the file, neither finished, active nor held, whose technology hash matches.
    void ActivateByTech(uint32_t techHash);
    // Completes the first active, unfinished task of the name; false when there is none.
    bool CompleteByName(const std::string& name);
    // The automatic step: nothing in the technology-tree modes or while two file tasks are active;
    // else the first waiting candidate from the file.
    void ActivateNext();
    // Reads the texts of a task made from the file once, from its element.
    void ParseTexts(QuestInstance* task);
    // Every task rebuilds its display texts (after a change of language or a loaded slot).
    void RebuildTexts();
    // Whether the task is among all tasks (by identity).
    bool Contains(const QuestInstance* task) const;
    // Empties the active, reserved and all-tasks lists.
    void Clear();
    // Once a second: drops finished tasks that carry the discard mark.
    void Update(float dt);
    // Takes the task off the active list (the last active task moves into its place).
    void RemoveActive(QuestInstance* task);

    // int32 task count and the task records; the active names; the reserved names. False when a
    // write failed.
    bool SaveState(IByteStream& stream) const;
    // Reads the record at the load version; false when the stream fails or a count does not fit.
    // Saved tasks made from the file stay only when the current file still names them.
    bool LoadState(IByteStream& stream);

    const std::vector<Ref<QuestInstance>>& GetTasks() const { return m_tasks; }
    const std::vector<Ref<QuestInstance>>& GetActive() const { return m_active; }
    const std::vector<Ref<QuestInstance>>& GetReserved() const { return m_reserved; }
    bool IsFileLoaded() const { return m_document.IsLoaded(); }

    // ---- What callers used before the quest tasks existed ----
    // Whether any task is active.
    bool HasRunningTask() const { return !m_active.empty(); }
    // Whether a completed task is still to be announced: the manager still holds it.
    bool IsTaskToAnnounce(const QuestInstance* task) const { return Contains(task); }
    // The first automatic activation of a started or loaded world.
    void StartQuests() { ActivateNext(); }
    // After a loaded slot: the texts follow the current language.
    void RefreshQuestList();
    int GetRefreshCount() const { return m_refreshes; }
    // Activates the tasks of a technology key.
    void ActivateTechTasks(const String& key);

    // ---- The recipe book's tasks ----
    // A run-time task from the recipe book's description, activated at once.
    QuestInstance* StartGeneratedTask(const RecipeQuest& quest);
    // Whether an active task has the recipe as its linked recipe.
    bool IsRecipeTaskActive(int32_t recipeIndex) const;

    // The most recent events handed in (at most kRecentEvents), oldest first; for the debug view
    // and the tests of the raisers. Kept records are written again, so that a steady stream of
    // events allocates nothing.
    struct RaisedEvent
    {
        int32_t event = 0;
        std::vector<int32_t> parameters;
    };
    static constexpr size_t kRecentEvents = 32;
    const std::vector<RaisedEvent>& GetRaisedEvents() const { return m_recent; }

private:
    bool IsActive(const QuestInstance* task) const;
    bool ReadNameList(IByteStream& stream, std::vector<Ref<QuestInstance>>& list);
    bool IsFileQuestName(const std::string& name) const;

    std::vector<Ref<QuestInstance>> m_active;
    std::vector<Ref<QuestInstance>> m_reserved;
    std::vector<Ref<QuestInstance>> m_tasks;
    float m_countdown = 0.0f;
    engXml m_document;
    std::vector<HashString> m_names;
    std::vector<RaisedEvent> m_recent;
    // The value lists for new records of m_recent, made with the manager with room for an event's
    // values, and given back when the records are cleared: the first events of play take no storage.
    std::vector<std::vector<int32_t>> m_spareParameters;
    static constexpr size_t kEventValuesRoom = 4;
    // The values of the event being handed to the tasks, filled in place; m_eventDepth counts the
    // events being handed on (a task's answer may raise another).
    engRequestParam m_eventData;
    int m_eventDepth = 0;
    int m_refreshes = 0;
};

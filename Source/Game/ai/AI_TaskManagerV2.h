// A monster's task queue, mixed into its owner: the owner plans in Think, which the queue calls
// every half second, and calls Update once a frame; the front task runs one step a frame until it
// ends, and the next one starts in a later frame. Callbacks of the tasks may clear the queue and
// add tasks while a pass runs. The lists are vectors that keep their storage: a queue that takes
// tasks in at the back and lets them go at the front allocates nothing once it has reached its
// length (a double-ended queue frees and takes a block whenever its ends cross one).
#pragma once

#include "Source/Game/ai/AI_TaskInterface.h"

#include <cstdint>
#include <vector>

class AI_TaskManagerV2
{
public:
    static constexpr float kThinkInterval = 0.5f;

    AI_TaskManagerV2() = default;
    // Deletes every queued task, then every pending front task, without callbacks.
    virtual ~AI_TaskManagerV2();
    AI_TaskManagerV2(const AI_TaskManagerV2&) = delete;
    AI_TaskManagerV2& operator=(const AI_TaskManagerV2&) = delete;

    // The owner's planning, run with the queue idle (a Clear in it deletes at once).
    virtual void Think() = 0;

    // Takes the task over: appended at the back, or, between BeginFrontInsert and EndFrontInsert,
    // put first in the pending front batch so that the batch keeps the order it was added in.
    void Add(AI_TaskInterface* task);
    // Takes the task over and puts it ahead of the current task; during a pass it waits for the
    // pass's end (the last one added ends up first either way).
    void AddDuringUpdate(AI_TaskInterface* task);
    void BeginFrontInsert() { m_frontInsert = 1; }
    void EndFrontInsert() { m_frontInsert = 0; }
    // Puts the pending front batch ahead of the queue; the former front task keeps its start.
    void CommitFrontInsert();
    // Every queued task gets OnDone and is deleted: at once when no pass runs, else at the pass's
    // end. Pending front tasks stay.
    void Clear();
    // The per-frame step: thinks when the countdown is out, then steps the front task.
    void Update(float dt);

    bool IsEmpty() const { return m_queue.empty(); }
    AI_TaskInterface* GetCurrentTask() const { return m_queue.empty() ? nullptr : m_queue.front(); }
    const std::vector<AI_TaskInterface*>& GetQueue() const { return m_queue; }
    const std::vector<AI_TaskInterface*>& GetFrontPending() const { return m_frontPending; }
    float GetThinkTimer() const { return m_thinkTimer; }
    float GetLastDt() const { return m_lastDt; }

private:
    void FinishPass();
    static void RemoveFirst(std::vector<AI_TaskInterface*>& list, AI_TaskInterface* task);
    // Takes the queued tasks out into the list (emptied), then gives each OnDone and deletes it.
    void EndQueuedTasks(std::vector<AI_TaskInterface*>& tasks);

    std::vector<AI_TaskInterface*> m_queue;
    std::vector<AI_TaskInterface*> m_frontPending;
    // Marked by a Clear during a pass; every element is also in one of the two lists above.
    std::vector<AI_TaskInterface*> m_toDelete;
    // The marked tasks a pass's end takes over from m_toDelete, kept with its storage likewise.
    std::vector<AI_TaskInterface*> m_marked;
    // The list a Clear takes the queued tasks out into, kept with its storage for the next one
    // (an empty list still holds storage); m_clearing while a Clear uses it.
    std::vector<AI_TaskInterface*> m_clearList;
    float m_thinkTimer = 0.0f;

protected:
    float m_lastDt = 0.0f;

private:
    uint8_t m_updating = 0;
    uint8_t m_frontInsert = 0;
    uint8_t m_clearing = 0;
};

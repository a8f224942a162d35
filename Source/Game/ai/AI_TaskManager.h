// The older monster task queue (the cave goblin's): its tasks are member functions of the owner
// registered under integer ids, and what is queued are instances that name a task id and carry
// arguments.
#pragma once

#include "core/SimpleVariant.h"

#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <vector>

// One queued run of a task function.
struct AI_TaskInstance
{
    // Values of state: the first call, the following ones, and the cancelling call of a Clear.
    static constexpr int32_t kNew = 0;
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kCancelling = 2;

    int32_t id = 0;
    int32_t state = kNew;
    std::vector<SimpleVariant> args;
    float elapsed = 0.0f;
    // For the task function's own waits; 0 when queued.
    float duration = 0.0f;
    // Set by a task function in state 0 to stay in state 0.
    uint8_t restart = 0;
};

// A registered task: runs the owner's function on an instance; true when the instance finished.
class AI_TaskI
{
public:
    virtual ~AI_TaskI() = default;
    virtual bool Run(AI_TaskInstance& instance) = 0;
    int32_t id = 0;
};

template <class T, class F = bool (T::*)(AI_TaskInstance&)>
class AI_Task final : public AI_TaskI
{
public:
    AI_Task(int32_t taskId, T* owner, F function) : m_owner(owner), m_function(function) { id = taskId; }
    bool Run(AI_TaskInstance& instance) override { return (m_owner->*m_function)(instance); }

private:
    T* m_owner;
    F m_function;
};

class AI_TaskManager
{
public:
    static constexpr float kThinkInterval = 0.5f;

    // Makes its first spare entries with the owner (when it comes into the world), so that the
    // first tasks it queues in play take no new storage.
    AI_TaskManager();
    virtual ~AI_TaskManager() = default;
    AI_TaskManager(const AI_TaskManager&) = delete;
    AI_TaskManager& operator=(const AI_TaskManager&) = delete;

    // The owner's planning; empty here.
    virtual void Think() {}

    template <class T>
    void RegisterTask(int32_t id, T* owner, bool (T::*function)(AI_TaskInstance&))
    {
        m_kinds.push_back(std::make_unique<AI_Task<T>>(id, owner, function));
    }
    // Appends an instance of the task at the back.
    void AddTask(int32_t id, std::initializer_list<SimpleVariant> args = {});
    void AddTask(int32_t id, const std::vector<SimpleVariant>& args);
    // At the front when the queue is empty; otherwise pending, moved to the front by the next
    // update that leaves an unfinished instance running.
    void Interrupt(int32_t id, const std::vector<SimpleVariant>& args = {});
    // Runs every instance once more in the cancelling state (so each can undo what it started),
    // then removes them all. Pending instances stay.
    void Clear();
    void Update(float dt);

    // Instances are kept in a list so that a task function that queues more never moves the
    // record being run.
    const std::list<AI_TaskInstance>& GetInstances() const { return m_instances; }
    const std::vector<AI_TaskInstance>& GetPending() const { return m_pending; }
    float GetLastDt() const { return m_lastDt; }

private:
    AI_TaskI* FindKind(int32_t id) const;
    // Puts a fresh instance of the task with the arguments before where in the queue, in a spare
    // entry when there is one.
    void Queue(std::list<AI_TaskInstance>::iterator where, int32_t id, const SimpleVariant* args, size_t count);
    // Moves the entries of the list to the spare ones.
    void Recycle(std::list<AI_TaskInstance>& from, std::list<AI_TaskInstance>::iterator first,
                 std::list<AI_TaskInstance>::iterator last);

    std::vector<std::unique_ptr<AI_TaskI>> m_kinds;
    std::list<AI_TaskInstance> m_instances;
    std::vector<AI_TaskInstance> m_pending;
    // The record whose task function runs now, and that record once a Clear took it out.
    AI_TaskInstance* m_running = nullptr;
    std::list<AI_TaskInstance> m_cleared;
    // Entries of finished and cleared instances (their arguments emptied), taken again by the next
    // queued ones: a steady queue allocates nothing.
    std::list<AI_TaskInstance> m_spare;
    float m_thinkTimer = 0.0f;
    float m_lastDt = 0.0f;
};

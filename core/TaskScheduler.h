// Timed callbacks run in order of their due time on a clock that the owner advances each frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <set>
#include <vector>

namespace tsc
{
using Duration = std::chrono::nanoseconds;
using TimePoint = Duration;

class TaskScheduler;
class TaskContext;

class TaskScheduler
{
    friend class TaskContext;

public:
    using DurationGenerator = std::function<Duration()>;
    using TaskBody = std::function<void(TaskContext)>;
    using Validator = std::function<bool()>;
    using AsyncCall = std::function<void()>;

    struct Task
    {
        TimePoint due{};
        DurationGenerator durationGenerator;
        int32_t repeated = 0;
        TaskBody body;
    };
    using TaskPtr = std::shared_ptr<Task>;

    // The clock starts at the steady clock's current reading.
    TaskScheduler();
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs body once durationGenerator()'s time has passed on this scheduler's clock.
    TaskScheduler& Schedule(DurationGenerator durationGenerator, TaskBody body);
    // Queues a task at its due time, after every task due at the same time.
    void InsertTask(TaskPtr task);
    // Runs the queued calls, then every task that is due, earliest first, then callback. A
    // validator that turns false stops the update at once.
    void Update(const std::function<void()>& callback);
    void CancelAll();

    // Queues a call for the start of the next update.
    void Async(AsyncCall call) { m_asyncQueue.push(std::move(call)); }
    void SetValidator(Validator validator) { m_validator = std::move(validator); }

    TimePoint Now() const { return m_now; }
    void SetNow(TimePoint now) { m_now = now; }
    void Advance(Duration delta) { m_now += delta; }
    size_t PendingCount() const { return m_tasks.size() + m_held.size(); }

private:
    struct DueOrder
    {
        bool operator()(const TaskPtr& a, const TaskPtr& b) const { return a->due < b->due; }
    };
    using TaskSet = std::multiset<TaskPtr, DueOrder>;

    // Declared first so that it is released last.
    std::shared_ptr<TaskScheduler> m_selfReference;
    TimePoint m_now;
    TaskSet m_tasks;
    // Nodes of tasks taken out to run, kept for the next insertion, so that a task repeating in
    // steady state never allocates.
    std::vector<TaskSet::node_type> m_spareNodes;
    std::queue<AsyncCall> m_asyncQueue;
    Validator m_validator;
    // Tasks that repeated with a period of zero or less during the running update; they go back
    // into the queue when it ends, so that such a task runs at most once per update.
    std::vector<TaskPtr> m_held;
    bool m_updating = false;
};

// Handed to a running task; lets it repeat itself once.
class TaskContext
{
public:
    TaskContext(TaskScheduler::TaskPtr task, std::weak_ptr<TaskScheduler> owner);

    // A copy shares the consumed mark with its original.
    TaskContext(const TaskContext& other);
    TaskContext& operator=(const TaskContext& other);
    TaskContext(TaskContext&&) noexcept = default;
    TaskContext& operator=(TaskContext&&) noexcept = default;

    // Schedules the task again, one period after its previous due time. Throws std::logic_error
    // when this context (or a copy of it) was already used.
    TaskContext& Repeat();
    void CheckNotConsumed() const;
    // Calls function with the scheduler when it still exists.
    TaskContext& Dispatch(const std::function<void(TaskScheduler&)>& function);

    bool IsConsumed() const { return m_shared ? *m_shared : m_consumed; }
    const TaskScheduler::TaskPtr& GetTask() const { return m_task; }

private:
    // The mark shared by copies, made when the first copy is: a context that is only moved (the
    // usual case) allocates nothing.
    const std::shared_ptr<bool>& Shared() const;

    TaskScheduler::TaskPtr m_task;
    std::weak_ptr<TaskScheduler> m_owner;
    bool m_consumed = false;
    mutable std::shared_ptr<bool> m_shared;
};
} // namespace tsc

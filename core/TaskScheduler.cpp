// The task scheduler's update loop and the repeat rule of task contexts.
#include "core/TaskScheduler.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tsc
{
// Runs callbacks in due-time order on a clock that, once set here, moves only through SetNow and
// Advance. Schedule puts a task into the ordered set, Update takes each due one out and hands its
// body a TaskContext, and Repeat puts it back; otherwise it is dropped. Contexts reach the
// scheduler through a weak pointer to m_selfReference, whose deleter does nothing: it marks the
// scheduler's lifetime without owning it.
TaskScheduler::TaskScheduler()
    : m_selfReference(this, [](TaskScheduler*) {}),
      m_now(std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch())),
      m_validator([] { return true; })
{
}

TaskScheduler::~TaskScheduler()
{
    m_validator = nullptr;
    m_asyncQueue = {};
    m_tasks.clear();
    m_held.clear();
    m_spareNodes.clear();
    // After this a context that outlives the scheduler cannot lock its weak pointer, so its Repeat
    // queues nothing.
    m_selfReference.reset();
}

TaskScheduler& TaskScheduler::Schedule(DurationGenerator durationGenerator, TaskBody body)
{
    auto task = std::make_shared<Task>();
    task->durationGenerator = std::move(durationGenerator);
    task->body = std::move(body);
    task->due = m_now + task->durationGenerator();
    InsertTask(std::move(task));
    // The kept lists get room for every pending task here, where a task is made anyway: the
    // update that first runs the tasks (or holds them) then allocates nothing.
    const size_t pending = PendingCount();
    // Doubling keeps reallocations rare: with room for 4 and 5 tasks pending, room for 8 is
    // requested.
    if (m_spareNodes.capacity() < pending)
        m_spareNodes.reserve(std::max(pending, 2 * m_spareNodes.capacity()));
    if (m_held.capacity() < pending)
        m_held.reserve(std::max(pending, 2 * m_held.capacity()));
    return *this;
}

void TaskScheduler::InsertTask(TaskPtr task)
{
    if (m_spareNodes.empty())
    {
        m_tasks.insert(std::move(task));
        return;
    }
    TaskSet::node_type node = std::move(m_spareNodes.back());
    m_spareNodes.pop_back();
    node.value() = std::move(task);
    m_tasks.insert(std::move(node));
}

void TaskScheduler::Update(const std::function<void()>& callback)
{
    while (m_validator() && !m_asyncQueue.empty())
    {
        m_asyncQueue.front()();
        m_asyncQueue.pop();
    }
    if (!m_validator())
        return;

    m_updating = true;
    struct HeldRelease
    {
        TaskScheduler& scheduler;
        // Runs on every way out of Update, also when the validator stops it or a body throws, so
        // held tasks return to the queue.
        ~HeldRelease()
        {
            scheduler.m_updating = false;
            for (TaskPtr& task : scheduler.m_held)
                scheduler.InsertTask(std::move(task));
            scheduler.m_held.clear();
        }
    } release{*this};

    // A late update catches up: a task due at 10 with a period of 10 runs for 10, 20 and 30 when
    // the clock stands at 35, then waits for 40.
    while (!m_tasks.empty() && (*m_tasks.begin())->due <= m_now)
    {
        // The task must leave the set before its body runs, because Repeat changes due, the key
        // the set is sorted by.
        TaskSet::node_type node = m_tasks.extract(m_tasks.begin());
        TaskPtr task = std::move(node.value());
        m_spareNodes.push_back(std::move(node));
        task->body(TaskContext(task, m_selfReference));
        if (!m_validator())
            return;
    }
    callback();
}

void TaskScheduler::CancelAll()
{
    m_tasks.clear();
    m_held.clear();
    m_asyncQueue = {};
}

TaskContext::TaskContext(TaskScheduler::TaskPtr task, std::weak_ptr<TaskScheduler> owner)
    : m_task(std::move(task)), m_owner(std::move(owner))
{
}

// Shared() creates the mark in the original as well, so a Repeat through either context is seen by
// both.
TaskContext::TaskContext(const TaskContext& other)
    : m_task(other.m_task), m_owner(other.m_owner), m_consumed(other.m_consumed), m_shared(other.Shared())
{
}

TaskContext& TaskContext::operator=(const TaskContext& other)
{
    if (this != &other)
    {
        m_task = other.m_task;
        m_owner = other.m_owner;
        m_consumed = other.m_consumed;
        m_shared = other.Shared();
    }
    return *this;
}

const std::shared_ptr<bool>& TaskContext::Shared() const
{
    if (!m_shared)
        m_shared = std::make_shared<bool>(m_consumed);
    return m_shared;
}

void TaskContext::CheckNotConsumed() const
{
    // A moved-from context has no task left to repeat.
    if (!m_task || IsConsumed())
        throw std::logic_error("Bad task logic, task context was consumed already!");
}

TaskContext& TaskContext::Repeat()
{
    CheckNotConsumed();
    // The generator is asked again for each repeat, and before anything is marked, so if it throws
    // the context can still be used.
    const Duration period = m_task->durationGenerator();
    m_task->due += period;
    m_task->repeated += 1;
    m_consumed = true;
    if (m_shared)
        *m_shared = true;
    TaskScheduler::TaskPtr task = m_task;
    Dispatch([&task, period](TaskScheduler& scheduler) {
        // A period of zero or less would keep the task due for ever within one update.
        if (period <= Duration::zero() && scheduler.m_updating)
            scheduler.m_held.push_back(std::move(task));
        else
            scheduler.InsertTask(std::move(task));
    });
    return *this;
}

TaskContext& TaskContext::Dispatch(const std::function<void(TaskScheduler&)>& function)
{
    if (auto owner = m_owner.lock())
        function(*owner);
    return *this;
}
} // namespace tsc

// The older monster task queue.
#include "Source/Game/ai/AI_TaskManager.h"

namespace
{
// Runs queued instances one at a time from the front, calling the function registered under each
// one's id. List nodes are spliced between the queue, the cleared list and the spare list, so
// storage is reused and a record keeps its address. m_running marks the record in use, which lets
// a Clear from inside a task function set it aside instead of recycling it. Interrupts wait in
// m_pending while the queue is busy.
AI_TaskInstance MakeInstance(int32_t id, const std::vector<SimpleVariant>& args)
{
    AI_TaskInstance instance;
    instance.id = id;
    instance.args = args;
    return instance;
}
} // namespace

AI_TaskI* AI_TaskManager::FindKind(int32_t id) const
{
    // With an id registered twice, the first registration wins.
    for (const auto& kind : m_kinds)
        if (kind->id == id)
            return kind.get();
    return nullptr;
}

namespace
{
// The most spare entries kept, and those made with the queue: a goblin's queue rarely holds more
// instances at once.
constexpr size_t kSpareEntries = 16;
constexpr size_t kFirstSpareEntries = 4;
} // namespace

AI_TaskManager::AI_TaskManager() { m_spare.resize(kFirstSpareEntries); }

void AI_TaskManager::Queue(std::list<AI_TaskInstance>::iterator where, int32_t id, const SimpleVariant* args,
                           size_t count)
{
    if (m_spare.empty())
        m_spare.emplace_back();
    AI_TaskInstance& entry = m_spare.front();
    // A fresh instance that keeps the entry's argument storage.
    std::vector<SimpleVariant> kept = std::move(entry.args);
    // A null pointer with count 0 is an empty range and just empties the vector.
    kept.assign(args, args + count);
    entry = AI_TaskInstance{};
    entry.id = id;
    entry.args = std::move(kept);
    // Relinks the node without copying, so references to the other queued records stay valid.
    m_instances.splice(where, m_spare, m_spare.begin());
}

void AI_TaskManager::Recycle(std::list<AI_TaskInstance>& from, std::list<AI_TaskInstance>::iterator first,
                             std::list<AI_TaskInstance>::iterator last)
{
    for (auto it = first; it != last;)
    {
        // Taken before the node leaves this list; afterwards its successor would be one in the
        // spare list, or gone.
        auto next = std::next(it);
        // With 15 spare entries and three to recycle, one is kept and two are erased.
        if (m_spare.size() < kSpareEntries)
        {
            // Nothing an argument holds outlives its instance.
            it->args.clear();
            m_spare.splice(m_spare.end(), from, it);
        }
        else
            from.erase(it);
        it = next;
    }
}

void AI_TaskManager::AddTask(int32_t id, std::initializer_list<SimpleVariant> args)
{
    Queue(m_instances.end(), id, args.begin(), args.size());
}

void AI_TaskManager::AddTask(int32_t id, const std::vector<SimpleVariant>& args)
{
    Queue(m_instances.end(), id, args.data(), args.size());
}

void AI_TaskManager::Interrupt(int32_t id, const std::vector<SimpleVariant>& args)
{
    if (m_instances.empty())
        Queue(m_instances.begin(), id, args.data(), args.size());
    else
        m_pending.push_back(MakeInstance(id, args));
}

void AI_TaskManager::Clear()
{
    // An instance added at the back by a cancelling function is reached by this same loop.
    for (AI_TaskInstance& instance : m_instances)
    {
        instance.state = AI_TaskInstance::kCancelling;
        if (AI_TaskI* kind = FindKind(instance.id))
            kind->Run(instance);
    }
    // The record being run (when a task function clears its own queue) is kept aside until its
    // run returns; a cancelling function that queued again has its instances dropped with the rest.
    if (m_running)
        for (auto it = m_instances.begin(); it != m_instances.end(); ++it)
            if (&*it == m_running)
            {
                m_cleared.splice(m_cleared.end(), m_instances, it);
                break;
            }
    Recycle(m_instances, m_instances.begin(), m_instances.end());
}

void AI_TaskManager::Update(float dt)
{
    m_lastDt = dt;
    // Time past zero is not carried over: at dt 0.25 the first update thinks, the next two count
    // down to 0 and the fourth thinks again. Planning comes before the empty check, so a task
    // queued by Think can run in the same update.
    if (m_thinkTimer <= 0.0f)
    {
        m_thinkTimer = kThinkInterval;
        Think();
    }
    else
        m_thinkTimer -= dt;
    if (m_instances.empty())
        return;
    AI_TaskInstance& front = m_instances.front();
    front.elapsed += dt;
    AI_TaskI* kind = FindKind(front.id);
    m_running = &front;
    // An instance with an unregistered id counts as finished, so it cannot block the queue.
    const bool finished = !kind || kind->Run(front);
    m_running = nullptr;
    const bool cleared = !m_cleared.empty();
    if (finished)
    {
        // After a Clear the front may be an instance queued since, so only the record set aside is
        // recycled.
        if (cleared)
            Recycle(m_cleared, m_cleared.begin(), m_cleared.end());
        else
            Recycle(m_instances, m_instances.begin(), std::next(m_instances.begin()));
        return;
    }
    // A function that set restart keeps getting state 0 until it resets the flag.
    if (!cleared && front.restart == 0 && front.state == AI_TaskInstance::kNew)
        front.state = AI_TaskInstance::kRunning;
    Recycle(m_cleared, m_cleared.begin(), m_cleared.end());
    for (AI_TaskInstance& pending : m_pending)
    {
        // Each goes before the last: interrupts A then B leave B, A and then the interrupted
        // instance. The move also brings the arguments, so none are queued here.
        Queue(m_instances.begin(), pending.id, nullptr, 0);
        m_instances.front() = std::move(pending);
    }
    m_pending.clear();
}

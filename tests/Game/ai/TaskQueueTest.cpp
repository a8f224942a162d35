// The monster task queues: the think cadence, the start and update codes, the re-entrant Clear and
// front insertion of the queue of task objects, and the older queue of task functions.
#include "Source/Game/ai/AI_TaskManager.h"
#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace taskqueuetest
{
// A task with scripted codes that writes what happens to it into a shared log.
class LogTask : public AI_TaskInterface
{
public:
    LogTask(std::vector<std::string>* log, std::string name, int32_t startCode, int32_t updateCode)
        : m_log(log), m_name(std::move(name)), startCode(startCode), updateCode(updateCode)
    {
    }
    ~LogTask() override { m_log->push_back(m_name + ":deleted"); }
    int32_t Start() override
    {
        m_log->push_back(m_name + ":start");
        if (onStart)
            onStart();
        return startCode;
    }
    int32_t Update(float) override
    {
        m_log->push_back(m_name + ":update");
        if (onUpdate)
            onUpdate();
        return updateCode;
    }
    void OnDone() override
    {
        m_log->push_back(m_name + ":done");
        if (onDone)
            onDone();
    }
    void OnFailed() override { m_log->push_back(m_name + ":failed"); }

    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onDone;

private:
    std::vector<std::string>* m_log;
    std::string m_name;

public:
    int32_t startCode;
    int32_t updateCode;
};

class Queue : public AI_TaskManagerV2
{
public:
    void Think() override
    {
        ++thinks;
        if (onThink)
            onThink();
    }
    int thinks = 0;
    std::function<void()> onThink;
};

class TaskQueueTest : public ::testing::Test
{
protected:
    LogTask* Make(const std::string& name, int32_t startCode = 1, int32_t updateCode = 0)
    {
        return new LogTask(&log, name, startCode, updateCode);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
};

TEST_F(TaskQueueTest, ANewOwnerThinksAtOnceThenEveryHalfSecondPlusAFrame)
{
    Queue queue;
    std::vector<int> thinkFrames;
    for (int frame = 0; frame < 12; ++frame)
    {
        const int before = queue.thinks;
        queue.Update(0.125f);
        if (queue.thinks != before)
            thinkFrames.push_back(frame);
    }
    // The countdown of 0.5 s reaches 0 in the fourth frame after a think; the fifth thinks.
    EXPECT_EQ(thinkFrames, (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(queue.GetLastDt(), 0.125f);
}

TEST_F(TaskQueueTest, StartAndUpdateCodesDecideTheCallbackAndTheNextTaskStartsAFrameLater)
{
    struct Case
    {
        const char* what;
        int32_t startCode;
        int32_t updateCode;
        std::vector<std::string> frames; // log of frame 1 and frame 2, joined by "|"
    };
    const Case cases[] = {
        {"finished in Start", 2, 0, {"a:start", "a:done", "a:deleted", "|", "b:start"}},
        {"ends failed", 1, 1, {"a:start", "|", "a:update", "a:failed", "a:deleted"}},
        {"ends done", 1, 2, {"a:start", "|", "a:update", "a:done", "a:deleted"}},
        {"odd code: no callback", 1, 7, {"a:start", "|", "a:update", "a:deleted"}},
        {"not ready", 0, 0, {"a:start", "|", "a:start"}},
    };
    for (const Case& c : cases)
    {
        {
            Queue queue;
            LogTask* a = Make("a", c.startCode, c.updateCode);
            queue.Add(a);
            queue.Add(Make("b"));
            queue.Update(0.1f);
            log.push_back("|");
            if (c.startCode == 0)
            {
                EXPECT_EQ(a->elapsed, 0.0f) << c.what;
            }
            queue.Update(0.1f);
            std::vector<std::string> got = Take();
            // Frame 2 of a finished-at-once task starts b; of the others, b waits.
            EXPECT_EQ(got, c.frames) << c.what;
        }
        Take();
    }
}

TEST_F(TaskQueueTest, ClearFromACallbackRemovesTheRunningTaskOnceAndKeepsTasksAddedDuringTheUpdate)
{
    Queue queue;
    LogTask* a = Make("a", 1, 1);
    queue.Add(a);
    queue.Add(Make("b"));
    queue.Add(Make("c"));
    queue.Update(0.1f); // a starts
    Take();
    a->onUpdate = [&] {
        queue.Clear();
        queue.AddDuringUpdate(Make("x"));
        queue.AddDuringUpdate(Make("y"));
    };
    queue.Update(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:update", "a:failed", "a:deleted", "b:done", "b:deleted", "c:done",
                                                "c:deleted"}));
    ASSERT_EQ(queue.GetQueue().size(), 2u);
    queue.Update(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"y:start"}));
}

TEST_F(TaskQueueTest, ClearInThinkDeletesAtOnceAndAddDuringAPassGoesToTheBack)
{
    Queue queue;
    queue.Add(Make("a"));
    queue.Add(Make("b"));
    queue.onThink = [&] { queue.Clear(); };
    queue.Update(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:done", "a:deleted", "b:done", "b:deleted"}));
    queue.onThink = nullptr;

    LogTask* front = Make("front", 1, 2);
    queue.Add(front);
    front->onStart = [&] { queue.Add(Make("back")); };
    queue.Update(0.1f);
    queue.Update(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"front:start", "front:update", "front:done", "front:deleted"}));
    ASSERT_EQ(queue.GetQueue().size(), 1u);
}

TEST_F(TaskQueueTest, AClearFromTheDoneCallbackOfAClearEndsWhatTheCallbackAdded)
{
    Queue queue;
    LogTask* a = Make("a");
    queue.Add(a);
    queue.Add(Make("b"));
    a->onDone = [&] {
        queue.Add(Make("n"));
        queue.Clear();
    };
    queue.Clear();
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:done", "n:done", "n:deleted", "a:deleted", "b:done", "b:deleted"}));
    EXPECT_TRUE(queue.IsEmpty());
    // The queue works on after both.
    queue.Add(Make("c"));
    queue.Clear();
    EXPECT_EQ(Take(), (std::vector<std::string>{"c:done", "c:deleted"}));
}

// Two task classes of different sizes within one size class of the tasks' storage.
template <size_t Bytes>
class SizedTask : public AI_TaskInterface
{
public:
    int32_t Update(float) override { return kEndDone; }
    char bytes[Bytes] = {};
};

TEST(TaskStorageTest, ADeletedTaskLeavesItsBlockToTheNextTaskOfItsSizeClass)
{
    using Smaller = SizedTask<160>;
    using Larger = SizedTask<176>;
    static_assert(sizeof(Smaller) != sizeof(Larger));
    AI_TaskInterface* first = new Smaller();
    void* const block = first;
    delete first;
    AI_TaskInterface* second = new Larger();
    EXPECT_EQ(static_cast<void*>(second), block);
    delete second;
}

TEST_F(TaskQueueTest, FrontInsertKeepsTheBatchOrderAndTheFormerFrontTaskContinuesStarted)
{
    Queue queue;
    LogTask* current = Make("cur");
    queue.Add(current);
    queue.Update(0.1f);
    EXPECT_TRUE(current->started);
    queue.BeginFrontInsert();
    LogTask* a = Make("a");
    LogTask* b = Make("b");
    LogTask* c = Make("c");
    queue.Add(a);
    queue.Add(b);
    queue.Add(c);
    queue.EndFrontInsert();
    queue.CommitFrontInsert();
    ASSERT_EQ(queue.GetQueue().size(), 4u);
    EXPECT_EQ(queue.GetQueue()[0], a);
    EXPECT_EQ(queue.GetQueue()[1], b);
    EXPECT_EQ(queue.GetQueue()[2], c);
    EXPECT_EQ(queue.GetQueue()[3], current);
    EXPECT_TRUE(current->started);
}

TEST_F(TaskQueueTest, FrontInsertOnAnEmptyQueueWaitsInThePendingBatch)
{
    Queue queue;
    queue.BeginFrontInsert();
    queue.Add(Make("a"));
    queue.EndFrontInsert();
    EXPECT_TRUE(queue.IsEmpty());
    queue.Update(0.1f);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetFrontPending().size(), 1u);
    queue.CommitFrontInsert();
    EXPECT_EQ(queue.GetQueue().size(), 1u);
}

TEST_F(TaskQueueTest, DestroyingTheOwnerDeletesEveryTaskWithoutCallbacks)
{
    {
        Queue queue;
        queue.Add(Make("a"));
        queue.BeginFrontInsert();
        queue.Add(Make("p"));
        queue.EndFrontInsert();
    }
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:deleted", "p:deleted"}));
}

// A task that starts, then ends in its first update; one made with its queue clears the queue
// from there (the queue is in its pass: the tasks are marked and go at the pass's end).
class SteadyTask : public AI_TaskInterface
{
public:
    explicit SteadyTask(AI_TaskManagerV2* clears = nullptr) : m_clears(clears) {}
    int32_t Start() override { return kStarted; }
    int32_t Update(float) override
    {
        if (m_clears)
            m_clears->Clear();
        return kEndDone;
    }

private:
    AI_TaskManagerV2* m_clears;
};

TEST_F(TaskQueueTest, ASteadyStreamOfTasksAllocatesNothingOnceTheListsHaveGrown)
{
    // Each round queues a task that clears the queue in its update and one behind it, then runs
    // two frames: the first starts, the second ends and clears, and the pass's end deletes the
    // other. The tasks are made beforehand: only the queue's own storage is counted.
    constexpr int kWarmRounds = 4;
    constexpr int kRounds = 300;
    Queue queue;
    std::vector<AI_TaskInterface*> tasks;
    for (int i = 0; i < kWarmRounds + kRounds; ++i)
    {
        tasks.push_back(new SteadyTask(&queue));
        tasks.push_back(new SteadyTask());
    }
    size_t next = 0;
    const auto round = [&] {
        queue.Add(tasks[next++]);
        queue.Add(tasks[next++]);
        queue.Update(0.1f);
        queue.Update(0.1f);
    };
    for (int i = 0; i < kWarmRounds; ++i)
        round();
    testsupport::allocprobe::Arm();
    for (int i = 0; i < kRounds; ++i)
        round();
    const int allocations = testsupport::allocprobe::Disarm();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(queue.IsEmpty()) << "every round's tasks are gone by its end";
    EXPECT_EQ(next, tasks.size());
}

// The older queue: an owner with task functions registered by id.
class Goblin : public AI_TaskManager
{
public:
    Goblin()
    {
        RegisterTask(0, this, &Goblin::Step);
        RegisterTask(1, this, &Goblin::Once);
    }
    // Runs until elapsed reaches two frames; may queue more or clear on its first call.
    bool Step(AI_TaskInstance& task)
    {
        log.push_back("step" + std::to_string(task.state));
        if (task.state == AI_TaskInstance::kCancelling)
            return false;
        if (onStep)
        {
            auto hook = std::move(onStep);
            onStep = nullptr;
            hook();
        }
        return task.elapsed >= 0.15f;
    }
    bool Once(AI_TaskInstance& task)
    {
        log.push_back("once" + std::to_string(task.state));
        return task.state != AI_TaskInstance::kCancelling;
    }
    std::vector<std::string> log;
    std::function<void()> onStep;
};

TEST(OlderTaskQueueTest, InstancesRunFromTheFrontAndInterruptsWaitForAnUnfinishedRun)
{
    Goblin goblin;
    goblin.AddTask(0);
    goblin.AddTask(1);
    goblin.onStep = [&] { goblin.Interrupt(1); };
    goblin.Update(0.1f); // step0 (unfinished): the interrupt goes to the front
    EXPECT_EQ(goblin.GetInstances().front().id, 1);
    goblin.Update(0.1f); // once0 finishes
    goblin.Update(0.1f); // step1, elapsed 0.2: finishes
    goblin.Update(0.1f); // once0
    EXPECT_EQ(goblin.log, (std::vector<std::string>{"step0", "once0", "step1", "once0"}));
    EXPECT_TRUE(goblin.GetInstances().empty());

    goblin.log.clear();
    goblin.Interrupt(1);
    EXPECT_EQ(goblin.GetInstances().size(), 1u);
    goblin.AddTask(7); // no such task: removed when it comes up
    goblin.Update(0.1f);
    goblin.Update(0.1f);
    EXPECT_TRUE(goblin.GetInstances().empty());
}

TEST(OlderTaskQueueTest, ClearCancelsEveryInstanceEvenFromInsideARun)
{
    Goblin goblin;
    goblin.AddTask(0);
    goblin.AddTask(1);
    goblin.Clear();
    EXPECT_EQ(goblin.log, (std::vector<std::string>{"step2", "once2"}));
    EXPECT_TRUE(goblin.GetInstances().empty());

    goblin.log.clear();
    goblin.AddTask(0);
    goblin.AddTask(1);
    goblin.onStep = [&] { goblin.Clear(); };
    goblin.Update(0.1f);
    EXPECT_EQ(goblin.log, (std::vector<std::string>{"step0", "step2", "once2"}));
    EXPECT_TRUE(goblin.GetInstances().empty());
}
TEST(OlderTaskQueueTest, AnInstanceQueuedAfterOthersEndedStartsFreshWithItsOwnArguments)
{
    Goblin goblin;
    goblin.AddTask(0, {SimpleVariant(5), SimpleVariant(6)});
    goblin.Update(0.1f);
    goblin.Update(0.1f); // elapsed 0.2: finished, its entry spare
    ASSERT_TRUE(goblin.GetInstances().empty());
    goblin.AddTask(0);
    goblin.onStep = [&] { goblin.Clear(); };
    goblin.Update(0.3f); // cleared from inside its run
    ASSERT_TRUE(goblin.GetInstances().empty());
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        goblin.Interrupt(0, {SimpleVariant(4), SimpleVariant(3), SimpleVariant(2)});
        goblin.AddTask(1, {SimpleVariant(9)});
        ASSERT_EQ(goblin.GetInstances().size(), 2u);
        const AI_TaskInstance& front = goblin.GetInstances().front();
        const AI_TaskInstance& back = goblin.GetInstances().back();
        EXPECT_EQ(front.id, 0);
        ASSERT_EQ(front.args.size(), 3u);
        EXPECT_EQ(front.args[2].AsInt(-1), 2);
        EXPECT_EQ(back.id, 1);
        ASSERT_EQ(back.args.size(), 1u);
        EXPECT_EQ(back.args[0].AsInt(-1), 9);
        for (const AI_TaskInstance& instance : goblin.GetInstances())
        {
            EXPECT_EQ(instance.state, AI_TaskInstance::kNew);
            EXPECT_FLOAT_EQ(instance.elapsed, 0.0f);
            EXPECT_EQ(instance.restart, 0);
        }
        goblin.Update(0.1f);
        goblin.Update(0.1f);
        goblin.Update(0.1f);
        EXPECT_TRUE(goblin.GetInstances().empty());
    }
}

} // namespace taskqueuetest

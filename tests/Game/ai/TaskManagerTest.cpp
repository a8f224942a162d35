// The timed world tasks: adding (duplicates and names), the per-frame walk and its limit, the
// saved list with its older records and its refusal of unknown types, and the timer tasks.
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/ai/AddSlugTask.h"
#include "Source/Game/ai/BurnLightTask.h"
#include "Source/Game/ai/TimedTaskServices.h"
#include "Source/Game/ai/TimerCreatureAddTask.h"
#include "Source/Game/ai/TimerWorkerAddTask.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldDayNight.h"
#include "Source/Game/world/WorldTaskHooks.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace taskmanagertest
{
using testsupport::Bytes;
using testsupport::MemoryByteStream;

// A task that counts its updates, finishes after a set number and may run a hook in its update.
class CountingTask : public ITask
{
public:
    // The default lifetime is far above the few updates a test makes, so a task finishes only when
    // a test gives it a short one.
    explicit CountingTask(std::vector<std::string>* log, std::string name, int lifetime = 1000)
        : m_log(log), m_name(std::move(name)), m_lifetime(lifetime)
    {
    }
    void Update(float) override
    {
        // The name is logged before the hook runs, so a task added by the hook comes after its
        // adder in the log.
        m_log->push_back(m_name);
        if (onUpdate)
            onUpdate();
        // A lifetime of 1 finishes the task in its first update: it is still logged in that frame
        // and counts as finished right after.
        if (--m_lifetime <= 0)
            m_finished = 1;
    }
    // Not one of the names CreateTask knows, so these tasks suit tests of adding and updating but
    // not of loading.
    std::string GetTypeName() const override { return "CountingTask"; }
    bool Save(IByteStream&) const override { return true; }
    bool Load(IByteStream&) override { return true; }
    std::function<void()> onUpdate;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    int m_lifetime;
};

class TaskManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Making a manager also makes it the current instance, which is why TearDown releases it
        // through ReleaseInstance and not through this pointer.
        manager = new TaskManager();
        world.Create(20, 20);
        CurrentWorld = &world;
    }
    void TearDown() override
    {
        CurrentWorld = nullptr;
        TaskManager::ReleaseInstance();
        // The services are static and would keep calling the functions of a finished test, so each
        // is set back to none.
        TimedTaskServices::SetCreateCreature(nullptr);
        TimedTaskServices::SetSpawnAtTemple(nullptr);
        TimedTaskServices::SetStartArrival(nullptr);
    }
    // A new manager, which replaces (and releases) the one before.
    TaskManager* Fresh()
    {
        // Whatever is needed from the old manager, such as its saved bytes, must be taken before
        // this call.
        manager = new TaskManager();
        return manager;
    }
    static std::vector<uint8_t> Saved(const TaskManager& tasks)
    {
        MemoryByteStream out;
        EXPECT_TRUE(tasks.Save(out));
        return out.Bytes();
    }

    TaskManager* manager = nullptr;
    World world;
    std::vector<std::string> log;
};

TEST_F(TaskManagerTest, AnUnnamedDuplicateIsDestroyedAndNamedTasksAreKeptInOrderButNeverSaved)
{
    EXPECT_NE(manager->AddTask(new BurnLightTask(vec2i(3, 4))), nullptr);
    // The same kind of task at the same cell counts as a duplicate: it isn't kept and the caller
    // gets null. The next one differs by its cell and is accepted.
    EXPECT_EQ(manager->AddTask(new BurnLightTask(vec2i(3, 4))), nullptr);
    EXPECT_NE(manager->AddTask(new BurnLightTask(vec2i(4, 4))), nullptr);
    EXPECT_EQ(manager->AddTask(nullptr), nullptr);
    EXPECT_EQ(manager->GetTasks().size(), 2u);

    // Under a name the duplicate test doesn't apply: both are kept in the order added, although an
    // unnamed task for (3, 4) exists as well.
    ITask* first = manager->AddTask(new BurnLightTask(vec2i(3, 4)), "lights");
    ITask* second = manager->AddTask(new BurnLightTask(vec2i(3, 4)), "lights");
    ASSERT_EQ(manager->GetNamedTasks().at("lights").size(), 2u);
    EXPECT_EQ(manager->GetNamedTasks().at("lights")[0].Get(), first);
    EXPECT_EQ(manager->GetNamedTasks().at("lights")[1].Get(), second);

    // Four tasks exist, but only the two without a name reach the saved bytes. They are read into
    // a new manager, so nothing can be left over from the old one.
    MemoryByteStream in(Saved(*manager));
    TaskManager* fresh = Fresh();
    ASSERT_TRUE(fresh->Load(in));
    EXPECT_EQ(fresh->GetTasks().size(), 2u);
    EXPECT_TRUE(fresh->GetNamedTasks().empty());
}

// The walk has to bear changes to the list while it runs. Task a leaves it and b must not be
// skipped; c adds one, which is updated in the same frame. The named tasks come after all unnamed
// ones, even after the one just added.
TEST_F(TaskManagerTest, AFinishedTaskLeavesInItsFrameAndTheNextOneIsStillUpdated)
{
    manager->AddTask(new CountingTask(&log, "a", 1));
    manager->AddTask(new CountingTask(&log, "b"));
    auto* adder = new CountingTask(&log, "c");
    adder->onUpdate = [this, adder] {
        adder->onUpdate = nullptr;
        manager->AddTask(new CountingTask(&log, "added"));
    };
    manager->AddTask(adder);
    manager->AddTask(new CountingTask(&log, "named"), "x");
    manager->AddTask(new CountingTask(&log, "named-once", 1), "y");
    manager->Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "added", "named", "named-once"}));
    // The three left are b, c and the added one.
    EXPECT_EQ(manager->GetTasks().size(), 3u);
    // The name goes together with its last task, while x stays because its task is still running.
    EXPECT_EQ(manager->GetNamedTasks().count("y"), 0u);
    EXPECT_EQ(manager->GetNamedTasks().count("x"), 1u);
}

TEST_F(TaskManagerTest, MoreThanAThousandUnnamedTasksAreDroppedBeforeAnyUpdate)
{
    struct Case
    {
        size_t count;
        size_t updated;
    };
    // 1000 tasks are all updated. With 1001 the whole list is dropped, not just the surplus one,
    // and this happens before the walk, so the log stays empty.
    for (const Case& c : {Case{1000, 1000}, Case{1001, 0}})
    {
        log.clear();
        TaskManager* tasks = Fresh();
        for (size_t i = 0; i < c.count; ++i)
            tasks->AddTask(new CountingTask(&log, "t"));
        tasks->Update(0.1f);
        EXPECT_EQ(log.size(), c.updated) << c.count;
        EXPECT_EQ(tasks->GetTasks().size(), c.updated) << c.count;
    }
}

TEST_F(TaskManagerTest, TheSavedListReadsBackToTheSameBytes)
{
    auto* creature = new TimerCreatureAddTask();
    creature->kind = "bat";
    creature->timer = 2.5f;
    // A negative coordinate shows that cells are saved with their sign.
    creature->cell = vec2i(7, -3);
    manager->AddTask(creature);
    auto* worker = new TimerWorkerAddTask();
    worker->timer = 1.0f;
    worker->atTemple = 1;
    manager->AddTask(worker);
    auto* light = new BurnLightTask(vec2i(2, 9));
    light->jobIssued = 1;
    manager->AddTask(light);
    manager->AddTask(new AddSlugTask());

    const std::vector<uint8_t> first = Saved(*manager);
    // The list starts with its count. Each record is the type name, the fields of the type and at
    // last the finished byte, which is 0 for all four here. The slug task has no fields of its
    // own, so its name is followed by that byte alone.
    const Bytes expected = Bytes()
                               .I32(4)
                               .Str("TimerCreatureAddTask")
                               .Str("bat")
                               .F32(2.5f)
                               .I32(7)
                               .I32(-3)
                               .U8(0)
                               .Str("TimerWorkerAddTask")
                               .F32(1.0f)
                               .U8(1)
                               .U8(0)
                               .Str("BurnLightTask")
                               .I32(2)
                               .I32(9)
                               .U8(1)
                               .U8(0)
                               .Str("AddSlugTask")
                               .U8(0);
    EXPECT_EQ(first, expected.v);

    MemoryByteStream in(first);
    TaskManager* again = Fresh();
    ASSERT_TRUE(again->Load(in));
    // Compares the bytes of a second save instead of single fields, so a field lost or changed in
    // loading shows up.
    EXPECT_EQ(Saved(*again), first);
}

TEST_F(TaskManagerTest, AnOlderTimedDwarfRecordHasNoTempleByte)
{
    // The only byte after the timer is the finished flag. It is set to 1 on purpose: were it taken
    // for the temple byte, atTemple would be 1 and the record would end too early.
    const Bytes old = Bytes().I32(1).Str("TimerWorkerAddTask").F32(3.0f).U8(1);
    FileUtils::LoadVersionScope scope(SaveVersion::kTimerWorkerAtTemple - 1);
    MemoryByteStream in(old.v);
    ASSERT_TRUE(manager->Load(in));
    ASSERT_EQ(manager->GetTasks().size(), 1u);
    const auto* task = dynamic_cast<const TimerWorkerAddTask*>(manager->GetTasks()[0].Get());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->timer, 3.0f);
    EXPECT_EQ(task->atTemple, 0);
    EXPECT_TRUE(task->IsFinished());
}

// All cases run on the same manager. The unnamed tasks of the case before don't add to the count,
// not even when the count itself can't be read, while the named ones are untouched by a load that
// fails.
TEST_F(TaskManagerTest, AnUnknownTypeOrABrokenRecordRefusesTheListButKeepsTheTasksReadBefore)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        size_t kept;
        int errors;
    };
    // The slug task before the unknown type is kept, and the valid one after it is not read. A
    // record that breaks off fails without a logged error. A count of 5 is too high for the bytes
    // that follow, so that list is refused before its first record is read, although this one is
    // complete.
    const Case cases[] = {
        {"unknown type", Bytes().I32(3).Str("AddSlugTask").U8(0).Str("MysteryTask").U8(1).Str("AddSlugTask").U8(0), 1,
         1},
        {"short body", Bytes().I32(2).Str("AddSlugTask").U8(0).Str("BurnLightTask").I32(1), 1, 0},
        {"short count", Bytes().I16(1), 0, 0},
        {"count beyond what the records can hold", Bytes().I32(5).Str("AddSlugTask").U8(1), 0, 1},
    };
    for (const Case& c : cases)
    {
        // Made anew for every case, so errors are counted per case.
        testsupport::CoreLogCapture logs;
        manager->AddTask(new BurnLightTask(vec2i(1, 1)), "kept by name");
        MemoryByteStream in(c.bytes.v);
        EXPECT_FALSE(manager->Load(in)) << c.what;
        EXPECT_EQ(manager->GetTasks().size(), c.kept) << c.what;
        EXPECT_FALSE(manager->GetNamedTasks().empty()) << c.what;
        EXPECT_EQ(logs.Count(CoreServices::kError), c.errors) << c.what;
    }
}

TEST_F(TaskManagerTest, CreateTaskKnowsExactlyTheFourTypeNames)
{
    for (const char* name : {"TimerCreatureAddTask", "BurnLightTask", "TimerWorkerAddTask", "AddSlugTask"})
    {
        Ref<ITask> task(TaskManager::CreateTask(name));
        ASSERT_NE(task.Get(), nullptr) << name;
        EXPECT_EQ(task->GetTypeName(), name);
        EXPECT_FALSE(task->IsFinished());
    }
    // The names are compared with regard to case.
    EXPECT_EQ(TaskManager::CreateTask("burnlighttask"), nullptr);
    EXPECT_EQ(TaskManager::CreateTask(""), nullptr);
}

struct MadeCreature
{
    std::string kind;
    vec2i cell;
    vec2f centre;
};
// Kept outside the test because the function given to the service captures nothing. It outlives a
// test, so the test clears it first.
std::vector<MadeCreature> s_made;

TEST_F(TaskManagerTest, ANightCreatureComesAfterItsDelayAndNeverByDay)
{
    s_made.clear();
    TimedTaskServices::SetCreateCreature([](const String& kind, const vec2i& cell, const vec2f& centre) {
        s_made.push_back({kind, cell, centre});
        // The answer false doesn't bring a second attempt: the task is gone from the list after
        // this one call.
        return false;
    });
    auto* night = new TimerCreatureAddTask();
    night->kind = "bat";
    night->timer = 1.0f;
    night->cell = vec2i(2, 3);
    manager->AddTask(night);
    world.SetDayPhase(WorldDayNight::kPhaseNight);
    // Of the 1.0 s delay 0.4 s are left after this update; the next one passes zero and makes the
    // creature.
    manager->Update(0.6f);
    EXPECT_TRUE(s_made.empty());
    manager->Update(0.6f);
    ASSERT_EQ(s_made.size(), 1u);
    const float size = static_cast<float>(world.GetCellSize());
    EXPECT_EQ(s_made[0].kind, "bat");
    // The centre is half a cell beyond the corner of the cell: (2, 3) becomes 2.5 and 3.5 times
    // the cell size.
    EXPECT_EQ(s_made[0].centre, vec2f(2.5f * size, 3.5f * size));
    EXPECT_TRUE(manager->GetTasks().empty());

    auto* day = new TimerCreatureAddTask();
    day->kind = "bat";
    manager->AddTask(day);
    // By day the task is dropped without making a creature; it doesn't wait for the next night.
    world.SetDayPhase(WorldDayNight::kPhaseDay);
    manager->Update(0.1f);
    EXPECT_EQ(s_made.size(), 1u);
    EXPECT_TRUE(manager->GetTasks().empty());
}

// The answers the two services give and how often they were asked. A 1 accepts the dwarf and ends
// the task; the test changes the answers between updates.
int s_templeAnswer = 0;
int s_warehouseAnswer = 0;
int s_templeAsks = 0;
int s_warehouseAsks = 0;

// The delay of 0.5 s runs out exactly at the second update of 0.25 s. The temple answers 0, which
// turns the task to the warehouse for good, but the warehouse is asked only from the next update
// on. It answers 2 twice, so the task stays, and the 1 ends it.
TEST_F(TaskManagerTest, ATimedDwarfTriesTheTempleThenTheWarehouseAndRetriesUntilAccepted)
{
    s_templeAsks = s_warehouseAsks = 0;
    TimedTaskServices::SetSpawnAtTemple([] {
        ++s_templeAsks;
        return s_templeAnswer;
    });
    TimedTaskServices::SetStartArrival([] {
        ++s_warehouseAsks;
        return s_warehouseAnswer;
    });
    auto* task = new TimerWorkerAddTask();
    task->timer = 0.5f;
    task->atTemple = 1;
    manager->AddTask(task);
    s_templeAnswer = 0;    // no free temple
    s_warehouseAnswer = 2; // an arrival is under way
    manager->Update(0.25f);
    EXPECT_EQ(s_templeAsks, 0);
    manager->Update(0.25f);
    EXPECT_EQ(s_templeAsks, 1);
    EXPECT_EQ(task->atTemple, 0);
    EXPECT_EQ(s_warehouseAsks, 0);
    manager->Update(0.25f);
    manager->Update(0.25f);
    EXPECT_EQ(s_warehouseAsks, 2);
    EXPECT_EQ(manager->GetTasks().size(), 1u);
    s_warehouseAnswer = 1;
    manager->Update(0.25f);
    EXPECT_TRUE(manager->GetTasks().empty());

    auto* temple = new TimerWorkerAddTask();
    temple->atTemple = 1;
    manager->AddTask(temple);
    // Unlike 0, which means there is no free temple, 2 is a refusal for now, and the task stays in
    // the list to try again.
    s_templeAnswer = 2; // refused this time
    manager->Update(0.1f);
    EXPECT_EQ(manager->GetTasks().size(), 1u);
    s_templeAnswer = 1;
    manager->Update(0.1f);
    EXPECT_TRUE(manager->GetTasks().empty());
}

TEST_F(TaskManagerTest, TheWorldsLightOutReportAddsOneBurningTaskPerCellThatEndsOnceTheLightIsOn)
{
    world.AssignCellFlags(5, 5, BurnLightTask::kLightOffFlag);
    // The hook isn't handed a manager, so it reaches the instance made in SetUp. The second report
    // for the same cell is a duplicate and adds nothing.
    WorldTaskHooks::AddBurnLightTask(vec2i(5, 5));
    WorldTaskHooks::AddBurnLightTask(vec2i(5, 5));
    ASSERT_EQ(manager->GetTasks().size(), 1u);
    // While the flag is set the light is still out, so the task remains after its update.
    manager->Update(0.1f);
    EXPECT_EQ(manager->GetTasks().size(), 1u);
    // Clearing the flag is all that tells the task the light is on again; it looks at the cell in
    // its next update and ends there.
    world.AssignCellFlags(5, 5, 0);
    manager->Update(0.1f);
    EXPECT_TRUE(manager->GetTasks().empty());
}
} // namespace taskmanagertest

// The relighting of a light that water put out: the reach of the dwarves, water rising and
// receding, a light switched on by other means, and the task's saved record.
#include "Source/Game/ai/BurnLightTask.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using testsupport::Bytes;
using testsupport::MemoryByteStream;

// Each test gets a small world with one lamp that is off, and the fixture owns the dwarves that
// the job system sees only through pointers.
class BurnLightTaskTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        Blocks(R"(<block name="rock"/><block name="lamp" through="true" properties="light=5,switch"/>)");
        LoadResourcesAndBlocks();
        // Air above a floor of rock from row 9 down; the lamp at (6, 8) is off.
        world.Create(24, 12);
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 24; ++x)
            {
                world.GetCell(CellPos{x, y})->flags = 0;
                world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(y >= 9 ? rock : -1);
            }
        // The lamp and its flag come after the loop, which would otherwise overwrite the block
        // with air and reset the flags to 0.
        world.GetCell(kLamp)->front = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("lamp")));
        world.SetCellFlags(kLamp.x, kLamp.y, BurnLightTask::kLightOffFlag);
        // The dwarves' transforms measure cells in the configured size: the world's here.
        Config::Instance()->blocksize = world.GetCellSize();
        manager = AIManager::Instance();
    }
    // The dwarves are destroyed while the manager they were added to still exists, and the water's
    // record of this world is dropped before the world's contents are cleared.
    void TearDown() override
    {
        dwarves.clear();
        AIManager::ReleaseInstance();
        TaskManager::ReleaseInstance();
        Water::ForgetWorld(world);
        Config::ReleaseInstance();
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    // The vector stores owning pointers, so the returned reference stays valid when more dwarves
    // are added. The cell is set before the manager learns of the dwarf.
    Worker& Dwarf(CellPos cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(cell.x, cell.y);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    // Asks the job list and not the task, so a test can compare what is really listed with what
    // the task believes in jobIssued.
    bool JobAtLamp() const { return manager->FindTask(kLamp, CharTask::kBurnLight) != nullptr; }
    // Fills the cell from the bottom by setting the lowest bits, one for each fifth: 3 gives
    // binary 111, which is 7, and 0 gives a dry cell.
    void Fifths(int32_t fifths) { world.GetCell(kLamp)->water = static_cast<uint8_t>((1u << fifths) - 1u); }

    static constexpr CellPos kLamp{6, 8};
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};

TEST_F(BurnLightTaskTest, TheJobGoesToADwarfWithinTheSquareRootOf50Cells)
{
    struct Case
    {
        const char* what;
        CellPos dwarf;
        bool job;
    };
    // The squared distances lie on both sides of the limit: 50 still gets the job, 52 does not.
    // The two ways to reach 50 show that the straight distance counts, not the number of rows or
    // columns.
    const Case cases[] = {
        {"8 cells away in a row (64)", {14, 8}, false},
        {"(5, 5) away (50)", {11, 3}, true},
        {"(7, 1) away (50)", {13, 7}, true},
        {"(6, 4) away (52)", {0, 4}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A manager for each case, so that neither a job nor a dwarf of the case before can answer
        // for this one.
        manager = new AIManager();
        Dwarf(c.dwarf);
        BurnLightTask task(vec2i(kLamp.x, kLamp.y));
        // A single short update is enough, since a new task searches at once and does not wait out
        // the interval between searches first.
        task.Update(0.1f);
        EXPECT_EQ(JobAtLamp(), c.job);
        EXPECT_EQ(task.jobIssued != 0, c.job);
        dwarves.clear();
    }
}

TEST_F(BurnLightTaskTest, WaterInTheThirdOrFourthFifthHoldsTheJobBackAndTakesItAway)
{
    Dwarf(CellPos{8, 8});
    BurnLightTask task(vec2i(kLamp.x, kLamp.y));
    // Units count upwards from the bottom of the world, five to a cell, while rows count
    // downwards. Row 8 of 12 has three rows below it, so its lowest unit is 15.
    EXPECT_EQ(task.unit, vec2i(6, (12 - 8 - 1) * 5)) << "the cell's lowest unit";
    Fifths(3);
    // Steps of a whole second let the next search fall due, so only the water can be what holds
    // the job back.
    task.Update(1.0f);
    EXPECT_FALSE(JobAtLamp()) << "flooded";
    Fifths(2);
    task.Update(1.0f);
    EXPECT_TRUE(JobAtLamp()) << "two fifths leave the light dry";
    Fifths(4);
    // A step of only 0.1 shows that taking the job back does not wait for the next search.
    task.Update(0.1f);
    EXPECT_FALSE(JobAtLamp()) << "the rising water took the job back";
    EXPECT_EQ(task.jobIssued, 0);
    Fifths(0);
    // Twelve steps of 0.1 make 1.2 seconds, which covers the one second between searches with room
    // for rounding. The loop stops as soon as the job is listed.
    for (int i = 0; i < 12 && !JobAtLamp(); ++i)
        task.Update(0.1f);
    EXPECT_TRUE(JobAtLamp()) << "the water went: a new job within a second";
    EXPECT_FALSE(task.IsFinished());
}

TEST_F(BurnLightTaskTest, AJobThatWentIsGivenAgainAndALightSwitchedOnEndsTheTask)
{
    Dwarf(CellPos{8, 8});
    BurnLightTask task(vec2i(kLamp.x, kLamp.y));
    task.Update(0.1f);
    ASSERT_TRUE(JobAtLamp());
    // Removes the job behind the task's back. Its jobIssued remains set until the next update
    // looks for the job and finds it missing; only then can a new search follow.
    manager->CancelTasksAt(kLamp, CharTask::kBurnLight);
    task.Update(0.1f);
    EXPECT_EQ(task.jobIssued, 0) << "the job system no longer holds it";
    for (int i = 0; i < 12 && !JobAtLamp(); ++i)
        task.Update(0.1f);
    EXPECT_TRUE(JobAtLamp()) << "given again at the next search, within a second";

    // A light out of every dwarf's reach, switched on by other means.
    BurnLightTask other(vec2i(20, 3));
    // The cell holds air and no lamp, so the flag alone tells the task that there is a light to
    // relight. The dwarf at (8, 8) is 12 columns and 5 rows away, a squared distance of 169, well
    // beyond 50.
    world.SetCellFlags(20, 3, BurnLightTask::kLightOffFlag);
    other.Update(0.1f);
    EXPECT_FALSE(other.IsFinished());
    // Replaces all the flags with 0, which clears the off flag without any job having been done.
    world.AssignCellFlags(20, 3, 0);
    other.Update(0.1f);
    EXPECT_TRUE(other.IsFinished()) << "switched on by other means";
    EXPECT_EQ(manager->FindTask(CellPos{20, 3}, CharTask::kBurnLight), nullptr) << "without a job";
}

TEST_F(BurnLightTaskTest, TheRecordReadsItsCellAndFlagsAndASavedListDropsCellsOutsideTheGrid)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool reads;
        vec2i cell;
        uint8_t jobIssued;
        bool done;
    };
    // The record is two 32-bit cell coordinates, the job byte and the finished byte. Only the last
    // may be absent, and it then reads as not finished; a record that ends earlier fails.
    const Case cases[] = {
        {"whole", Bytes().I32(4).I32(5).U8(1).U8(1), true, {4, 5}, 1, true},
        {"without the finished byte", Bytes().I32(4).I32(5).U8(1), true, {4, 5}, 1, false},
        {"without the job byte", Bytes().I32(4).I32(5), false, {}, 0, false},
        {"a short cell", Bytes().I32(4).I16(5), false, {}, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BurnLightTask task;
        MemoryByteStream in(c.bytes.v);
        ASSERT_EQ(task.Load(in), c.reads);
        if (!c.reads)
            continue;
        EXPECT_EQ(task.cell, c.cell);
        // The unit is not in the record, so loading has to work it out from the cell: row 5 of 12
        // gives (12 - 5 - 1) * 5 = 30.
        EXPECT_EQ(task.unit, vec2i(c.cell.x, (12 - c.cell.y - 1) * 5));
        EXPECT_EQ(task.jobIssued, c.jobIssued);
        EXPECT_EQ(task.IsFinished(), c.done);
    }

    TaskManager* tasks = new TaskManager();
    testsupport::CoreLogCapture logs;
    // The grid is 24 by 12, so x = 24 is one column too far and y = -1 lies above it, while (23,
    // 11) is the last cell inside. The good task comes last to show that the dropped ones are
    // still read to their end.
    const Bytes list = Bytes()
                           .I32(3)
                           .Str("BurnLightTask")
                           .I32(24)
                           .I32(3)
                           .U8(0)
                           .U8(0)
                           .Str("BurnLightTask")
                           .I32(2)
                           .I32(-1)
                           .U8(0)
                           .U8(0)
                           .Str("BurnLightTask")
                           .I32(23)
                           .I32(11)
                           .U8(1)
                           .U8(0);
    MemoryByteStream in(list.v);
    // Dropping a task does not fail the load: each of the two bad cells costs one logged error and
    // its own task.
    EXPECT_TRUE(tasks->Load(in));
    ASSERT_EQ(tasks->GetTasks().size(), 1u);
    EXPECT_EQ(static_cast<const BurnLightTask*>(tasks->GetTasks()[0].Get())->cell, vec2i(23, 11));
    EXPECT_EQ(logs.Count(CoreServices::kError), 2);
}
} // namespace

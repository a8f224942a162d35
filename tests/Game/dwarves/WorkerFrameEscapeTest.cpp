// The dwarf's frame on a small world: an idle dwarf leaves the cabin of a funicular nobody rides,
// a hanging dwarf with no search running looks for a way out of its cell (once, until that
// search ended), a dwarf in the open runs from a tornado coming near, and the dwarf's timer list
// runs in its frame (a dance lasts until its timer ends it, and one loaded without its timer ends
// at once).
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
class WorkerFrameEscapeTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone" build="rock"/>)");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        rock = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
        // A floor on row 9, the rows above it explored.
        for (int32_t x = 0; x < 12; ++x)
        {
            world.GetCell(CellPos{x, 9})->front = rock;
            for (int32_t y = 0; y < 9; ++y)
                world.ClearCellFlags(x, y, CellFlags::kHidden);
        }
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        dwarves.clear();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    Worker& Dwarf(CellPos cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(cell.x, cell.y);
        dwarf.SetSize(30, 50);
        dwarf.SetWalkSpeed(80);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    // Runs the dwarf's frames, each on a fresh frame of the path search's budget.
    static void Frames(Worker& dwarf, int32_t count, float dt)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            PathSearchBudget::Reset();
            dwarf.Update(dt);
        }
    }
    // Steps the dwarf's own path requests until none is left (at most 50 steps).
    static void RunRequests(Worker& dwarf)
    {
        for (int32_t i = 0; i < 50 && !dwarf.AllDone(); ++i)
        {
            PathSearchBudget::Reset();
            dwarf.PathCalcContainer::Update();
        }
    }

    int16_t rock = -1;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerFrameEscapeTest, TheFunicularKnowsItsCabinCellsAndItsRiders)
{
    // A shaft from row 2 down to row 8: 6 cells of loop each way, two platforms 5 cells apart.
    ElevatorFunicularEntity elevator(6, 2, 8);
    ASSERT_EQ(elevator.GetPlatformCount(), 2);
    const struct
    {
        float phase;
        std::vector<int32_t> rows;
    } cases[] = {
        // Platform 0 goes down from the top; platform 1 is on its way up from the bottom.
        {1.0f, {3, 8}},
        {1.5f, {4, 8}},
        {2.5f, {5, 7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.phase);
        elevator.SetPhase(c.phase);
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < 12; ++y)
            if (elevator.IsCabinCell(vec2i(6, y)))
                rows.push_back(y);
        EXPECT_EQ(rows, c.rows);
        EXPECT_FALSE(elevator.IsCabinCell(vec2i(5, c.rows.front()))) << "beside the shaft";
    }
    // A fixed floor (tests and tools) holds the one cabin in the cell above it.
    elevator.SetCabinFloorY(9.0f * 60.0f);
    EXPECT_TRUE(elevator.IsCabinCell(vec2i(6, 8)));
    EXPECT_FALSE(elevator.IsCabinCell(vec2i(6, 3)));

    // Riders report themselves each frame; one that stops reporting stops counting a frame later.
    EXPECT_EQ(elevator.GetRiders(), 0);
    elevator.NoteRider();
    elevator.NoteRider();
    EXPECT_EQ(elevator.GetRiders(), 2) << "counted before the elevator's own update";
    elevator.Update(0.1f);
    EXPECT_EQ(elevator.GetRiders(), 2) << "and after it";
    elevator.NoteRider();
    elevator.Update(0.1f);
    EXPECT_EQ(elevator.GetRiders(), 1);
    elevator.Update(0.1f);
    EXPECT_EQ(elevator.GetRiders(), 0);
}

TEST_F(WorkerFrameEscapeTest, AnIdleDwarfStepsOutOfTheCabinOfAFunicularNobodyRides)
{
    ElevatorFunicularEntity elevator(6, 2, 8);
    const struct
    {
        const char* what;
        int32_t column;
        float floorRow;
        int32_t riders;
        int32_t state;
        float seconds;
        bool steps;
    } cases[] = {
        {"idle in the cabin", 6, 9.0f, 0, AI::kStateStanding, 0.6f, true},
        {"idle in the cabin, too soon", 6, 9.0f, 0, AI::kStateStanding, 0.4f, false},
        {"the cabin is a row higher", 6, 8.0f, 0, AI::kStateStanding, 0.6f, false},
        {"somebody rides it", 6, 9.0f, 1, AI::kStateStanding, 0.6f, false},
        {"beside the shaft", 5, 9.0f, 0, AI::kStateStanding, 0.6f, false},
        {"arrived, not idle", 6, 9.0f, 0, AI::kStateArrived, 0.6f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        elevator.SetCabinFloorY(c.floorRow * 60.0f);
        elevator.Update(0.0f);
        for (int32_t i = 0; i < c.riders; ++i)
            elevator.NoteRider();
        Worker& dwarf = Dwarf(CellPos{c.column, 8});
        dwarf.SetStateRaw(c.state);
        dwarf.SetStateTime(c.seconds);
        dwarf.UpdateCabinAndEscape();
        EXPECT_EQ(dwarf.GetActivity() == Worker::kActivityStepAside, c.steps);
        if (c.steps)
        {
            EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
        }
        manager->RemoveWorker(&dwarf);
    }

    // In whole frames: the idle dwarf stands in the cabin for half a second, then walks out of
    // the shaft's column and stays out.
    elevator.SetCabinFloorY(9.0f * 60.0f);
    elevator.Update(0.0f);
    Worker& dwarf = Dwarf(CellPos{6, 8});
    Frames(dwarf, 4, 0.1f);
    EXPECT_EQ(dwarf.GetOccupiedCell(), vec2i(6, 8)) << "within half a second it stays";
    Frames(dwarf, 60, 0.1f);
    EXPECT_EQ(dwarf.GetOccupiedCell().y, 8);
    EXPECT_EQ(std::abs(dwarf.GetOccupiedCell().x - 6), 1) << "one step out of the shaft";
    EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
}

TEST_F(WorkerFrameEscapeTest, AHangingDwarfWithNoSearchRunningLooksForAWayOutOnce)
{
    // Hanging (state 10) while digging: the escape search is asked for once and runs in the
    // dwarf's own requests; a found way leads out of the cell, climbing as it hung.
    Worker& dwarf = Dwarf(CellPos{5, 8});
    dwarf.AI::SetActivity(Worker::kActivityDig);
    dwarf.SetStateRaw(AI::kStateHanging);
    dwarf.UpdateCabinAndEscape();
    ASSERT_EQ(dwarf.GetRequests().size(), 1u);
    EXPECT_NE(dwarf.FindRequest(&dwarf), nullptr);
    for (int32_t i = 0; i < 5; ++i)
        dwarf.UpdateCabinAndEscape();
    EXPECT_EQ(dwarf.GetRequests().size(), 1u) << "not asked again while it runs";
    RunRequests(dwarf);
    EXPECT_EQ(dwarf.GetState(), AI::kStateClimbing);
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityDig);
    const std::vector<Ref<PathPoint>>& points = dwarf.GetPath()->GetPoints();
    ASSERT_GE(points.size(), 2u);
    const vec2i end = points.back()->Cell();
    EXPECT_NE(end, vec2i(5, 8));
    EXPECT_TRUE(dwarf.CanEnterCell(end.x, end.y, false, true));
    dwarf.UpdateCabinAndEscape();
    EXPECT_TRUE(dwarf.AllDone()) << "no longer hanging: nothing more is asked";

    // Walled in: the search finds nothing and the job is given up.
    for (const CellPos cell : {CellPos{1, 8}, CellPos{3, 8}, CellPos{1, 7}, CellPos{2, 7}, CellPos{3, 7}})
        world.GetCell(cell)->front = rock;
    Worker& shut = Dwarf(CellPos{2, 8});
    shut.AI::SetActivity(Worker::kActivityDig);
    shut.SetStateRaw(AI::kStateHanging);
    shut.UpdateCabinAndEscape();
    ASSERT_FALSE(shut.AllDone());
    RunRequests(shut);
    EXPECT_EQ(shut.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(shut.GetState(), AI::kStateStanding);
}

TEST_F(WorkerFrameEscapeTest, ADwarfInTheOpenRunsFromANearActiveTornadoOnItsRowOrBelow)
{
    struct Case
    {
        const char* what;
        vec2i tornadoCell;
        float lifetime;
        // The tornado's radius as a share of a fifth of its distance from the dwarf.
        float reach;
        bool roof;
        bool siege;
        bool flees;
    };
    const Case cases[] = {
        {"near, on its row", {6, 8}, 10.0f, 1.2f, false, false, true},
        {"near, below its row", {6, 10}, 10.0f, 1.2f, false, false, true},
        {"just out of reach", {6, 8}, 10.0f, 0.9f, false, false, false},
        {"above its row", {6, 7}, 10.0f, 5.0f, false, false, false},
        {"blown out", {6, 8}, 0.0f, 1.2f, false, false, false},
        {"under a roof", {6, 8}, 10.0f, 1.2f, true, false, false},
        {"in siege mode", {6, 8}, 10.0f, 1.2f, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CellPos roof{3, 4};
        world.GetCell(roof)->front = c.roof ? rock : static_cast<int16_t>(-1);
        manager->SetSiegeMode(c.siege);
        Ref<TornadoEntity> tornado(new TornadoEntity());
        tornado->SetCellXY(c.tornadoCell.x, c.tornadoCell.y);
        tornado->lifetime = c.lifetime;
        Worker& dwarf = Dwarf(CellPos{3, 8});
        dwarf.AI::SetActivity(Worker::kActivityDig);
        dwarf.SetStateRaw(AI::kStateWalking);
        const float across = std::fabs(dwarf.GetExactPosition().x - tornado->GetTransform()->GetPosition().x);
        ASSERT_GT(across, 0.0f);
        tornado->size = across / 5.0f * c.reach;
        dwarf.UpdateTornadoEscape();
        EXPECT_EQ(dwarf.GetActivity() == AI::kActivityFleeing, c.flees);
        EXPECT_EQ(dwarf.GetState() == AI::kStateWaitingForPath, c.flees);
        EXPECT_EQ(dwarf.GetRequests().size(), c.flees ? 1u : 0u);
        if (c.flees)
        {
            // Fleeing already: nothing more is asked.
            dwarf.UpdateTornadoEscape();
            EXPECT_EQ(dwarf.GetRequests().size(), 1u);
            // The way found leads away from the funnel's column, walking.
            RunRequests(dwarf);
            EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
            ASSERT_NE(dwarf.GetPath(), nullptr);
            ASSERT_FALSE(dwarf.GetPath()->GetPoints().empty());
            const vec2i end = dwarf.GetPath()->GetPoints().back()->Cell();
            EXPECT_GT(std::abs(end.x - c.tornadoCell.x), 6 - 3);
        }
        manager->SetSiegeMode(false);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameEscapeTest, TheEscapeWaitsForTheDwarfsOwnSearches)
{
    const struct
    {
        const char* what;
        int32_t state;
        int32_t activity;
        bool ownRequest;
        bool jobSearch;
        bool asks;
    } cases[] = {
        {"hanging, nothing running", AI::kStateHanging, Worker::kActivityDig, false, false, true},
        {"a request of its own is open", AI::kStateHanging, Worker::kActivityDig, true, false, false},
        {"on the way to a job, its search running", AI::kStateHanging, Worker::kActivityWalkToJob, false, true, false},
        // A job search left behind by an aborted job is never stepped again: it does not hold
        // the dwarf on the wall.
        {"a job search left behind", AI::kStateHanging, Worker::kActivityDig, false, true, true},
        {"standing", AI::kStateStanding, Worker::kActivityDig, false, false, false},
        {"waiting for a job's path", AI::kStateWaitingForPath, Worker::kActivityDig, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(CellPos{5, 8});
        dwarf.AI::SetActivity(c.activity);
        dwarf.SetStateRaw(c.state);
        if (c.ownRequest)
        {
            Ref<PathMaker> maker(new PathMaker(&dwarf, new PathContainer()));
            dwarf.AddRequest(maker.Get(), vec2i(5, 8), vec2i(8, 8), PathContainer::kOnGoal)->requester = &dwarf;
        }
        if (c.jobSearch)
            dwarf.GetPathPlanner()->AddPath<PathMaker>(nullptr, vec2i(5, 8), vec2i(8, 8), PathContainer::kOnGoal, 3);
        const size_t before = dwarf.GetRequests().size();
        dwarf.UpdateCabinAndEscape();
        EXPECT_EQ(dwarf.GetRequests().size() - before, c.asks ? 1u : 0u);
        manager->RemoveWorker(&dwarf);
    }
}

TEST_F(WorkerFrameEscapeTest, AnIdleDwarfDancesUntilItsTimerEndsTheDance)
{
    Worker& dwarf = Dwarf(CellPos{5, 8});
    // Idle long enough for the frame to send any other idle state back to standing.
    Frames(dwarf, 10, 0.1f);
    ASSERT_EQ(dwarf.GetState(), AI::kStateStanding);
    dwarf.Dance();
    ASSERT_EQ(dwarf.GetState(), Worker::kStateDancing);
    Frames(dwarf, 29, 0.1f);
    EXPECT_EQ(dwarf.GetState(), Worker::kStateDancing) << "a dance lasts at least 3 seconds";
    Frames(dwarf, 52, 0.1f);
    EXPECT_EQ(dwarf.GetState(), AI::kStateStanding) << "and at most 8";
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
}

TEST_F(WorkerFrameEscapeTest, ADwarfLoadedWhileItDancedStandsAgainWithinASecond)
{
    // The dance's timer is not saved: the record brings the dance back without it, and the
    // frame's idle step ends such a dance as it ends every other idle state.
    Worker& dancer = Dwarf(CellPos{5, 8});
    Frames(dancer, 10, 0.1f);
    dancer.Dance();
    ASSERT_EQ(dancer.GetState(), Worker::kStateDancing);
    testsupport::MemoryByteStream record;
    dancer.SaveState(record);
    manager->RemoveWorker(&dancer);

    Worker& loaded = Dwarf(CellPos{5, 8});
    testsupport::MemoryByteStream in(record.Bytes());
    ASSERT_TRUE(loaded.LoadState(in));
    ASSERT_EQ(loaded.GetState(), Worker::kStateDancing);
    EXPECT_EQ(loaded.GetTimerCount(), 0u);
    Frames(loaded, 10, 0.1f);
    EXPECT_EQ(loaded.GetState(), AI::kStateStanding);
    EXPECT_EQ(loaded.GetActivity(), AI::kActivityNone);
}

TEST_F(WorkerFrameEscapeTest, TheDwarfsTimersRunInItsFrameAndStopWithItsDeath)
{
    Worker& dwarf = Dwarf(CellPos{5, 8});
    std::vector<float> ticks;
    int32_t completions = 0;
    dwarf.AddTimer(
        0.25f, [&] { ++completions; }, [&](float elapsed, float) { ticks.push_back(elapsed); });
    Frames(dwarf, 2, 0.1f);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_FLOAT_EQ(ticks[1], 0.2f);
    EXPECT_EQ(completions, 0);
    Frames(dwarf, 2, 0.1f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ticks.size(), 3u) << "gone once complete";
    EXPECT_EQ(dwarf.GetTimerCount(), 0u);

    // A dance's timer (3 to 8 seconds) ends it.
    dwarf.SetStateRaw(AI::kStateStanding);
    dwarf.Dance();
    ASSERT_EQ(dwarf.GetTimerCount(), 1u);
    EXPECT_GE(dwarf.GetReactionTimer(), 3.0f);

    // A dead dwarf's timers stand still (the creature's own death sets the dead flag).
    dwarf.AI::Die();
    const float left = dwarf.GetReactionTimer();
    Frames(dwarf, 10, 0.1f);
    EXPECT_FLOAT_EQ(dwarf.GetReactionTimer(), left);
}

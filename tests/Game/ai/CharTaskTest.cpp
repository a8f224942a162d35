// Dwarf jobs: the record's two constructors, activity and its clock, path results through the
// job's delegate, copies; the job list's queries; the category of the orders' jobs; and the cost
// of a job for a dwarf, with portals, storage paths and holds.
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/IArguments.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// A dwarf as the job system sees it: a cell, what it holds, its storage paths.
class FakeWorker final : public ITaskWorker
{
public:
    // The distance is squared, as the costs expected below are: a job 10 cells along the row costs
    // 100, not 10.
    int32_t TaskDistance(const CellPos& cell) const override
    {
        return (cell.x - at.x) * (cell.x - at.x) + (cell.y - at.y) * (cell.y - at.y);
    }
    bool HoldsResource(int32_t resource) const override
    {
        return std::find(carried.begin(), carried.end(), resource) != carried.end();
    }
    const std::vector<Ref<PathContainer>>& GetStoragePaths() const override { return paths; }
    // Only counts the request and delivers nothing, so a test decides through the paths field what
    // the job system finds.
    void RequestStoragePaths() override { ++requests; }

    CellPos at{0, 0};
    std::vector<int32_t> carried;
    std::vector<Ref<PathContainer>> paths;
    int requests = 0;
};

// Stands in for the game's portals. The cells are read anew at each call, so a test can change
// them while the object stays installed.
class FakePortals final : public ITaskPortals
{
public:
    void CollectPortalCells(std::vector<CellPos>& out) const override
    {
        out.insert(out.end(), cells.begin(), cells.end());
    }
    std::vector<CellPos> cells;
};

// A path through the cells as a search leaves it: its points, its length (the steps' |dx| + |dy|)
// and whether it reached its goal (by default: when it has points).
Ref<PathContainer> Path(const std::vector<vec2i>& points, bool found = true)
{
    // Points need not be neighbours, since a step counts its full span: (0, 5), (1, 5), (5, 5) has
    // length 1 + 4 = 5.
    Ref<PathContainer> path(new PathContainer());
    for (size_t i = 0; i < points.size(); ++i)
    {
        path->points.push_back(Ref<PathPoint>(new PathPoint(points[i].x, points[i].y, nullptr)));
        if (i > 0)
            path->length += std::abs(points[i].x - points[i - 1].x) + std::abs(points[i].y - points[i - 1].y);
    }
    // The condition covers the whole conjunction, so a path without points is never marked as
    // found, even with the default argument.
    path->found = found && !points.empty() ? 1 : 0;
    return path;
}

class CharTaskTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The names in build link a resource to the block it becomes, so planks stand for boards.
        // The tree property on oak is what later separates cutting from digging.
        Resources(R"(<resource name="stone" build="rock"/><resource name="planks" build="boards"/>)");
        Blocks(R"(<block name="rock" properties="can_replace"/><block name="oak" properties="tree"/>
                  <block name="wall" draw_layer="back"/><block name="boards"/>)");
        LoadResourcesAndBlocks();
        world.Create(8, 4);
        // The clock is a global that tests move forward, so it is reset both here and in TearDown
        // to keep one test's time out of the next.
        WorldClock = 0.0f;
    }
    void TearDown() override
    {
        // A test installs a pointer to a local of its own body, which is gone by now, so the
        // pointer is dropped before anything else is released.
        ITaskPortals::Install(nullptr);
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        WorldClock = 0.0f;
        WorldDataTest::TearDown();
    }
    void Front(int32_t x, int32_t y, const char* block)
    {
        world.GetCell(x, y)->front = static_cast<int16_t>(Block(block).id);
    }
    void Back(int32_t x, int32_t y, const char* block)
    {
        world.GetCell(x, y)->back = static_cast<int16_t>(Block(block).id);
    }
};

TEST_F(CharTaskTest, TheConstructorsGiveTheTablesDefaults)
{
    const CharTask plain(3, 4, CharTask::kExtinguish);
    EXPECT_EQ(plain.cell, (CellPos{3, 4}));
    EXPECT_EQ(plain.type, CharTask::kExtinguish);
    EXPECT_EQ(plain.placeResource, -1);
    EXPECT_EQ(plain.removeBlock, -1);
    // The short constructor leaves the category open at -1, whereas the long one below works it
    // out from its arguments.
    EXPECT_EQ(plain.category, -1) << "computed later";
    EXPECT_EQ(plain.keepMarker, 1);
    EXPECT_EQ(plain.active, 1);
    EXPECT_EQ(plain.layer, CharTask::kLayerBack);
    EXPECT_EQ(plain.worker, nullptr);
    EXPECT_EQ(plain.claimer, nullptr);
    EXPECT_EQ(plain.holdTime, 0.0f);
    EXPECT_EQ(plain.collectCell, (CellPos{0, 0}));
    EXPECT_EQ(plain.objectId, 0u);
    EXPECT_EQ(plain.cost, 0);
    EXPECT_TRUE(plain.paths.empty());

    // The block to remove decides the category: the same kDig type becomes kCut because oak is a
    // tree.
    const CharTask whole(1, 2, CharTask::kDig, -1, Block("oak").id, nullptr);
    EXPECT_EQ(whole.removeBlock, Block("oak").id);
    EXPECT_EQ(whole.keepMarker, 1);
    EXPECT_EQ(whole.category, TaskPresets::kCut) << "computed at once";
    // With no block to remove, the build type itself leads to the build category.
    const CharTask build(1, 2, CharTask::kBuild, ResourceIndex("planks"), -1, nullptr);
    EXPECT_EQ(build.category, TaskPresets::kBuildCategory);
}

TEST_F(CharTaskTest, GoingInactiveStartsTheInactiveClock)
{
    CharTask task(0, 0, CharTask::kDig);
    WorldClock = 10.0f;
    // An active job reports 0 whatever the clock shows; the time counts only from the moment it
    // goes inactive.
    EXPECT_EQ(task.InactiveTime(), 0.0f);
    task.SetActive(false);
    WorldClock = 14.5f;
    EXPECT_EQ(task.InactiveTime(), 4.5f);
    // Repeats the call at 14.5. If it restarted the clock, inactiveSince would move from 10 to
    // 14.5 and the 4.5 seconds already passed would be lost.
    task.SetActive(false);
    EXPECT_EQ(task.inactiveSince, 10.0f) << "staying inactive keeps the time it went";
    task.SetActive(true);
    EXPECT_EQ(task.InactiveTime(), 0.0f);
    EXPECT_EQ(task.active, 1);
}

TEST_F(CharTaskTest, PathResultsArriveThroughTheJobsDelegate)
{
    Ref<CharTask> task(new CharTask(5, 1, CharTask::kBuild));
    Ref<PathContainer> container = Path({vec2i(0, 1), vec2i(5, 1)});
    PathMaker maker(nullptr, container.Get());
    // The delegate binds the job and its method behind the IContainer interface, which is how a
    // search can report back without knowing the job's type.
    std::unique_ptr<IContainer> delegate(
        new Container<CharTask, void(bool, PathMaker*)>(task.Get(), &CharTask::OnPathFound));
    // A clone calls the same job, so results sent through either of the two end up in one list.
    std::unique_ptr<IContainer> copy(delegate->Clone());
    delegate->Invoke(Arguments2<bool, PathMaker*>(true, &maker));
    copy->Invoke(Arguments2<bool, PathMaker*>(false, &maker));
    ASSERT_EQ(task->paths.size(), 2u) << "whether it was found is not consulted";
    EXPECT_EQ(task->paths[0]->GetLastPoint()->Cell(), vec2i(5, 1));
    // Clearing the container of the search must not empty the job's result. OnPathFound therefore
    // has to take a copy of the points rather than share the container it is given.
    container->Clear();
    EXPECT_EQ(task->paths[1]->GetPoints().size(), 2u) << "the job keeps its own result";

    // A copy is a value: every field, the results shared, no owners of its own.
    task->cost = 12;
    task->claims = {1, 2};
    const CharTask copied(*task);
    EXPECT_EQ(copied.cost, 12);
    EXPECT_EQ(copied.claims, task->claims);
    // The path results are the same objects in both jobs, so the copy takes references and does
    // not duplicate the points.
    EXPECT_EQ(copied.paths[0], task->paths[0]);
    // The count belongs to the object and must not be copied: no Ref holds this local, so it is 0,
    // while the original keeps its single owner.
    EXPECT_EQ(copied.GetRefCount(), 0);
    EXPECT_EQ(task->GetRefCount(), 1);
}

TEST_F(CharTaskTest, TheJobListAnswersByCellAndMask)
{
    AIManager* jobs = AIManager::Instance();
    const CellPos cell{2, 1};
    EXPECT_EQ(jobs->FindTask(cell, CharTask::kOrderMask), nullptr);
    EXPECT_TRUE(jobs->TasksAt(cell, CharTask::kOrderMask).empty());
    EXPECT_FALSE(jobs->HasBuildTaskAt(cell));

    Ref<CharTask> fire(new CharTask(2, 1, CharTask::kExtinguish));
    Ref<CharTask> build(new CharTask(2, 1, CharTask::kBuild));
    Ref<CharTask> replace(new CharTask(2, 1, CharTask::kReplace));
    Ref<CharTask> elsewhere(new CharTask(3, 1, CharTask::kBuild));
    Ref<CharTask> secondBuild(new CharTask(2, 1, CharTask::kBuild));
    // The return value is the job's index in the list, and -1 means that nothing was added, either
    // for a job already listed or for an empty reference.
    EXPECT_EQ(jobs->AddTaskUnlessPresent(fire), 0);
    EXPECT_EQ(jobs->AddTaskUnlessPresent(build), 1);
    EXPECT_EQ(jobs->AddTaskUnlessPresent(fire), -1) << "the same job is listed once";
    EXPECT_EQ(jobs->AddTaskUnlessPresent(Ref<CharTask>()), -1);
    EXPECT_EQ(jobs->AddTaskUnlessPresent(elsewhere), 2);
    // Presence is judged by the object, not by cell and type, so a second build job on the same
    // cell is accepted and takes index 3.
    EXPECT_EQ(jobs->AddTaskUnlessPresent(secondBuild), 3);
    // One reference is the local variable's and one the list's; the refused second attempt must
    // not have left a third.
    EXPECT_EQ(fire->GetRefCount(), 2) << "the list holds one reference";

    EXPECT_EQ(jobs->FindTask(cell, CharTask::kBuild | CharTask::kExtinguish), fire.Get()) << "the earlier one";
    EXPECT_EQ(jobs->FindTask(cell, CharTask::kBuild), build.Get());
    EXPECT_EQ(jobs->FindTask(cell, CharTask::kDig), nullptr);
    // The jobs come back in the order of listing, without the one on the neighbouring cell.
    EXPECT_EQ(jobs->TasksAt(cell, CharTask::kOrderMask),
              (std::vector<CharTask*>{fire.Get(), build.Get(), secondBuild.Get()}));
    EXPECT_EQ(jobs->BuildTasksAt(cell), (std::vector<CharTask*>{build.Get(), secondBuild.Get()}));
    EXPECT_TRUE(jobs->HasBuildTaskAt(cell));
    EXPECT_FALSE(jobs->HasBuildTaskAt(CellPos{4, 1}));
    EXPECT_EQ(jobs->AddTaskUnlessPresent(replace), 4);
    // Both build jobs leave the list, so only the replace job remains to make the next check true.
    jobs->RemoveTask(build.Get());
    jobs->RemoveTask(secondBuild.Get());
    EXPECT_TRUE(jobs->HasBuildTaskAt(cell)) << "a replace job counts";

    Worker dwarf;
    Worker* someone = &dwarf;
    fire->worker = someone;
    replace->worker = someone;
    elsewhere->worker = someone;
    jobs->ReleaseJobsAt(cell);
    EXPECT_EQ(fire->worker, nullptr);
    EXPECT_EQ(replace->worker, nullptr);
    EXPECT_EQ(elsewhere->worker, someone) << "another cell keeps its dwarf";
    // The dwarf is a local that ends with this test, while the job stays listed until TearDown
    // releases the manager. The pointer is cleared so that it does not outlive the dwarf.
    elsewhere->worker = nullptr;
}

TEST_F(CharTaskTest, EveryOrderedJobCarriesItsCategory)
{
    Front(1, 1, "rock");
    Front(2, 1, "oak");
    Back(3, 1, "wall");
    Front(4, 1, "rock");
    world.GetResource(ResourceIndex("planks"))->SetStockCount(5);
    AIManager* jobs = AIManager::Instance();
    const CharTask* dig = jobs->AddDigTask(CellPos{1, 1});
    const CharTask* cut = jobs->AddDigTask(CellPos{2, 1});
    const CharTask* wall = jobs->AddDigWallTask(CellPos{3, 1});
    const CharTask* fire = jobs->AddExtinguishTask(CellPos{5, 1});
    const CharTask* replace = jobs->AddReplaceBlockTask(CellPos{4, 1}, ResourceIndex("planks"));
    // The list's reference keeps this job alive after the temporary Ref is gone, which is why the
    // plain pointer can be used below.
    const CharTask* build = jobs->ListTask(Ref<CharTask>(new CharTask(6, 1, CharTask::kBuild)));
    ASSERT_TRUE(dig && cut && wall && fire && replace && build);
    struct Case
    {
        const CharTask* task;
        int32_t category;
        int32_t layer;
        int32_t removeBlock;
    };
    // The category follows the block that goes, so a replace job counts as digging rock although
    // it brings planks. The layer is that of the removed block; jobs that remove nothing keep the
    // back layer and -1.
    const Case cases[] = {
        {dig, TaskPresets::kDig, CharTask::kLayerFront, Block("rock").id},
        {cut, TaskPresets::kCut, CharTask::kLayerFront, Block("oak").id},
        {wall, TaskPresets::kDig, CharTask::kLayerBack, Block("wall").id},
        {fire, TaskPresets::kOther, CharTask::kLayerBack, -1},
        {replace, TaskPresets::kDig, CharTask::kLayerFront, Block("rock").id},
        {build, TaskPresets::kBuildCategory, CharTask::kLayerBack, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.task->category, c.category) << c.task->type;
        EXPECT_EQ(c.task->layer, c.layer) << c.task->type;
        EXPECT_EQ(c.task->removeBlock, c.removeBlock) << c.task->type;
    }
}

TEST_F(CharTaskTest, ADistanceJobCostsTheWayThereOrThroughAPortal)
{
    AIManager* jobs = AIManager::Instance();
    FakeWorker dwarf;
    CharTask job(10, 0, CharTask::kDig);
    // Without installed portals the cost is just the squared distance from (0, 0) to (10, 0).
    EXPECT_TRUE(jobs->EvaluateJobCost(dwarf, job, {}));
    EXPECT_EQ(job.cost, 100);

    FakePortals portals;
    ITaskPortals::Install(&portals);
    struct Case
    {
        std::vector<CellPos> portals;
        int32_t cost;
        const char* what;
    };
    // The way through portals costs the squared distance to the portal nearest the dwarf plus
    // twice that from the portal nearest the job, and the smaller of this and the direct way wins.
    // With (1, 0) and (3, 0) that is 1 + 2 * 49 = 99, just under 100.
    const Case cases[] = {
        {{}, 100, "no portal"},
        {{{1, 0}, {9, 0}}, 3, "to the near portal (1), then 2 x 1 from the far one"},
        {{{1, 0}, {3, 0}}, 1 + 2 * 49, "the portals lead nowhere near"},
        {{{20, 0}}, 100, "a portal farther than the job"},
    };
    for (const Case& c : cases)
    {
        // The fake stays installed, so changing its cells is enough for the next evaluation to see
        // other portals.
        portals.cells = c.portals;
        EXPECT_TRUE(jobs->EvaluateJobCost(dwarf, job, {})) << c.what;
        EXPECT_EQ(job.cost, c.cost) << c.what;
    }
    CharTask other(0, 0, 0x10000);
    EXPECT_FALSE(jobs->EvaluateJobCost(dwarf, other, {})) << "a type of neither kind";
}

TEST_F(CharTaskTest, AStorageJobCostsTheShortestWayThroughAStorage)
{
    // This setting is the hold time that a job without a usable path receives further down.
    Config::Instance()->invalidtasklifetime = 12.0f;
    AIManager* jobs = AIManager::Instance();
    const std::vector<CellPos> storages{{5, 5}, {3, 3}};
    FakeWorker dwarf;
    dwarf.at = CellPos{0, 0};
    const int32_t planks = ResourceIndex("planks");
    // Builds a job that needs planks brought to it. The cost of 77 is a marker: finding it
    // unchanged afterwards shows that the evaluation wrote no cost.
    const auto Job = [&](std::vector<Ref<PathContainer>> paths) {
        Ref<CharTask> job(new CharTask(20, 0, CharTask::kBuild));
        job->placeResource = planks;
        job->cost = 77;
        job->paths = std::move(paths);
        return job;
    };

    {
        SCOPED_TRACE("a dwarf holding the resource goes straight");
        // With the planks already in hand no storage is needed, so the job is usable although it
        // has no paths at all.
        dwarf.carried = {planks};
        Ref<CharTask> job = Job({});
        EXPECT_TRUE(jobs->EvaluateJobCost(dwarf, *job, storages));
        EXPECT_EQ(job->cost, 77);
        dwarf.carried.clear();
    }
    {
        SCOPED_TRACE("fewer results than storages: still waiting");
        // There are two storages but one result, so a search is still outstanding. The job is
        // refused for now but stays active, to be tried again.
        Ref<CharTask> job = Job({Path({vec2i(20, 0), vec2i(5, 5)})});
        EXPECT_FALSE(jobs->EvaluateJobCost(dwarf, *job, storages));
        EXPECT_EQ(job->active, 1);
    }
    {
        SCOPED_TRACE("no result reached the job (a partial path toward it neither): it goes on hold");
        // There are as many results as storages, so the searches are over, and neither counts: one
        // is empty, and the other has points but did not reach its goal.
        Ref<CharTask> job = Job({Path({}), Path({vec2i(20, 0), vec2i(5, 5)}, false)});
        job->scratch = {4};
        Worker carrier;
        // A carrier and scratch data are set so that the checks can show both being cleared when
        // the job goes on hold.
        job->worker = &carrier;
        EXPECT_FALSE(jobs->EvaluateJobCost(dwarf, *job, storages));
        EXPECT_EQ(job->active, 0);
        EXPECT_EQ(job->holdTime, 12.0f);
        EXPECT_TRUE(job->scratch.empty());
        EXPECT_EQ(job->worker, nullptr);
    }
    {
        SCOPED_TRACE("the pair of paths with the smallest sum meets at its storage");
        // The dwarf's paths run from the dwarf to a storage; the job's from a storage to the job.
        dwarf.paths = {Path({vec2i(0, 5), vec2i(1, 5), vec2i(5, 5)}), Path({vec2i(2, 3), vec2i(3, 3)})};
        // Both of these paths have length 20, 15 + 5 and 17 + 3, so the dwarf's own part of the
        // way, 5 or 1, decides between the storages.
        Ref<CharTask> job = Job({Path({vec2i(5, 5), vec2i(20, 5), vec2i(20, 0)}), Path({vec2i(3, 3), vec2i(20, 0)})});
        EXPECT_TRUE(jobs->EvaluateJobCost(dwarf, *job, storages));
        // 5 + 20 through (5, 5) against 1 + 20 through (3, 3).
        EXPECT_EQ(job->cost, 21);
        // The job remembers the storage where the cheapest pair meets, which is where the dwarf is
        // to collect the resource.
        EXPECT_EQ(job->collectCell, (CellPos{3, 3}));
        // One cell from the job the direct distance is 1, which is less than 21 and replaces it as
        // the cost.
        dwarf.at = CellPos{19, 0};
        EXPECT_TRUE(jobs->EvaluateJobCost(dwarf, *job, storages));
        EXPECT_EQ(job->cost, 1) << "the dwarf is nearer the job than any way through a storage";
        dwarf.at = CellPos{0, 0};
    }
    {
        SCOPED_TRACE("no meeting storage and no paths of the dwarf: it asks for them");
        dwarf.paths.clear();
        Ref<CharTask> job = Job({Path({vec2i(20, 0), vec2i(5, 5)}), Path({})});
        EXPECT_FALSE(jobs->EvaluateJobCost(dwarf, *job, storages));
        // The same dwarf serves every block here, so a count of 1 also shows that none of the
        // earlier evaluations asked for paths.
        EXPECT_EQ(dwarf.requests, 1);
        // Lacking the dwarf's paths is not the job's failure, so it is not put on hold as the
        // unreachable one was.
        EXPECT_EQ(job->active, 1);
    }
    {
        SCOPED_TRACE("no meeting storage and no visible warehouse: usable, cost unchanged");
        // The dwarf does have a path, but it ends at (6, 7), where no path of the job begins.
        // There is nothing to request, so the job passes with its old cost and the default collect
        // cell.
        dwarf.paths = {Path({vec2i(7, 7), vec2i(6, 7)})};
        Ref<CharTask> job = Job({Path({vec2i(20, 0), vec2i(5, 5)}), Path({})});
        EXPECT_TRUE(jobs->EvaluateJobCost(dwarf, *job, storages));
        EXPECT_EQ(job->cost, 77);
        EXPECT_EQ(job->collectCell, (CellPos{0, 0}));
    }
}
} // namespace

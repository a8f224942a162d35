// The grid path search over small grids with a stub mover: the integer square root, paths found,
// the exact choice order against a literal scan of the open list, goals and no goal, the frame
// share, time limits, the longest path, the passes, goals the mover cannot stand at, partial
// paths and restarts.
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathScratch.h"
#include "tests/Game/ai/PathTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using pathtest::StubMover;

// The plain pick: the first entry of the open list with the lowest f, found by a scan.
class LinearPickMaker : public PathMaker
{
public:
    using PathMaker::PathMaker;
    PathPoint* PickOpen() override
    {
        PathPoint* best = nullptr;
        for (PathPoint* node : GetOpen())
            if (!best || node->f < best->f)
                best = node;
        return best;
    }
};

class PathMakerTest : public pathtest::PathGridTest
{
protected:
    // A maker for the mover on a new container with the goal, the arrival flags and the start.
    Ref<PathMaker> Maker(StubMover& mover, vec2i start, vec2i goal, uint8_t arrival = PathContainer::kOnGoal)
    {
        Ref<PathContainer> path(new PathContainer());
        path->SetGoal(goal, arrival);
        path->start = start;
        mover.cell = start;
        return Ref<PathMaker>(new PathMaker(&mover, path.Get()));
    }
    // An open room of the size with a rock border.
    void Room(int32_t width, int32_t height)
    {
        std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
        for (int32_t x = 0; x < width; ++x)
            rows.front()[static_cast<size_t>(x)] = rows.back()[static_cast<size_t>(x)] = '#';
        for (auto& row : rows)
            row.front() = row.back() = '#';
        Paint(rows);
    }
};

TEST_F(PathMakerTest, IntSqrtIsTheFloorExceptJustBelowASquare)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {-7, 0}, {0, 0},  {1, 1},  {2, 1},  {3, 1},   {4, 2},    {8, 3},    {9, 3},
        {15, 4}, {24, 5}, {25, 5}, {26, 5}, {99, 10}, {100, 10}, {101, 10}, {2000000000, 44721}};
    for (auto [a, root] : cases)
        EXPECT_EQ(PathMaker::IntSqrt(a), root) << a;
    // Newton's integer steps from 1, stopping when a value repeats the one before the last.
    const auto steps = [](int32_t a) {
        int32_t x = 1;
        int32_t q = 1;
        for (;;)
        {
            const int32_t next = (x + a / x) >> 1;
            if (next == q)
                return next;
            q = x;
            x = next;
        }
    };
    for (int32_t a = 1; a < 300000; ++a)
        if (PathMaker::IntSqrt(a) != steps(a))
            FAIL() << a;
}

TEST_F(PathMakerTest, AnEndedSearchLeavesItsFreeNodesToTheNextAndKeepsTheNodesOfAHeldPath)
{
    Room(12, 6);
    StubMover mover(&world);
    // Nothing kept from earlier tests.
    while (PathPoint* node = PathScratch::TakeNode())
        node->Release();
    Ref<PathContainer> held;
    std::vector<vec2i> first;
    {
        Ref<PathMaker> maker = Maker(mover, vec2i(1, 4), vec2i(9, 4));
        bool found = false;
        RunToEnd(*maker, found);
        ASSERT_TRUE(found);
        held = maker->GetContainer();
        first = Cells(*held);
    }
    // The free nodes went to the shelf, the path's nodes stayed with the path.
    PathPoint* spare = PathScratch::TakeNode();
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->GetRefCount(), 1);
    for (const Ref<PathPoint>& point : held->points)
        EXPECT_NE(point.Get(), spare);
    PathScratch::GiveNode(spare);

    // The same search again, on the kept nodes: the same path, the held one untouched.
    Ref<PathMaker> again = Maker(mover, vec2i(1, 4), vec2i(9, 4));
    bool found = false;
    RunToEnd(*again, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(Cells(*again->GetContainer()), first);
    EXPECT_EQ(Cells(*held), first);
    EXPECT_EQ(first.front(), vec2i(1, 4));
    EXPECT_EQ(first.back(), vec2i(9, 4));
}

TEST_F(PathMakerTest, TheNodesOfADroppedPathLendTheirStorageToTheNextSearch)
{
    Room(12, 6);
    StubMover mover(&world);
    const auto drainNodes = [] {
        while (PathPoint* node = PathScratch::TakeNode())
            node->Release();
    };
    drainNodes();
    std::vector<const void*> storage;
    {
        Ref<PathMaker> maker = Maker(mover, vec2i(1, 4), vec2i(9, 4));
        bool found = false;
        RunToEnd(*maker, found);
        ASSERT_TRUE(found);
        for (const Ref<PathPoint>& point : maker->GetContainer()->points)
            storage.push_back(point.Get());
        ASSERT_FALSE(storage.empty());
    }
    // The search's free nodes went to the node shelf; deleted, they and the path's nodes leave
    // their storage behind.
    while (PathPoint* node = PathScratch::TakeNode())
    {
        storage.push_back(node);
        node->Release();
    }
    // No kept node left: the next search makes every node, as many as the first one made, and
    // makes them in that storage.
    Ref<PathMaker> again = Maker(mover, vec2i(1, 4), vec2i(9, 4));
    bool found = false;
    RunToEnd(*again, found);
    ASSERT_TRUE(found);
    for (const Ref<PathPoint>& point : again->GetContainer()->points)
        EXPECT_NE(std::find(storage.begin(), storage.end(), point.Get()), storage.end())
            << "the node at (" << point->x << ", " << point->y << ") took new storage";
}

TEST_F(PathMakerTest, AStreamOfSearchesOfMoversHoldingTheirLastMakersAllocatesNothingOnceGrown)
{
    // A walled room with a wall in the middle, so that the long searches fill the open and node
    // lists far beyond what a short search needs.
    std::vector<std::string> rows(16, std::string(40, '.'));
    for (auto& row : rows)
        row.front() = row.back() = '#';
    rows.front() = rows.back() = std::string(40, '#');
    for (size_t y = 1; y + 3 < rows.size(); ++y)
        rows[y][20] = '#';
    Paint(rows);
    // Each mover holds the maker of its last search while it plans the next, as a creature does:
    // a long search whose maker is dropped, then short searches whose makers stay while a long
    // search runs again.
    constexpr size_t kMovers = 8;
    std::vector<StubMover> movers(kMovers, StubMover(&world));
    Ref<PathMaker> held[kMovers];
    int found = 0;
    const auto search = [&](size_t mover, vec2i from, vec2i to) {
        held[mover] = Maker(movers[mover], from, to);
        bool reached = false;
        RunToEnd(*held[mover], reached);
        found += reached ? 1 : 0;
    };
    const auto round = [&] {
        search(0, vec2i(2, 12), vec2i(37, 2));
        held[0] = nullptr;
        for (size_t i = 1; i + 1 < kMovers; ++i)
            search(i, vec2i(static_cast<int32_t>(2 + 5 * i), 12), vec2i(static_cast<int32_t>(4 + 5 * i), 12));
        search(kMovers - 1, vec2i(36, 3), vec2i(3, 2));
    };
    round();
    round();
    testsupport::allocprobe::Arm();
    round();
    const int allocations = testsupport::allocprobe::Disarm();
    EXPECT_EQ(found, 3 * static_cast<int>(kMovers));
    EXPECT_EQ(allocations, 0);
}

// Strategies of two sizes a little larger than the plain maker: both in its first larger size
// class of storage.
template <size_t Bytes>
class PaddedMaker : public PathMaker
{
public:
    using PathMaker::PathMaker;
    char bytes[Bytes] = {};
};

TEST_F(PathMakerTest, StrategiesOfOneSizeClassShareTheKeptStorageOfEndedMakers)
{
    using Smaller = PaddedMaker<24>;
    using Larger = PaddedMaker<64>;
    static_assert(sizeof(Smaller) != sizeof(Larger));
    Room(12, 6);
    StubMover mover(&world);
    mover.cell = vec2i(1, 4);
    // Searches that ran before on this thread may have left blocks on the class's shelf: they are
    // taken off for the test and given back after it, so the shelf starts empty.
    std::vector<void*> earlier;
    while (PathMaker::KeptBlockCount(sizeof(Smaller)) > 0)
        earlier.push_back(PathMaker::TakeBlock(sizeof(Smaller)));
    const size_t keptBefore = PathMaker::KeptBlockCount(sizeof(Smaller));
    ASSERT_EQ(keptBefore, 0u);
    Ref<PathMaker> first(new Smaller(&mover, new PathContainer()));
    void* const block = first.Get();
    first = nullptr;
    EXPECT_EQ(PathMaker::KeptBlockCount(sizeof(Smaller)), keptBefore + 1);
    // A strategy of the other size takes the block; a plain maker (a class of its own) does not.
    Ref<PathMaker> plain(new PathMaker(&mover, new PathContainer()));
    EXPECT_NE(static_cast<void*>(plain.Get()), block);
    Ref<PathMaker> second(new Larger(&mover, new PathContainer()));
    EXPECT_EQ(static_cast<void*>(second.Get()), block);
    EXPECT_EQ(PathMaker::KeptBlockCount(sizeof(Larger)), keptBefore);
    // The storage works as the strategy's own: a search runs on it.
    second->GetContainer()->SetGoal(vec2i(9, 4), PathContainer::kOnGoal);
    second->GetContainer()->start = vec2i(1, 4);
    bool found = false;
    RunToEnd(*second, found);
    EXPECT_TRUE(found);
    for (void* block : earlier)
        PathMaker::GiveBlock(block, sizeof(Smaller));
}

TEST_F(PathMakerTest, AStraightWalkAndStartEqualToGoal)
{
    Paint({"#######", "#.....#", "#######"});
    StubMover mover(&world);

    Ref<PathMaker> same = Maker(mover, vec2i(2, 1), vec2i(2, 1));
    bool done = false;
    EXPECT_TRUE(same->Process(done, 100, vec2i(2, 1)));
    EXPECT_TRUE(done);
    EXPECT_TRUE(same->GetContainer()->found);
    EXPECT_TRUE(same->GetContainer()->points.empty()) << "start equal to goal: found, no points";
    EXPECT_FALSE(same->HasOpenNodes());

    Ref<PathMaker> walk = Maker(mover, vec2i(1, 1), vec2i(5, 1));
    bool found = false;
    EXPECT_EQ(RunToEnd(*walk, found), 1);
    EXPECT_TRUE(found);
    const PathContainer& path = *walk->GetContainer();
    EXPECT_EQ(Cells(path), (std::vector<vec2i>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(path.index, 1);
    EXPECT_EQ(path.pointCount, 5);
    EXPECT_EQ(path.length, 4);
    EXPECT_EQ(mover.built, 5u) << "the mover saw the finished path";
    EXPECT_EQ(path.points.back()->g, 4) << "a plain sideways step costs 1";
    EXPECT_EQ(path.points.back()->parent, path.points[3].Get());

    // Up and down a shaft: a vertical step costs 2 more.
    Paint({"###", "#.#", "#.#", "#.#", "###"});
    Ref<PathMaker> climb = Maker(mover, vec2i(1, 1), vec2i(1, 3));
    EXPECT_EQ(RunToEnd(*climb, found), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(climb->GetContainer()->points.back()->g, 6) << "two steps down at 3 each";

    // A maker without a container has nothing to search and nothing to build.
    Ref<PathMaker> orphan(new PathMaker(&mover, nullptr));
    done = false;
    EXPECT_FALSE(orphan->Process(done, 100, vec2i(2, 1)));
    EXPECT_TRUE(done);
    orphan->FinishWithPartialPath();
    EXPECT_FALSE(orphan->HasOpenNodes());
}

// Random caves searched by the maker and by the same search picking with the literal scan: the
// same path, the same number of expansions and the same nodes, whatever the neighbour order and
// arrival rule.
TEST_F(PathMakerTest, TheOpenListHeapPicksExactlyAsTheScanDoes)
{
    std::mt19937 random(7);
    const std::vector<std::vector<vec2i>> orders = {
        pathtest::kFourWay,
        {vec2i(0, 1), vec2i(1, 0), vec2i(-1, 0), vec2i(0, -1)},
        {vec2i(-1, -1), vec2i(0, -1), vec2i(1, -1), vec2i(-1, 0), vec2i(1, 0), vec2i(-1, 1), vec2i(0, 1), vec2i(1, 1)},
    };
    int compared = 0;
    for (int round = 0; round < 60; ++round)
    {
        const int32_t width = 24;
        const int32_t height = 16;
        std::vector<std::string> rows(height, std::string(width, '.'));
        for (auto& row : rows)
            for (char& c : row)
                c = random() % 100 < 28 ? '#' : '.';
        const vec2i start(1 + static_cast<int32_t>(random() % (width - 2)),
                          1 + static_cast<int32_t>(random() % (height - 2)));
        const vec2i goal(1 + static_cast<int32_t>(random() % (width - 2)),
                         1 + static_cast<int32_t>(random() % (height - 2)));
        rows[static_cast<size_t>(start.y)][static_cast<size_t>(start.x)] = '.';
        rows[static_cast<size_t>(goal.y)][static_cast<size_t>(goal.x)] = '.';
        Paint(rows);
        const uint8_t arrival = round % 3 == 2 ? PathContainer::kBesideGoal : PathContainer::kOnGoal;
        StubMover mover(&world);
        mover.order = orders[static_cast<size_t>(round) % orders.size()];
        if (round % 4 == 1)
            mover.unenterable.insert({goal.x, goal.y});

        Ref<PathMaker> fast = Maker(mover, start, goal, arrival);
        Ref<PathContainer> literalPath(new PathContainer(*fast->GetContainer()));
        Ref<PathMaker> literal(new LinearPickMaker(&mover, literalPath.Get()));
        bool fastFound = false;
        bool literalFound = false;
        // Small slices, so that searches also continue across calls.
        RunToEnd(*fast, fastFound, 40);
        RunToEnd(*literal, literalFound, 40);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(fastFound, literalFound);
        EXPECT_EQ(Cells(*fast->GetContainer()), Cells(*literalPath));
        EXPECT_EQ(fast->GetIterations(), literal->GetIterations());
        EXPECT_EQ(fast->GetStoredNodeCount(), literal->GetStoredNodeCount());
        EXPECT_EQ(fast->GetPass(), literal->GetPass());
        compared += fast->GetIterations();
    }
    EXPECT_GT(compared, 2000) << "the caves gave the searches real work";
}

TEST_F(PathMakerTest, TheMoversNeighbourOrderDecidesBetweenEqualRoutes)
{
    // Two routes of equal cost around the pillar.
    Paint({"#####", "#...#", "#.#.#", "#...#", "#####"});
    const struct
    {
        const char* what;
        std::vector<vec2i> order;
        vec2i via;
    } cases[] = {
        {"up, left, right, down: over the top", pathtest::kFourWay, vec2i(2, 1)},
        {"down, right, left, up: along the bottom",
         {vec2i(0, 1), vec2i(1, 0), vec2i(-1, 0), vec2i(0, -1)},
         vec2i(2, 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StubMover mover(&world);
        mover.order = c.order;
        Ref<PathMaker> maker = Maker(mover, vec2i(1, 2), vec2i(3, 2));
        bool found = false;
        RunToEnd(*maker, found);
        ASSERT_TRUE(found);
        const std::vector<vec2i> cells = Cells(*maker->GetContainer());
        EXPECT_EQ(cells.size(), 5u);
        EXPECT_NE(std::find(cells.begin(), cells.end(), c.via), cells.end());
    }

    // The goal lies in the rock under a pocket that two diagonal steps reach from either side at
    // the same cost; the later passes give the pocket a node from each side. The path to the
    // pocket keeps the route found first, over the left.
    Paint({"#######", "#.....#", "##.#.##", "###.###", "#######", "#######"});
    StubMover mover(&world);
    mover.order = {vec2i(-1, -1), vec2i(0, -1), vec2i(1, -1), vec2i(-1, 0),
                   vec2i(1, 0),   vec2i(-1, 1), vec2i(0, 1),  vec2i(1, 1)};
    Ref<PathMaker> maker = Maker(mover, vec2i(3, 1), vec2i(3, 5));
    bool found = true;
    RunToEnd(*maker, found);
    EXPECT_FALSE(found);
    const std::vector<PathPoint*> pocket = maker->NodesAt(vec2i(3, 3));
    ASSERT_EQ(pocket.size(), 2u);
    EXPECT_EQ(pocket[0]->g, pocket[1]->g) << "two routes of equal cost";
    EXPECT_EQ(Cells(*maker->GetContainer()), (std::vector<vec2i>{{3, 1}, {2, 2}, {3, 3}}));
}

TEST_F(PathMakerTest, GoalsGivenAsAListAndNoGoalAtAll)
{
    Room(12, 7);
    StubMover mover(&world);

    // The nearer of two goal cells by search; it becomes the path's goal.
    Ref<PathMaker> listed = Maker(mover, vec2i(2, 3), vec2i(0, 0));
    listed->GetContainer()->AddGoalCell(vec2i(9, 3));
    listed->GetContainer()->AddGoalCell(vec2i(4, 2));
    listed->GetContainer()->AddGoalCell(vec2i(4, 2));
    EXPECT_EQ(listed->GetContainer()->goalCells.size(), 2u) << "a goal cell is listed once";
    bool found = false;
    RunToEnd(*listed, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(listed->GetContainer()->goal, vec2i(4, 2));
    EXPECT_EQ(Cells(*listed->GetContainer()).back(), vec2i(4, 2));

    // No goal and no goal cells: every estimate is -1, the goal test never succeeds, and the search
    // ends with its partial target after every pass.
    Ref<PathMaker> none = Maker(mover, vec2i(2, 3), vec2i(0, 0));
    bool done = false;
    int slices = 0;
    while (!done && slices < 10)
    {
        NewFrame();
        EXPECT_FALSE(none->Process(done, 2000, vec2i(2, 3)));
        ++slices;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(slices, 3) << "one slice per pass";
    EXPECT_EQ(none->GetPass(), 3);
    for (const vec2i& cell : {vec2i(2, 3), vec2i(10, 5)})
        for (PathPoint* node : none->NodesAt(cell))
            EXPECT_EQ(node->h, -1);
    EXPECT_FALSE(none->GetContainer()->found);
    EXPECT_EQ(Cells(*none->GetContainer()), (std::vector<vec2i>{{2, 3}})) << "the first stored node";
    EXPECT_EQ(none->GetContainer()->goal, vec2i(2, 3)) << "the path's end became the goal";
}

// The slice limit B = trunc((budget - 30) x (1 - n / cap)) + 30 for the n-th search step of a frame
// (or the last frame's count when that is larger): a step expands B + 1 nodes, at least one, and
// past cap + 1 steps a frame none at all.
TEST_F(PathMakerTest, TheFrameShareShrinksEachSliceAndStopsPastTheCap)
{
    Config::Instance()->pathcalccount = 4;
    Room(40, 40);
    StubMover mover(&world);
    mover.unenterable.insert({30, 30});
    std::vector<Ref<PathMaker>> makers;
    for (int i = 0; i < 6; ++i)
        makers.push_back(Maker(mover, vec2i(2 + i, 2), vec2i(30, 30)));
    NewFrame();
    NewFrame();
    const int32_t expected[] = {106, 81, 56, 31, 6, 0};
    for (size_t i = 0; i < makers.size(); ++i)
    {
        bool done = true;
        EXPECT_FALSE(makers[i]->Process(done, 130, makers[i]->GetContainer()->start));
        EXPECT_FALSE(done) << "search " << i;
        EXPECT_EQ(makers[i]->GetIterations(), expected[i]) << "search " << i;
    }
    EXPECT_FALSE(makers[5]->HasOpenNodes()) << "the search past the cap did not start";
    EXPECT_EQ(PathSearchBudget::GetSearchesThisFrame(), 5);

    // The next frame starts with the last frame's five, counted as four, the cap: the first step
    // already gets the least slice of a step within the cap (30, 31 nodes), not the single node of
    // the step past the cap, which would keep every step of a busy frame at one node.
    NewFrame();
    bool done = true;
    makers[0]->Process(done, 130, makers[0]->GetContainer()->start);
    EXPECT_EQ(makers[0]->GetIterations(), 106 + 31);

    // A parameter file without the values: the defaults, and never a division by 0.
    Config::Instance()->pathcalccount = 0;
    Config::Instance()->pathcalciterations = -3;
    EXPECT_EQ(PathSearchBudget::GetSearchCap(), PathSearchBudget::kDefaultSearchCap);
    EXPECT_EQ(PathSearchBudget::GetIterationBudget(), PathSearchBudget::kDefaultIterations);
}

// Searches asked early in every frame (a herd's goal-less walks that keep running) and one asked
// after them: the frame's steps go in turn, so the search asked last takes steps and ends, every
// search of the herd takes steps too, and no frame gives more than cap + 1. Once the searches
// waiting stop asking, the first asked are served as they ask again.
TEST_F(PathMakerTest, SearchesAskedLastInEveryFrameTakeTheirStepsInTurn)
{
    Config::Instance()->pathcalccount = 4;
    Room(40, 40);
    StubMover mover(&world);
    std::vector<Ref<PathMaker>> herd;
    for (int32_t i = 0; i < 12; ++i)
        herd.push_back(Maker(mover, vec2i(2 + i, 2), vec2i(0, 0)));
    // A walk across the room: longer than one slice.
    Ref<PathMaker> last = Maker(mover, vec2i(1, 38), vec2i(38, 1));
    std::vector<int> herdSteps(herd.size(), 0);
    int lastSteps = 0;
    bool lastDone = false;
    bool found = false;
    int frame = 0;
    for (; frame < 60 && !lastDone; ++frame)
    {
        NewFrame();
        for (size_t i = 0; i < herd.size(); ++i)
        {
            const int32_t before = herd[i]->GetIterations();
            bool done = false;
            herd[i]->Process(done, 40, herd[i]->GetContainer()->start);
            EXPECT_FALSE(done) << "the herd's walks run on";
            herdSteps[i] += herd[i]->GetIterations() != before ? 1 : 0;
        }
        const int32_t before = last->GetIterations();
        found = last->Process(lastDone, 40, last->GetContainer()->start);
        lastSteps += last->GetIterations() != before || lastDone ? 1 : 0;
        EXPECT_LE(PathSearchBudget::GetSearchesThisFrame(), 5) << "frame " << frame;
    }
    EXPECT_TRUE(lastDone) << "the search asked last ended within " << frame << " frames";
    EXPECT_TRUE(found);
    EXPECT_GE(lastSteps, 2);
    for (size_t i = 0; i < herd.size(); ++i)
        EXPECT_GT(herdSteps[i], 0) << "herd search " << i;
    EXPECT_GT(PathSearchBudget::CountWaiting(), 0u);

    // The herd alone from now on, and only its first four: the ones that stopped asking leave the
    // wait, and within two frames each of the four takes a step whenever it asks.
    for (int f = 0; f < 2; ++f)
    {
        NewFrame();
        for (size_t i = 0; i < 4; ++i)
        {
            bool done = false;
            herd[i]->Process(done, 40, herd[i]->GetContainer()->start);
        }
    }
    EXPECT_EQ(PathSearchBudget::CountWaiting(), 0u);
    NewFrame();
    for (size_t i = 0; i < 4; ++i)
    {
        const int32_t before = herd[i]->GetIterations();
        bool done = false;
        herd[i]->Process(done, 40, herd[i]->GetContainer()->start);
        EXPECT_GT(herd[i]->GetIterations(), before) << "herd search " << i;
    }
}

TEST_F(PathMakerTest, ATimeLimitEndsTheSearchWithAPartialPath)
{
    const struct
    {
        const char* what;
        float limit;
        std::vector<float> frames;
        int endsAt;
    } cases[] = {
        {"0.1 s runs out in the first call of a 0.1 s frame", 0.1f, {0.1f, 0.1f}, 1},
        {"0.1 s runs out in the call whose frames add up to it", 0.1f, {0.04f, 0.04f, 0.04f, 0.04f}, 3},
        {"a frame above 0.2 s counts as 0.2 s", 0.5f, {1.0f, 1.0f, 1.0f, 1.0f}, 3},
        {"no limit", -1.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 0},
    };
    Room(40, 40);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StubMover mover(&world);
        mover.unenterable.insert({30, 30});
        Ref<PathMaker> maker = Maker(mover, vec2i(2, 2), vec2i(30, 30));
        maker->SetTimeLimit(c.limit);
        int endedAt = 0;
        for (size_t i = 0; i < c.frames.size() && !endedAt; ++i)
        {
            NewFrame();
            NewFrame();
            pathtest::s_frameTime = c.frames[i];
            bool done = false;
            EXPECT_FALSE(maker->Process(done, 50, vec2i(2, 2)));
            if (done)
                endedAt = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(endedAt, c.endsAt);
        if (c.endsAt)
        {
            EXPECT_FALSE(maker->HasOpenNodes());
            ASSERT_FALSE(maker->GetContainer()->points.empty()) << "the partial path";
            EXPECT_EQ(maker->GetContainer()->points.front()->Cell(), vec2i(2, 2));
            EXPECT_FALSE(maker->GetContainer()->found);
        }
    }
}

// A corridor winding through the grid: 1001 points still make a path, 1002 do not.
TEST_F(PathMakerTest, APathOfMoreThanAThousandPointsIsRefused)
{
    const int32_t width = 52;
    const int32_t height = 45;
    std::vector<std::string> rows(height, std::string(width, '#'));
    std::vector<vec2i> corridor;
    for (int32_t lane = 0; 1 + 2 * lane < height - 1; ++lane)
    {
        const int32_t y = 1 + 2 * lane;
        const bool rightward = lane % 2 == 0;
        for (int32_t i = 0; i < width - 2; ++i)
            corridor.push_back(vec2i(rightward ? 1 + i : width - 2 - i, y));
        if (y + 2 < height - 1)
            corridor.push_back(vec2i(rightward ? width - 2 : 1, y + 1));
    }
    ASSERT_GT(corridor.size(), 1002u);
    for (const vec2i& c : corridor)
        rows[static_cast<size_t>(c.y)][static_cast<size_t>(c.x)] = '.';
    Paint(rows);
    StubMover mover(&world);
    for (const auto& [points, ok] : {std::pair<size_t, bool>{1001, true}, {1002, false}})
    {
        SCOPED_TRACE(points);
        log.lines.clear();
        log.levels.clear();
        Ref<PathMaker> maker = Maker(mover, corridor.front(), corridor[points - 1]);
        bool found = false;
        RunToEnd(*maker, found);
        EXPECT_EQ(found, ok);
        EXPECT_EQ(maker->GetContainer()->points.size(), ok ? points : 0u);
        EXPECT_EQ(log.Count(CoreServices::kError), ok ? 0 : 1);
        if (!ok)
        {
            EXPECT_EQ(log.lines.back(), "Error path reconstruct(too many points).");
        }
    }
}

TEST_F(PathMakerTest, ACellTakesOneMoreNodeEachPassFromAnotherParentCell)
{
    Room(8, 8);
    StubMover mover(&world);
    Ref<PathMaker> maker = Maker(mover, vec2i(2, 2), vec2i(6, 6));
    PathPoint from1(3, 3, nullptr);
    PathPoint from2(4, 4, nullptr);
    const vec2i cell(3, 4);
    const int32_t key = maker->CellKey(cell);
    EXPECT_NE(maker->ExpandNode(cell, key, &from1), nullptr);
    EXPECT_EQ(maker->ExpandNode(cell, key, &from2), nullptr) << "first pass: one node per cell";
    maker->SetPasses(2, 3);
    EXPECT_EQ(maker->ExpandNode(cell, key, &from1), nullptr) << "never twice from the same parent cell";
    PathPoint* second = maker->ExpandNode(cell, key, &from2);
    ASSERT_NE(second, nullptr) << "second pass: a node from another parent cell";
    EXPECT_EQ(maker->NodesAt(cell).size(), 2u);
    EXPECT_EQ(maker->ExpandNode(vec2i(0, 0), 0, &from1), nullptr) << "the zero cell is no cell";
}

TEST_F(PathMakerTest, AGoalTheMoverCannotStandAt)
{
    Room(9, 5);
    const struct
    {
        const char* what;
        uint8_t arrival;
        bool blocked;
        bool found;
    } cases[] = {
        {"on the goal only: frozen, and the search goes on to a partial path", PathContainer::kOnGoal, false, false},
        {"on the goal only, blocked from its parent: never expanded", PathContainer::kOnGoal, true, false},
        {"beside the goal: found from the cell before it", PathContainer::kBesideGoal, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StubMover mover(&world);
        mover.unenterable.insert({6, 2});
        if (c.blocked)
            mover.blockedCells.insert({6, 2});
        Ref<PathMaker> maker = Maker(mover, vec2i(2, 2), vec2i(6, 2), c.arrival);
        bool found = false;
        RunToEnd(*maker, found);
        EXPECT_EQ(found, c.found);
        const std::vector<PathPoint*> atGoal = maker->NodesAt(vec2i(6, 2));
        ASSERT_FALSE(atGoal.empty());
        if (c.found)
        {
            EXPECT_EQ(Cells(*maker->GetContainer()).back(), vec2i(6, 2));
            continue;
        }
        EXPECT_TRUE(maker->IsFrozen(atGoal.front()));
        EXPECT_EQ(atGoal.front()->noExpand != 0, c.blocked);
        EXPECT_EQ(maker->GetPass(), 3) << "the search went on through every pass";
        ASSERT_FALSE(maker->GetContainer()->points.empty());
        const vec2i end = Cells(*maker->GetContainer()).back();
        EXPECT_TRUE(end == vec2i(5, 2) || end == vec2i(7, 2) || end == vec2i(6, 1) || end == vec2i(6, 3))
            << "the partial path ends beside the goal";
    }
}

TEST_F(PathMakerTest, UnfitTailPointsAreTrimmedAndTheSearchReportsNotFound)
{
    // The goal lies behind a wall: the partial path runs to the wall, where the mover may not stop.
    Paint({"########", "#....#.#", "########"});
    StubMover mover(&world);
    mover.unfitEnds = {{3, 1}, {4, 1}};
    Ref<PathMaker> maker = Maker(mover, vec2i(1, 1), vec2i(6, 1));
    bool found = true;
    RunToEnd(*maker, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(Cells(*maker->GetContainer()), (std::vector<vec2i>{{1, 1}, {2, 1}}));
    EXPECT_EQ(maker->GetContainer()->pointCount, 4) << "the count of points appended stays";
    EXPECT_EQ(maker->GetContainer()->goal, vec2i(6, 1));
}

TEST_F(PathMakerTest, AContinuedSearchStartsAfreshWhenTheMoverLeftEveryCellOfIt)
{
    Room(40, 40);
    StubMover mover(&world);
    mover.unenterable.insert({30, 30});
    Ref<PathMaker> maker = Maker(mover, vec2i(2, 2), vec2i(30, 30));
    bool done = true;
    maker->Process(done, 50, vec2i(0, 0));
    ASSERT_FALSE(done);
    const int32_t first = maker->GetIterations();
    // Still on a cell of the search: it continues.
    mover.cell = vec2i(3, 2);
    NewFrame();
    maker->Process(done, 50, vec2i(0, 0));
    EXPECT_GT(maker->GetIterations(), first);
    EXPECT_EQ(maker->GetStartNode()->Cell(), vec2i(3, 2)) << "the node at the mover's cell is the start now";
    // Far away: a new search from there.
    mover.cell = vec2i(37, 37);
    NewFrame();
    maker->Process(done, 50, vec2i(0, 0));
    EXPECT_EQ(maker->GetStartNode()->Cell(), vec2i(37, 37));
    EXPECT_LE(maker->GetIterations(), 51);
}
} // namespace

TEST_F(PathMakerTest, ARenewedMakerSearchesAsANewOne)
{
    Paint({"##########", "#........#", "#.####.#.#", "#......#.#", "##########"});
    StubMover mover(&world);
    struct Case
    {
        vec2i start;
        vec2i goal;
    };
    // Each search after another on one maker, the earlier one left with a time limit, one pass
    // and, for the second, given up half way.
    const Case cases[] = {{{1, 3}, {8, 3}}, {{8, 1}, {1, 3}}, {{6, 3}, {6, 1}}, {{1, 1}, {1, 1}}, {{8, 3}, {2, 1}}};
    // Frames long enough for a time limit left over to end a search at once.
    PathSearchBudget::SetFrameTimeSource([] { return 0.1f; });
    Ref<PathMaker> renewed = Maker(mover, vec2i(1, 1), vec2i(8, 1));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        Ref<PathMaker> fresh = Maker(mover, c.start, c.goal);
        bool freshFound = false;
        RunToEnd(*fresh, freshFound);

        Ref<PathContainer> path(new PathContainer());
        path->SetGoal(c.goal, PathContainer::kOnGoal);
        path->start = c.start;
        renewed->Renew(path.Get());
        EXPECT_EQ(renewed->GetContainer(), path.Get());
        bool found = false;
        RunToEnd(*renewed, found);
        EXPECT_EQ(found, freshFound);
        EXPECT_EQ(Cells(*path), Cells(*fresh->GetContainer()));
        EXPECT_EQ(renewed->GetIterations(), fresh->GetIterations());
        renewed->SetTimeLimit(0.001f);
        renewed->SetMaxPasses(1);
        if (i == 1)
        {
            // A search left unfinished in its first slice.
            renewed->Renew(path.Get());
            bool done = true;
            NewFrame();
            renewed->Process(done, 1, c.start);
        }
    }
    PathSearchBudget::SetFrameTimeSource(nullptr);
}

// A mover that searches again and again on its own path container, each path a little longer
// than the last (a dwarf walking ever farther down a tunnel): once the first path grew the
// list, the longer ones fit in what it kept.
TEST_F(PathMakerTest, PathsALittleLongerEachTimeFitInTheStorageTheirContainerKept)
{
    Paint({std::string(90, '#'), "#" + std::string(88, '.') + "#", std::string(90, '#')});
    // Lists left by other searches would serve the path whatever room it takes.
    PathScratch::ListShelf<Ref<PathPoint>, PathScratch::ListUse::kPathPoints>()->clear();
    StubMover mover(&world);
    Ref<PathContainer> path(new PathContainer());
    Ref<PathMaker> held;
    int found = 0;
    const auto search = [&](int32_t goalX) {
        path->Clear();
        path->SetGoal(vec2i(goalX, 1), PathContainer::kOnGoal);
        path->start = vec2i(1, 1);
        mover.cell = path->start;
        held = Ref<PathMaker>(new PathMaker(&mover, path.Get()));
        bool reached = false;
        RunToEnd(*held, reached);
        found += reached && path->pointCount == goalX ? 1 : 0;
    };
    search(20);
    search(20);
    testsupport::allocprobe::Arm();
    for (int32_t goalX = 21; goalX <= 40; ++goalX)
        search(goalX);
    const int allocations = testsupport::allocprobe::Disarm();
    EXPECT_EQ(found, 22);
    EXPECT_EQ(allocations, 0);
}

// A world's first searches: each mover makes a maker while the makers of all the movers before it
// still live, so that no ended search leaves storage for the next. The storage kept for them
// beforehand serves them all: a list kept with less room than a maker takes would grow.
TEST_F(PathMakerTest, MakersMadeWhileEveryEarlierOneLivesTakeTheStorageKeptForThem)
{
    Room(16, 8);
    constexpr size_t kMakers = 12;
    int allocations = -1;
    int found = 0;
    // The thread's shelves hold only what this test keeps there.
    std::thread searches([&] {
        std::vector<StubMover> movers(kMakers + 1, StubMover(&world));
        std::vector<Ref<PathContainer>> paths;
        for (size_t i = 0; i <= kMakers; ++i)
        {
            paths.emplace_back(new PathContainer());
            paths.back()->SetGoal(vec2i(static_cast<int32_t>(14 - i % 12), 1), PathContainer::kOnGoal);
            paths.back()->start = vec2i(static_cast<int32_t>(1 + i % 12), 6);
            movers[i].cell = paths.back()->start;
        }
        // A first search on the thread, whose maker is dropped, as a world's start leaves the
        // thread's other storage set up.
        bool reached = false;
        {
            Ref<PathMaker> first(new PathMaker(&movers[kMakers], paths[kMakers].Get()));
            RunToEnd(*first, reached);
        }
        PathMaker::KeepStorageFor(kMakers, 2048);
        std::vector<Ref<PathMaker>> held(kMakers);
        testsupport::allocprobe::Arm();
        for (size_t i = 0; i < kMakers; ++i)
        {
            held[i] = Ref<PathMaker>(new PathMaker(&movers[i], paths[i].Get()));
            RunToEnd(*held[i], reached);
            found += reached ? 1 : 0;
        }
        allocations = testsupport::allocprobe::Disarm();
        held.clear();
        paths.clear();
    });
    searches.join();
    EXPECT_EQ(found, static_cast<int>(kMakers));
    EXPECT_EQ(allocations, 0);
}

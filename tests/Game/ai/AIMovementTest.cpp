// How a creature follows a path on a small grid: walking to the goal, the up-and-over jump,
// climbing speeds, the stand test and the sideways search step, and that the tests the path
// search asks allocate nothing.
#include "Source/Game/ai/AI.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include <pthread.h>

namespace
{
// Counts the allocations of the arming thread while a probe is armed. Plain globals rather than
// thread-local ones: a thread-local block in this large test program made the linker lay out a
// protected segment the loader could not apply.
std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};
pthread_t g_countingThread{};
} // namespace

void* operator new(std::size_t size)
{
    if (g_countAllocations.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_countingThread))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    // The program's other tests count through the shared probe.
    testsupport::allocprobe::Note();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
class AIMovementTest : public worldtest::GridTableTest
{
protected:
    std::unique_ptr<AI> Make(int32_t x, int32_t y)
    {
        auto creature = std::make_unique<AI>(String("probe"), &world);
        creature->SetSize(20, 30);
        creature->SetClimbSpeed(100);
        creature->SetLadderClimbSpeed(60);
        const CellPos c = At(x, y);
        creature->SetCell(c.x, c.y);
        return creature;
    }
    vec2i Cell(int32_t x, int32_t y) const
    {
        const CellPos c = At(x, y);
        return vec2i(c.x, c.y);
    }
    // The path through the table cells, its last cell the goal.
    void Walk(AI& creature, std::initializer_list<vec2i> cells)
    {
        std::vector<vec2i> points;
        for (const vec2i& c : cells)
            points.push_back(Cell(c.x, c.y));
        const vec2i goal = points.back();
        creature.SetPath(std::move(points), goal, AI::kArriveOnGoal, true);
        creature.StartWalking();
    }
    // Frames of a thirtieth of a second until the test holds or the frames run out.
    template <class Done>
    int RunUntil(AI& creature, Done done, int frames = 300)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (done())
                return i;
            creature.Update(1.0f / 30.0f);
        }
        return frames;
    }
};

TEST_F(AIMovementTest, AWalkAlongAFloorEndsOnTheGoalInState11)
{
    Paint({"......", "......", "######"}, {}, 1);
    auto creature = Make(1, 1);
    Walk(*creature, {{1, 1}, {2, 1}, {3, 1}, {4, 1}});
    bool movedRight = false;
    const int frames = RunUntil(*creature, [&] {
        movedRight = movedRight || creature->GetVelocity().x > 0.0f;
        return creature->GetState() == AI::kStateArrived;
    });
    EXPECT_LT(frames, 300);
    EXPECT_TRUE(movedRight);
    EXPECT_EQ(creature->GetCell(), Cell(4, 1));
    EXPECT_TRUE(creature->GetPath()->GetPoints().empty()) << "state 13 empties the path";
    EXPECT_EQ(creature->GetTargetCell(), AI::kNoCell);
    EXPECT_NEAR(creature->GetExactPosition().x,
                (static_cast<float>(Cell(4, 1).x) + 0.5f) * static_cast<float>(world.GetCellSize()), 0.01f)
        << "centred at the end";
    EXPECT_TRUE(creature->IsOnGround());
    EXPECT_FALSE(creature->IsDead());
}

TEST_F(AIMovementTest, AStepUpThenSidewaysIsTheUpAndOverJump)
{
    Paint({"......", "......", "..#...", "######"}, {}, 1);
    auto creature = Make(1, 2);
    Walk(*creature, {{1, 2}, {1, 1}, {2, 1}, {3, 1}});
    RunUntil(
        *creature, [&] { return creature->GetState() != AI::kStateWalking; }, 30);
    const int32_t state = creature->GetState();
    EXPECT_TRUE(state == AI::kStateJumpUp || (state == AI::kStateCentring && creature->GetPendingState() == 6))
        << state;
    EXPECT_FLOAT_EQ(creature->GetJumpVelocity().x, 50.0f);
    EXPECT_FLOAT_EQ(creature->GetJumpVelocity().y, -210.0f * 1.312f);
    EXPECT_EQ(creature->GetJumpDirection(), 1);
    // The take-off after the delay uses the jump velocity.
    RunUntil(
        *creature, [&] { return creature->GetVelocity().y < 0.0f; }, 30);
    EXPECT_FLOAT_EQ(creature->GetVelocity().x, 50.0f);
    EXPECT_FLOAT_EQ(creature->GetVelocity().y, -210.0f * 1.312f);
    EXPECT_EQ(creature->GetFacing(), 1);
}

TEST_F(AIMovementTest, ClimbingUpRunsAtPointEightyFiveOfTheSpeedDownAtTheFullSpeed)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> rows;
        vec2i start;
        std::initializer_list<vec2i> path;
        // Already on the wall: nothing holds a walker there, so it would fall.
        bool climbing;
        float vy;
    };
    const Case cases[] = {
        {"up a wall", {".w.", ".w.", ".w.", "###"}, {1, 2}, {{1, 2}, {1, 1}, {1, 0}}, false, -85.0f},
        {"down a wall", {".w.", ".w.", ".w.", "###"}, {1, 0}, {{1, 0}, {1, 1}, {1, 2}}, true, 100.0f},
        {"up a ladder", {".l.", ".l.", ".l.", "###"}, {1, 2}, {{1, 2}, {1, 1}, {1, 0}}, false, -0.85f * 60.0f},
        {"down a ladder", {".l.", ".l.", ".l.", "###"}, {1, 0}, {{1, 0}, {1, 1}, {1, 2}}, false, 60.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(c.rows, {}, 1);
        auto creature = Make(c.start.x, c.start.y);
        Walk(*creature, c.path);
        if (c.climbing)
            creature->SetState(AI::kStateClimbing);
        RunUntil(
            *creature, [&] { return creature->GetVelocity().y != 0.0f; }, 20);
        EXPECT_EQ(creature->GetState(), AI::kStateClimbing);
        EXPECT_FLOAT_EQ(creature->GetVelocity().y, c.vy);
        EXPECT_EQ(creature->GetVelocity().x, 0.0f);
    }
}

TEST_F(AIMovementTest, ANewResultInTheSameContainerRestartsTheWalk)
{
    Paint({"........", "........", "########"}, {}, 1);
    auto creature = Make(1, 1);
    Walk(*creature, {{1, 1}, {2, 1}, {3, 1}});
    creature->SetPathIndex(2);
    ASSERT_EQ(creature->GetPathIndex(), 2);
    // A search refills the container the creature follows with as many points as before.
    PathContainer* path = creature->GetPath();
    path->Clear();
    for (int32_t x = 4; x <= 6; ++x)
        path->points.push_back(Ref<PathPoint>(new PathPoint(Cell(x, 1).x, Cell(x, 1).y, nullptr)));
    creature->SetPath(path);
    EXPECT_EQ(creature->GetPath(), path);
    EXPECT_EQ(creature->GetPathIndex(), 0) << "the walk starts at the new path's first point";
    creature->SetPath(nullptr);
    ASSERT_NE(creature->GetPath(), nullptr) << "no path is an empty one";
    EXPECT_TRUE(creature->GetPath()->GetPoints().empty());
}

TEST_F(AIMovementTest, APathWithoutStepsToTheCreaturesOwnCellLeavesItAtItsGoal)
{
    // A drop in the dwarf's own cell: the search answers a found path without points, whose goal
    // is that cell. The creature is at its goal, not still bound for the last walk's goal.
    Paint({"......", "......", "######"}, {}, 1);
    auto creature = Make(1, 1);
    // The last walk was bound elsewhere.
    creature->SetPath({Cell(1, 1), Cell(2, 1), Cell(3, 1), Cell(4, 1)}, Cell(4, 1), AI::kArriveOnGoal, true);
    ASSERT_FALSE(creature->HasArrived());
    Ref<PathContainer> here(new PathContainer());
    here->SetGoal(Cell(1, 1), PathContainer::kOnGoal);
    here->found = 1;
    creature->SetPath(here.Get());
    EXPECT_EQ(creature->GetPathGoal(), Cell(1, 1));
    EXPECT_TRUE(creature->IsPathFound());
    EXPECT_TRUE(creature->HasArrived());
    // A goal beside the cell, by the beside rule, counts as reached too.
    Ref<PathContainer> beside(new PathContainer());
    beside->SetGoal(Cell(2, 1), PathContainer::kOnGoal | PathContainer::kBesideGoal);
    beside->found = 1;
    creature->SetPath(beside.Get());
    EXPECT_EQ(creature->GetPathGoal(), Cell(2, 1));
    EXPECT_TRUE(creature->HasArrived());
    // No path at all has no goal left of the walks before it.
    creature->SetPath(nullptr);
    EXPECT_FALSE(creature->HasArrived());
}

TEST_F(AIMovementTest, TheStandTestRefusesColumnZeroTheEdgesAndBlockedCells)
{
    Paint({"....", ".#..", "####"});
    AI creature(String("probe"), &world);
    struct Case
    {
        vec2i cell;
        bool stands;
    };
    for (const Case& c :
         {Case{{0, 0}, false}, Case{{0, 1}, false}, Case{{1, 0}, true}, Case{{1, 1}, false}, Case{{2, -1}, false},
          Case{{4, 0}, true}, Case{{5, 0}, false}, Case{{2, 3}, true}, Case{{2, 4}, false}})
        EXPECT_EQ(creature.CanStandAt(c.cell.x, c.cell.y, vec2i(c.cell.x, c.cell.y + 1)), c.stands)
            << c.cell.x << "," << c.cell.y;
}

TEST_F(AIMovementTest, ASidewaysStepIntoAGapNeedsASidewaysArrivalOrAOneCellJump)
{
    // Rock under columns 0, 1, 3 and 4: a one-cell gap at 2 and an open end from 5 on.
    Paint({"........", "........", "##.##..."}, {}, 1);
    AI creature(String("probe"), &world);
    struct Case
    {
        const char* what;
        vec2i node;
        bool hasParent;
        vec2i parent;
        vec2i neighbour;
        bool accepted;
    };
    const Case cases[] = {
        {"from the start over a one-cell gap", {1, 1}, false, {}, {2, 1}, true},
        {"from the start into an open end", {4, 1}, false, {}, {5, 1}, false},
        {"reached sideways, into an open end", {4, 1}, true, {3, 1}, {5, 1}, true},
        {"reached from above, into an open end", {4, 1}, true, {4, 0}, {5, 1}, true},
        {"reached from below, into an open end", {4, 1}, true, {4, 2}, {5, 1}, false},
        {"onto ground", {3, 1}, false, {}, {4, 1}, true},
        {"from a node in the air", {5, 1}, true, {4, 1}, {6, 1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AI::SearchNode node;
        node.node = Cell(c.node.x, c.node.y);
        const vec2i parent = Cell(c.parent.x, c.parent.y);
        node.parent = c.hasParent ? &parent : nullptr;
        node.goal = Cell(7, 0);
        creature.PrepareSearchNode(node);
        EXPECT_EQ(creature.CanMoveBetween(Cell(c.neighbour.x, c.neighbour.y), node), c.accepted);
    }
}

TEST_F(AIMovementTest, TheSearchTestsAllocateNothing)
{
    Paint({"..l.w...", "..l.w.<.", "##.##..#"}, {}, 1);
    AI creature(String("probe"), &world);
    const vec2i parent = Cell(2, 1);
    AI::SearchNode node;
    node.goal = Cell(7, 0);
    // The second pass counts: the world fills its movement table on its first query.
    int accepted = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        g_allocations = 0;
        g_countingThread = pthread_self();
        g_countAllocations = pass == 1;
        accepted = 0;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 8; ++x)
            {
                node.node = Cell(x, y);
                node.parent = &parent;
                creature.PrepareSearchNode(node);
                const vec2i up = Cell(x, y - 1);
                const vec2i side = Cell(x + 1, y);
                accepted += creature.CanMoveUp(up, node) + creature.IsNotHeld(Cell(x, y + 1), node) +
                            creature.CanMoveBetween(side, node) + creature.CanMoveDiagonalUp(Cell(x + 1, y - 1), node) +
                            creature.CanMoveDiagonalDown(Cell(x + 1, y + 1), node) +
                            creature.CanStandAt(node.node.x, node.node.y, parent) +
                            creature.CanEnterCell(node.node.x, node.node.y, true, true) +
                            creature.CanClimbAt(node.node.x, node.node.y) + creature.IsGapAt(node.node.x, node.node.y);
            }
    }
    g_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_GT(accepted, 0);
}
} // namespace

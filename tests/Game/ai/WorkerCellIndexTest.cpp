// The dwarves' cell index against a plain walk of the dwarves: random colonies, distances from
// none to beyond the grid, dwarves dead, in the dead state, moved by each way a creature's cell
// is written, and the index built again only when a watched dwarf changed its cell.
#include "Source/Game/ai/WorkerCellIndex.h"
#include "Source/Game/ai/AI.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A creature whose death the test sets.
class TestDwarf : public AI
{
public:
    using AI::AI;
    bool IsDead() const override { return dead; }
    bool dead = false;
};

using Colony = std::vector<std::unique_ptr<TestDwarf>>;

// The walk the index stands in for.
bool WalkNear(const Colony& colony, const vec2i& cell, int64_t radiusSquared)
{
    for (const auto& dwarf : colony)
    {
        if (dwarf->IsDead() || dwarf->GetState() == AI::kStateDead)
            continue;
        const int64_t dx = static_cast<int64_t>(dwarf->GetCell().x) - cell.x;
        const int64_t dy = static_cast<int64_t>(dwarf->GetCell().y) - cell.y;
        if (dx * dx + dy * dy <= radiusSquared)
            return true;
    }
    return false;
}

// As the job manager asks: built again when the index says so.
bool IndexNear(WorkerCellIndex& index, const Colony& colony, const vec2i& cell, int64_t radiusSquared)
{
    if (index.NeedsBuild())
    {
        index.Begin();
        for (const auto& dwarf : colony)
            index.Add(dwarf.get());
        index.Finish();
    }
    return index.IsLivingNear(cell, radiusSquared);
}

TEST(WorkerCellIndexTest, AnswersAsTheWalkOfEveryDwarfThroughMovesAndDeaths)
{
    // The distances the game asks (3, 5 and 20 cells, a drop's reach) and the edges: none, a
    // negative one, one between squares, one past every bucket and one past any grid.
    const int64_t distances[] = {-1, 0, 1, 2, 9, 25, 26, 400, 4096, 1000000, int64_t{1} << 61};
    std::mt19937 random(20261221u);
    int answeredNear = 0;
    int answeredFar = 0;
    for (int round = 0; round < 40; ++round)
    {
        Colony colony;
        const int count = static_cast<int>(random() % 40);
        // Some colonies spread over a few cells, some over far more than the buckets' limit.
        const int spread = round % 3 == 0 ? 12 : (round % 3 == 1 ? 400 : 200000);
        const auto coordinate = [&random, spread] { return static_cast<int32_t>(random() % (2 * spread)) - spread; };
        for (int i = 0; i < count; ++i)
        {
            colony.push_back(std::make_unique<TestDwarf>(String("dwarf")));
            colony.back()->SetCell(coordinate(), coordinate());
        }
        WorkerCellIndex index;
        for (int step = 0; step < 30; ++step)
        {
            for (int ask = 0; ask < 40; ++ask)
            {
                vec2i cell(coordinate(), coordinate());
                if (!colony.empty() && ask % 2 == 0)
                {
                    // Beside a dwarf, where the edges of the distance count.
                    const vec2i at = colony[random() % colony.size()]->GetCell();
                    cell = vec2i(at.x + static_cast<int32_t>(random() % 11) - 5,
                                 at.y + static_cast<int32_t>(random() % 11) - 5);
                }
                const int64_t distance = distances[random() % std::size(distances)];
                const bool expected = WalkNear(colony, cell, distance);
                ASSERT_EQ(IndexNear(index, colony, cell, distance), expected)
                    << "round " << round << ", step " << step << ", cell " << cell.x << "," << cell.y
                    << ", squared distance " << distance;
                (expected ? answeredNear : answeredFar) += 1;
            }
            if (colony.empty())
                continue;
            // Between the questions, one dwarf moves, dies or comes back, by each way a cell is
            // written; the index is not told.
            TestDwarf& dwarf = *colony[random() % colony.size()];
            const vec2i to(dwarf.GetCell().x + static_cast<int32_t>(random() % 7) - 3,
                           dwarf.GetCell().y + static_cast<int32_t>(random() % 7) - 3);
            switch (random() % 6)
            {
            case 0: dwarf.SetCell(to.x, to.y); break;
            case 1: dwarf.TakeCell(to); break;
            case 2:
                dwarf.PlaceAtPoint(vec2f(static_cast<float>(to.x) * 64.0f, static_cast<float>(to.y) * 64.0f));
                break;
            case 3: dwarf.dead = !dwarf.dead; break;
            case 4: dwarf.SetState(AI::kStateDead); break;
            default: dwarf.SetCell(coordinate(), coordinate()); break;
            }
        }
    }
    // The cases reached both answers.
    EXPECT_GT(answeredNear, 1000);
    EXPECT_GT(answeredFar, 1000);
}

TEST(WorkerCellIndexTest, IsBuiltAgainOnlyWhenAWatchedDwarfChangesItsCell)
{
    TestDwarf dwarf{String("dwarf")};
    TestDwarf beast{String("beast")};
    dwarf.SetCell(10, 10);
    beast.SetCell(40, 40);
    WorkerCellIndex index;
    EXPECT_TRUE(index.NeedsBuild());
    index.Begin();
    index.Add(&dwarf);
    index.Finish();
    EXPECT_FALSE(index.NeedsBuild());
    // A creature that is not indexed moves, the dwarf is put on the cell it holds: still current.
    beast.SetCell(41, 40);
    dwarf.TakeCell(vec2i(10, 10));
    EXPECT_FALSE(index.NeedsBuild());
    EXPECT_FALSE(index.IsLivingNear(vec2i(13, 10), 4));
    dwarf.TakeCell(vec2i(12, 10));
    EXPECT_TRUE(index.NeedsBuild());
    index.Begin();
    index.Add(&dwarf);
    index.Finish();
    EXPECT_TRUE(index.IsLivingNear(vec2i(13, 10), 4));
    // A changed list is told.
    index.Invalidate();
    EXPECT_TRUE(index.NeedsBuild());
}
} // namespace

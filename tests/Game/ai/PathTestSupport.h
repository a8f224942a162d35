// Shared pieces of the path search tests: a stub mover over a small grid (it flies through every
// free cell in the neighbour order it is given), and a fixture with a grid, the tuning values and
// a frame clock of its own.
#pragma once

#include "Source/Game/ai/IPathMover.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pathtest
{
// Four-way neighbours, upper first: the stub's default order.
inline const std::vector<vec2i> kFourWay = {vec2i(0, -1), vec2i(-1, 0), vec2i(1, 0), vec2i(0, 1)};

class StubMover : public IPathMover
{
public:
    explicit StubMover(World* grid) : world(grid) {}

    World* GetPathWorld() const override { return world; }
    vec2i GetPathCell() const override { return cell; }
    void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal, PathMaker& maker) override
    {
        (void)goal;
        ++expansions;
        for (const vec2i& step : order)
        {
            const vec2i next(cur->x + step.x, cur->y + step.y);
            if (!world->IsInside(next.x, next.y) || world->IsCellBlockedAt(next.x, next.y))
                continue;
            if (PathPoint* node = maker.ExpandNode(next, maker.CellKey(next), cur))
                out.push_back(node);
        }
    }
    void OnPathBuilt(std::vector<Ref<PathPoint>>& points) override { built = points.size(); }
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override
    {
        (void)flag;
        return blockedCells.count({x, y}) || world->IsCellBlocked(x, y, false, false, CellPos{from.x, from.y});
    }
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override
    {
        (void)throughDoors;
        (void)flag;
        return world->IsInside(x, y) && !world->IsCellBlockedAt(x, y) && !unenterable.count({x, y});
    }
    bool IsUnfitPathEnd(const vec2i& c) const override
    {
        return !CanEnterCell(c.x, c.y, true, true) || unfitEnds.count({c.x, c.y});
    }
    bool UsesAirCost() const override { return false; }

    World* world = nullptr;
    vec2i cell;
    std::vector<vec2i> order = kFourWay;
    // Cells the mover can pass through but cannot stand at, and cells it reports blocked.
    std::set<std::pair<int32_t, int32_t>> unenterable;
    std::set<std::pair<int32_t, int32_t>> blockedCells;
    // Cells a path may pass but not end at.
    std::set<std::pair<int32_t, int32_t>> unfitEnds;
    int32_t expansions = 0;
    size_t built = 0;
};

// The current frame's time for the searches' time limits.
inline float s_frameTime = 0.0f;
inline float FrameTime() { return s_frameTime; }

class PathGridTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Config::Instance()->pathcalciterations = 0;
        Config::Instance()->pathcalccount = 0;
        s_frameTime = 0.0f;
        PathSearchBudget::SetFrameTimeSource(&FrameTime);
        NewFrame();
        NewFrame();
    }
    void TearDown() override
    {
        PathSearchBudget::SetFrameTimeSource(nullptr);
        NewFrame();
        NewFrame();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // The frame counters start again, as at the start of a game update.
    static void NewFrame() { PathSearchBudget::Reset(); }

    // Runs the maker's search to its end, one slice a frame; the number of slices it took.
    static int RunToEnd(PathMaker& maker, bool& found, int32_t budget = 2000, int limit = 1000)
    {
        bool done = false;
        int slices = 0;
        while (!done && slices < limit)
        {
            NewFrame();
            NewFrame();
            found = maker.Process(done, budget, maker.GetContainer()->start);
            ++slices;
        }
        return slices;
    }
    static std::vector<vec2i> Cells(const PathContainer& path)
    {
        std::vector<vec2i> cells;
        for (const Ref<PathPoint>& p : path.points)
            cells.push_back(p->Cell());
        return cells;
    }
};
} // namespace pathtest

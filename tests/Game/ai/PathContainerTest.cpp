// A mover's path: the arrival rule, the point look-ups, and the saved record with its older layouts
// and damaged forms.
#include "Source/Game/ai/PathContainer.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using testsupport::Bytes;
using testsupport::MemoryByteStream;

// Checks a path container on its own, without a world or a mover. Point and Line build paths in
// memory for the arrival rule and the look-ups, while Head and the byte builder compose saved
// records by hand. Those records go through Load under a chosen save version, or with no version
// set for the newest layout, and Save must give back what Load took in. Points are held by
// reference, so copied containers share them while each keeps a list of its own.
Ref<PathPoint> Point(int32_t x, int32_t y) { return Ref<PathPoint>(new PathPoint(x, y, nullptr)); }

// Sets only the points and the index; the goal and the stored point count stay as constructed, so
// a test that needs a goal sets it afterwards.
PathContainer Line(std::vector<vec2i> cells, int32_t index)
{
    PathContainer path;
    for (const vec2i& c : cells)
        path.points.push_back(Point(c.x, c.y));
    path.index = index;
    return path;
}

TEST(PathContainerTest, TheArrivalRule)
{
    // The points left are the list's size less the index: with five points, index 3 leaves two and
    // counts as arrived beside the goal, while index 2 leaves three and does not. On the goal
    // itself the index does not matter, as the first row shows with 0.
    const struct
    {
        const char* what;
        uint8_t arrival;
        vec2i at;
        int32_t index;
        bool arrived;
    } cases[] = {
        {"on the goal", PathContainer::kOnGoal, {5, 5}, 0, true},
        {"beside the goal without the flag", PathContainer::kOnGoal, {4, 5}, 3, false},
        {"beside, diagonally, two points left", PathContainer::kBesideGoal, {4, 4}, 3, true},
        {"beside, diagonally, three points left", PathContainer::kBesideGoal, {4, 4}, 2, false},
        {"beside only: the goal itself", PathContainer::kBesideGoal, {5, 5}, 4, true},
        {"two cells away", PathContainer::kBesideGoal, {3, 5}, 4, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PathContainer path = Line({{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}, c.index);
        path.SetGoal(vec2i(5, 5), c.arrival);
        EXPECT_EQ(path.IsArrivedAt(c.at), c.arrived);
    }
    PathContainer empty;
    empty.SetGoal(vec2i(5, 5), PathContainer::kBesideGoal);
    // The cell (6, 6) touches the goal only diagonally, so this is the beside rule at work without
    // a single point.
    EXPECT_TRUE(empty.IsArrivedAt(vec2i(6, 6))) << "a path of fewer than two points";
}

TEST(PathContainerTest, PointLookUps)
{
    PathContainer path = Line({{1, 1}, {2, 1}, {3, 1}, {3, 2}}, 1);
    // GetPoint counts from the current index, here 1: 0 gives the second point, 2 the fourth, and
    // 3 falls past the end.
    EXPECT_EQ(path.GetPoint(0)->Cell(), vec2i(2, 1));
    EXPECT_EQ(path.GetPoint(2)->Cell(), vec2i(3, 2));
    EXPECT_EQ(path.GetPoint(3), nullptr);
    EXPECT_EQ(path.GetPointAt(-1), nullptr);
    EXPECT_EQ(path.GetLastPoint()->Cell(), vec2i(3, 2));
    EXPECT_EQ(path.FindNear(vec2i(4, 3), 0)->Cell(), vec2i(3, 2)) << "a diagonal neighbour";
    EXPECT_EQ(path.FindNear(vec2i(1, 3), 0), nullptr) << "two rows away";
    // The start matters: (1, 1) also touches (2, 2), but the scan begins at index 2 and meets (3,
    // 1) first.
    EXPECT_EQ(path.FindNear(vec2i(2, 2), 2)->Cell(), vec2i(3, 1));
    EXPECT_EQ(path.FindNear(vec2i(2, 2), 9)->Cell(), vec2i(1, 1)) << "from 0 outside the list";
    // The cell is in the path at index 1, before the start of the scan, and the look-up does not
    // wrap round.
    EXPECT_EQ(path.FindExact(vec2i(2, 1), 2), nullptr);
    EXPECT_EQ(path.FindExact(vec2i(3, 1), 0), path.points[2].Get());

    PathContainer copy(path);
    EXPECT_EQ(copy.points[0].Get(), path.points[0].Get()) << "a copy shares the points";
    path.AddGoalCell(vec2i(2, 2));
    // Setting a target drops the goal cell added just before, so the list cannot compete with the
    // new goal.
    path.SetTarget(7, 8, PathContainer::kBesideGoal);
    EXPECT_TRUE(path.goalCells.empty());
    EXPECT_EQ(path.GetTargetCell(), vec2i(7, 8));
    EXPECT_EQ(path.points.size(), 4u) << "a new goal keeps the points";
    path.Clear();
    EXPECT_TRUE(path.points.empty());
    // Clearing one container empties its own list only; the copy still holds its references to the
    // shared points.
    EXPECT_EQ(copy.points.size(), 4u);
}

// The record's head: found, index, point count, goal, arrival.
Bytes Head(int32_t count)
{
    Bytes b;
    // The stored point count is fixed at 3, while the last number tells how many point records
    // follow. The two are separate fields and may differ.
    b.U8(1).I32(2).I32(3).I32(40).I32(50).U8(2).I32(count);
    return b;
}

TEST(PathContainerTest, SavedPathsReadInTheLayoutOfTheirVersion)
{
    // One point takes 8 bytes at first, then 9 with the visits, 10 with the dropped byte, 13 with
    // the chain count and 17 with the move flags. Fields that a layout lacks must read as 0.
    const struct
    {
        const char* what;
        int version;
        Bytes points;
        uint8_t visits;
        int32_t chain;
        uint32_t flags;
    } cases[] = {
        {"72: cells only", 72, Bytes().I32(7).I32(8), 0, 0, 0},
        {"73: the visit count", SaveVersion::kPathPointVisits, Bytes().I32(7).I32(8).U8(4), 4, 0, 0},
        {"100: one byte dropped in place of the chain count", 100, Bytes().I32(7).I32(8).U8(4).U8(0xEE), 4, 0, 0},
        {"113: the chain count", SaveVersion::kPathPointChainCount, Bytes().I32(7).I32(8).U8(4).I32(-9), 4, -9, 0},
        {"169: no move flags", 169, Bytes().I32(7).I32(8).U8(4).I32(-9), 4, -9, 0},
        {"170: the move flags", SaveVersion::kPathPointMoveFlags, Bytes().I32(7).I32(8).U8(4).I32(-9).I32(24), 4, -9,
         24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = Head(1);
        bytes.v.insert(bytes.v.end(), c.points.v.begin(), c.points.v.end());
        // The end marker follows the last point directly, so a point read with the wrong size
        // would leave the reader off these four bytes.
        bytes.I32(0x7fffffff);
        PathContainer path;
        {
            // The old version holds only inside these braces; the saving and reloading below run
            // outside them, in the newest layout.
            FileUtils::LoadVersionScope scope(c.version);
            MemoryByteStream in(bytes.v);
            ASSERT_TRUE(path.Load(in));
        }
        EXPECT_EQ(path.found, 1);
        EXPECT_EQ(path.index, 2);
        EXPECT_EQ(path.pointCount, 3);
        EXPECT_EQ(path.goal, vec2i(40, 50));
        EXPECT_EQ(path.arrival, 2);
        ASSERT_EQ(path.points.size(), 1u);
        const PathPoint& p = *path.points[0];
        EXPECT_EQ(p.Cell(), vec2i(7, 8));
        EXPECT_EQ(p.visits, c.visits);
        EXPECT_EQ(p.chainCount, c.chain);
        EXPECT_EQ(p.moveFlags, c.flags);
        EXPECT_EQ(p.parent, nullptr);

        // Saved in the newest layout, read back and saved again: the same bytes.
        MemoryByteStream first;
        ASSERT_TRUE(path.Save(first));
        // Without the rewind, the load would start at the end of what was just written.
        first.Rewind();
        PathContainer again;
        ASSERT_TRUE(again.Load(first));
        MemoryByteStream second;
        ASSERT_TRUE(again.Save(second));
        EXPECT_EQ(second.Bytes(), first.Bytes());
    }
}

TEST(PathContainerTest, ADamagedRecordFailsAndLeavesThePathAsItWas)
{
    // No version is set, so a point takes 17 bytes. In the second row only the marker's 4 bytes
    // remain where the second of three points should start. The huge count comes with 4 bytes of
    // data, so it must not be trusted to size the list.
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut inside the head", Bytes().U8(1).I32(2)},
        {"more points than remain", Head(3).I32(7).I32(8).U8(0).I32(0).I32(0).I32(0x7fffffff)},
        {"a negative count", Head(-1).I32(0x7fffffff)},
        {"a huge count", Head(0x7ffffff0).I32(7)},
        {"no end marker", Head(1).I32(7).I32(8).U8(0).I32(0).I32(0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The values differ from those in the records' heads (index 2, goal (40, 50)), so a field
        // written before the failure would show.
        PathContainer path = Line({{1, 1}, {2, 1}}, 1);
        path.SetGoal(vec2i(2, 1), PathContainer::kOnGoal);
        MemoryByteStream in(c.bytes.v);
        EXPECT_FALSE(path.Load(in));
        EXPECT_EQ(path.points.size(), 2u);
        EXPECT_EQ(path.goal, vec2i(2, 1));
        EXPECT_EQ(path.index, 1);
    }
}
} // namespace

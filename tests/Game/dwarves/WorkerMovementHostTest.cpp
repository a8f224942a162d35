// The movement tests on their own, over small grids drawn as text ('#' blocked, '~' deep water or
// lava, '.' open): the column test, the line of sight, the column reach, the worm escape filter and
// the bytes of the two movement messages.
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/dwarves/WorkerMovement.h"
#include "core/FileUtils.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace
{
// Answers the movement code's questions about the world from rows of text, where y counts rows
// downward and x counts characters. Each test draws a grid, hands the host to a WorkerMovement and
// compares its answers with a table or single cases. The public flags take away the world or the
// straight line of sight, which separates those conditions from what the grid shows. The message
// test needs no host, since it calls static functions and reads the bytes back.
class GridHost final : public WorkerMovement::IHost
{
public:
    explicit GridHost(std::vector<std::string> rows) : m_rows(std::move(rows)) {}
    bool world = true;
    // Whether the straight line of sight is open (the grid knows no lines).
    bool straightSight = true;

    bool HasMoveWorld() const override { return world; }
    bool IsWorldCellBlocked(const vec2i& cell, const vec2i&) const override { return At(cell) == '#'; }
    bool HasCellLineOfSight(const vec2i&, const vec2i&) const override { return straightSight; }
    bool IsDeepLiquidAt(const vec2i& cell) const override { return At(cell) == '~'; }

private:
    char At(const vec2i& cell) const
    {
        // The row is checked before it is used as an index, and the column against that row's own
        // length. Outside the grid everything counts as blocked, and so never as deep liquid.
        if (cell.y < 0 || cell.y >= static_cast<int32_t>(m_rows.size()) || cell.x < 0 ||
            cell.x >= static_cast<int32_t>(m_rows[static_cast<size_t>(cell.y)].size()))
            return '#';
        return m_rows[static_cast<size_t>(cell.y)][static_cast<size_t>(cell.x)];
    }
    std::vector<std::string> m_rows;
};
} // namespace

TEST(WorkerMovementHost, AColumnIsClearWithinItsStepsUpToTheFirstBlock)
{
    GridHost host({
        ".#",
        "..",
        "..",
        "..",
        ".#",
        "..",
    });
    WorkerMovement move;
    move.SetHost(&host);
    struct Row
    {
        const char* what;
        vec2i from;
        vec2i to;
        int32_t steps;
        bool clear;
    };
    // The steps must exceed the distance: two rows need 3, and 2 is too few. The block cases stay
    // within their steps (distances 2 and 1 with 3), so the '#' alone refuses them. The first
    // row's target column lies outside the grid and still passes, because an equal row is accepted
    // before any cell is looked at.
    const std::vector<Row> rows{
        {"the same row, even across a block", {0, 0}, {5, 0}, 1, true},
        {"two rows down", {0, 1}, {0, 3}, 3, true},
        {"up", {0, 3}, {0, 1}, 3, true},
        {"as far as the steps", {0, 1}, {0, 3}, 2, false},
        {"past a block", {1, 3}, {1, 5}, 3, false},
        {"up to a block", {1, 1}, {1, 0}, 3, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(move.IsColumnClear(row.from, row.to, row.steps), row.clear) << row.what;

    EXPECT_TRUE(move.IsInColumnReach({0, 1}, {0, 3}, 3.0f));
    EXPECT_FALSE(move.IsInColumnReach({1, 1}, {0, 1}, 3.0f)) << "another column is out of reach";
    host.world = false;
    EXPECT_FALSE(move.IsColumnClear({0, 1}, {0, 3}, 3)) << "without a world nothing is clear";
    // The equal row has to be tested before the world, or this would fail like the line above.
    EXPECT_TRUE(move.IsColumnClear({0, 1}, {1, 1}, 3)) << "but the own row is";
}

TEST(WorkerMovementHost, ATargetClosedTowardsTheDwarfIsNotSeen)
{
    // The T is an open cell that marks the target at (1, 2). From (0, 0) the cells towards the
    // dwarf, (0, 2) and (1, 1), are both blocked. From (3, 0) the cell above is still blocked but
    // (2, 2) is open, and one open side is enough.
    GridHost host({
        "....",
        ".#..",
        "#T..",
        "....",
    });
    WorkerMovement move;
    move.SetHost(&host);
    EXPECT_FALSE(move.HasLineOfSightTo({0, 0}, {1, 2})) << "closed beside and above";
    EXPECT_TRUE(move.HasLineOfSightTo({3, 0}, {1, 2})) << "open beside it";
    EXPECT_TRUE(move.HasLineOfSightTo({1, 2}, {1, 2}));

    host.straightSight = false;
    EXPECT_FALSE(move.HasLineOfSightTo({3, 2}, {1, 2})) << "no line in the same row";
    // Without a host the answer is no, for the same pair of cells that was seen above.
    WorkerMovement alone;
    EXPECT_FALSE(alone.HasLineOfSightTo({3, 0}, {1, 2}));
}

TEST(WorkerMovementHost, TheWormEscapeRefusesLiquidAndTheWormsRowsAhead)
{
    GridHost host({
        "......",
        "......",
        "..~...",
    });
    WorkerMovement move;
    move.SetHost(&host);
    const vec2i worm(2, 1);
    struct Row
    {
        const char* what;
        vec2i cell;
        float direction;
        bool kept;
    };
    // A cell is ahead when its column offset from the worm has the sign of the direction: (0, 1)
    // is at -2, so it is ahead for -1.0 and behind for 1.0. Direction 0 has no side ahead, so the
    // liquid row is refused for its liquid alone.
    const std::vector<Row> rows{
        {"deep liquid", {2, 2}, 0.0f, false},        {"ahead in the worm's row", {4, 1}, 1.0f, false},
        {"ahead a row above", {4, 0}, 1.0f, false},  {"behind in the worm's row", {0, 1}, 1.0f, true},
        {"ahead facing left", {0, 1}, -1.0f, false}, {"ahead a row below", {4, 2}, 1.0f, true},
        {"standing worm", {4, 1}, 0.0f, true},
    };
    for (const Row& row : rows)
    {
        PathPoint point(row.cell.x, row.cell.y, nullptr);
        // Kept means that the very pointer passed in comes back.
        EXPECT_EQ(move.FilterWormEscapePoint(&point, worm, row.direction) == &point, row.kept) << row.what;
    }
    EXPECT_EQ(move.FilterWormEscapePoint(nullptr, worm, 1.0f), nullptr);
}

TEST(WorkerMovementHost, TheMoveModeAndPortalArrivalMessagesAreLittleEndian)
{
    const auto mode = WorkerMovement::MoveModeMessage(1.5f, -2.0f, 11);
    // One type byte is followed by three fields of four bytes at 1, 5 and 9. The floats are
    // compared by their bits, so no rounding is tolerated.
    EXPECT_EQ(mode[0], WorkerTypes::kMoveModeMessage);
    EXPECT_EQ(FileUtils::Detail::Get32(&mode[1]), std::bit_cast<uint32_t>(1.5f));
    EXPECT_EQ(FileUtils::Detail::Get32(&mode[5]), std::bit_cast<uint32_t>(-2.0f));
    EXPECT_EQ(FileUtils::Detail::Get32(&mode[9]), 11u);

    // Every byte of the id differs, so a swapped order cannot pass: the low half starts at byte 5
    // and the high half at byte 9.
    const auto arrival = WorkerMovement::PortalArrivalMessage(0x0102030405060708ull, vec2i(7, -1));
    EXPECT_EQ(arrival[0], WorkerTypes::kPortalArrivalMessage);
    EXPECT_EQ(arrival[1] | arrival[2] | arrival[3] | arrival[4], 0) << "bytes 1 to 4 stay zero";
    EXPECT_EQ(FileUtils::Detail::Get32(&arrival[5]), 0x05060708u);
    EXPECT_EQ(FileUtils::Detail::Get32(&arrival[9]), 0x01020304u);
    EXPECT_EQ(FileUtils::Detail::Get32(&arrival[13]), 7u);
    // The row of -1 travels as its two's complement, all bits set.
    EXPECT_EQ(FileUtils::Detail::Get32(&arrival[17]), 0xFFFFFFFFu);
}

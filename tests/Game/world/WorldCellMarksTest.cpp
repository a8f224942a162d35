// Cell marks and dig strikes: the strength a strike takes, the weak strike and the break effect,
// the container's order and removal, and releasing a cell's sound anchor.
#include "Source/Game/app/Game.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/world/WorldFrameState.h"
#include "core/NetNotifyFlag.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
class WorldCellMarksTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="ore" application="mining"/><resource name="plank" application="block"/>)");
        Blocks(R"(<block name="vein" resource="ore"/><block name="floor" resource="plank"/>)");
        LoadResourcesAndBlocks();
        world.ClearContents();
        world.Create(6, 6);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                world.GetCell(x, y)->flags = 0;
    }
    void TearDown() override
    {
        Reciper::ReleaseInstance();
        Game::ReleaseInstance();
        WorldDataTest::TearDown();
    }
};

TEST_F(WorldCellMarksTest, StrikesWeakenThenBreakTheBlock)
{
    // Without a mark (or outside the grid) a strike changes nothing, not even the flags.
    EXPECT_FALSE(world.StrikeBlock(CellPos{2, 2}, 4.0f));
    EXPECT_FALSE(world.StrikeBlock(CellPos{-1, 2}, 4.0f));
    EXPECT_EQ(world.GetCellFlags(2, 2), 0);

    world.MarkCellForStrike(CellPos{2, 2}, 10.0f);
    world.ClearCellFlags(2, 2, CellFlags::kMarked);
    CellMark& mark = world.GetCellMarks().at(world.CellToIndex(2, 2));
    mark.sinceStrike = 2.0f;
    struct Strike
    {
        float remaining;
        bool broken;
        uint8_t breakEffect;
    };
    // 10 struck with 4: weak (10 / 4 > 2); 6 left, then 2 (2 - 4 <= 0: one more finishes it), then 0.
    const Strike strikes[] = {{6.0f, false, 0}, {2.0f, false, 1}, {0.0f, true, 1}};
    for (const Strike& s : strikes)
    {
        mark.breakEffect = 0;
        EXPECT_EQ(world.StrikeBlock(CellPos{2, 2}, 4.0f), s.broken);
        EXPECT_FLOAT_EQ(mark.strength, s.remaining);
        EXPECT_EQ(mark.breakEffect, s.breakEffect);
        EXPECT_EQ(mark.weakStrike, 1);
        EXPECT_FLOAT_EQ(mark.strikeDelay, 0.5f);
        EXPECT_FLOAT_EQ(mark.sinceStrike, 0.0f);
        EXPECT_TRUE(world.TestCellFlags(2, 2, CellFlags::kMarked));
    }

    // Half the initial strength is not weak (10 / 5 is not above 2).
    world.MarkCellForStrike(CellPos{3, 3}, 10.0f);
    world.StrikeBlock(CellPos{3, 3}, 5.0f);
    EXPECT_EQ(world.GetCellMarks().at(world.CellToIndex(3, 3)).weakStrike, 0);
}

TEST_F(WorldCellMarksTest, RemovingAMarkKeepsTheOthersReachable)
{
    CellMarks& marks = world.GetCellMarks();
    const int32_t a = world.CellToIndex(4, 1);
    const int32_t b = world.CellToIndex(1, 1);
    const int32_t c = world.CellToIndex(2, 5);
    marks[a].strength = 1.0f;
    marks[b].strength = 2.0f;
    marks[c].strength = 3.0f;
    // Creation order, not grid order.
    EXPECT_EQ(marks.GetGridIndices(), (std::vector<int32_t>{a, b, c}));
    marks.Remove(a);
    marks.Remove(world.CellToIndex(0, 0)); // no mark: nothing
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks.GetGridIndices(), (std::vector<int32_t>{b, c}));
    EXPECT_FLOAT_EQ(marks.at(b).strength, 2.0f);
    EXPECT_FLOAT_EQ(marks.at(c).strength, 3.0f);
    EXPECT_EQ(marks.Find(a), nullptr);
    EXPECT_THROW(marks.at(a), std::out_of_range);
    // A mark added after the removal takes the next position.
    marks[a].strength = 4.0f;
    marks.Remove(b);
    EXPECT_FLOAT_EQ(marks.at(c).strength, 3.0f);
    EXPECT_FLOAT_EQ(marks.at(a).strength, 4.0f);
    EXPECT_EQ(marks.GetGridIndices(), (std::vector<int32_t>{c, a}));
}

TEST_F(WorldCellMarksTest, FoundMiningResourcesReachTheRecipeBook)
{
    new Reciper();
    const Reciper* book = Reciper::Instance();
    const int32_t ore = ResourceIndex("ore");
    world.NotifyResourceFound(CellPos{1, 2}, ore, String());
    // The level-up and death reports (-1) reach the book but count no block.
    world.NotifyResourceFound(CellPos{1, 2}, -1, String("x"));
    world.NotifyResourceFound(CellPos{1, 2}, ResourceIndex("plank"), String());
    world.NotifyResourceFound(CellPos{1, 2}, 77, String());
    EXPECT_EQ(book->GetDugCounter(), 1);
    // A peer's change in a networked game is not the colony's find.
    Game::Instance()->SetNetworkMode(2);
    PushNetworkSendSwitch();
    world.NotifyResourceFound(CellPos{1, 2}, ore, String());
    PopNetworkSendSwitch();
    EXPECT_EQ(book->GetDugCounter(), 1);
    Game::Instance()->SetNetworkMode(0);

    // A dig by the colony in a cell it did not build finds the block's resource.
    world.SetFrontBlock(3, 3, Block("vein").id, false);
    world.CrashBlock(3, 3, -1, 1, 0, false, false);
    EXPECT_EQ(book->GetDugCounter(), 2);
    world.SetFrontBlock(4, 3, Block("vein").id, false);
    world.SetCellFlags(4, 3, CellFlags::kBuilt);
    world.CrashBlock(4, 3, -1, 1, 0, false, false);
    EXPECT_EQ(book->GetDugCounter(), 2);
}

TEST_F(WorldCellMarksTest, ReleasingASoundAnchorLetsOnlyTheFirstGo)
{
    std::vector<WorldSoundAnchor>& anchors = world.GetFrameState().soundAnchors;
    anchors.resize(3);
    anchors[0].x = 1, anchors[0].y = 1;
    anchors[1].x = 2, anchors[1].y = 2;
    anchors[2].x = 2, anchors[2].y = 2;
    world.ReleaseSoundAnchor(2, 2);
    EXPECT_EQ(anchors[0].release, 0);
    EXPECT_EQ(anchors[1].release, 1);
    EXPECT_EQ(anchors[2].release, 0);
    world.ReleaseSoundAnchor(4, 4);
    EXPECT_EQ(anchors[0].release, 0);
}
TEST_F(WorldCellMarksTest, StrikeMarksOfNewCellsReuseTheEntriesOfRemovedOnes)
{
    // Every dig order a dwarf starts marks its cell and the dug block removes the mark again:
    // after a first round the marks of new cells take nothing from the heap.
    CellMarks& marks = world.GetCellMarks();
    const auto digRound = [this, &marks](int32_t row) {
        for (int32_t x = 0; x < 3; ++x)
            world.MarkCellForStrike(CellPos{x, row}, 2.0f);
        for (int32_t x = 0; x < 3; ++x)
            marks.Remove(world.CellToIndex(x, row));
    };
    world.MarkCellForStrike(CellPos{5, 5}, 1.0f);
    digRound(0);
    testsupport::allocprobe::Arm();
    digRound(1);
    digRound(2);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    // The marks made with kept entries are found as before.
    world.MarkCellForStrike(CellPos{4, 3}, 3.0f);
    ASSERT_NE(marks.Find(world.CellToIndex(4, 3)), nullptr);
    EXPECT_FLOAT_EQ(marks.at(world.CellToIndex(4, 3)).strength, 3.0f);
    EXPECT_EQ(marks.Find(world.CellToIndex(1, 2)), nullptr);
    EXPECT_EQ(marks.GetGridIndices(), (std::vector<int32_t>{world.CellToIndex(5, 5), world.CellToIndex(4, 3)}));
}

TEST_F(WorldCellMarksTest, MarksThatComeAndGoKeepTheirValuesInKeptBlocks)
{
    // The dwarves' digging adds marks at the end and removes them near the front (and now and then
    // one in between): the list's blocks are kept and taken again. Over many blocks' worth of
    // marks each mark keeps its own values and place, and once the list has gone round, a round
    // takes nothing from the heap.
    CellMarks& marks = world.GetCellMarks();
    // The expected marks: their cells in order, and the strength of each cell's mark (-1: none).
    std::vector<int32_t> order;
    order.reserve(16);
    std::vector<float> strengths(36, -1.0f);
    const auto round = [&](int32_t r) {
        const int32_t index = r % 36;
        ASSERT_LT(strengths[static_cast<size_t>(index)], 0.0f);
        marks[index].strength = static_cast<float>(r);
        strengths[static_cast<size_t>(index)] = static_cast<float>(r);
        order.push_back(index);
        if (order.size() <= 14)
            return;
        const size_t gone = r % 5 == 0 ? order.size() / 2 : 0;
        marks.Remove(order[gone]);
        strengths[static_cast<size_t>(order[gone])] = -1.0f;
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(gone));
    };
    const auto check = [&]() {
        ASSERT_EQ(marks.GetGridIndices(), order);
        ASSERT_EQ(marks.size(), order.size());
        for (size_t i = 0; i < order.size(); ++i)
        {
            const CellMark& mark = marks.GetMarks()[i];
            EXPECT_EQ(mark.index, order[i]);
            EXPECT_FLOAT_EQ(mark.strength, strengths[static_cast<size_t>(order[i])]);
            EXPECT_EQ(marks.Find(order[i]), &mark);
        }
    };
    int32_t r = 0;
    for (; r < 400; ++r)
        round(r);
    check();
    testsupport::allocprobe::Arm();
    for (; r < 800; ++r)
        round(r);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    check();
}

} // namespace

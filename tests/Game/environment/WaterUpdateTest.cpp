// The water's frame: bubbles over shallow floors, the drained cell's byte, sources, a client that
// moves no water and a host that sends its changes.
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "tests/Game/environment/WaterGrid.h"

#include <gtest/gtest.h>

namespace
{
using watertest::NetworkRole;
using watertest::WaterGridTest;
using Rows = std::vector<std::string>;

// Clears the static list of sent messages before the base teardown, so a message sent in one test
// is not found by the next.
class WaterUpdateTest : public WaterGridTest
{
protected:
    void TearDown() override
    {
        NetworkHelper::GetSentMessages().clear();
        WaterGridTest::TearDown();
    }
};

// Columns 2 and 3 of the lower row hold water directly on the floor, which gives the two bottom
// cells. The timer of 0.01 runs out within the 0.02 step.
TEST_F(WaterUpdateTest, ABubbleTimerOverShallowFloorsEmptiesTheList)
{
    Water& water = Paint({"#...#", "#.22#", "#####"});
    water.AddWork(Unit(2, 1, 0));
    water.GroupAllWork();
    ASSERT_EQ(water.GetBottomCells().size(), 2u);
    water.SetBubbleTimer(0.01f);
    water.UpdateFrame(0.02f);
    EXPECT_TRUE(water.GetBottomCells().empty());
}

// Two cells are drained, and only the first takes the mark. It needs both steps of 0.1, since
// after the first its transition is still running.
TEST_F(WaterUpdateTest, ADrainedCellKeepsOnlyItsChangedMarkAfterItsTransition)
{
    Water& water = Paint({"...", ".1.", "1#1", "###"});
    water.SetDeadline(5);
    water.ClearUnit(1, Unit(1, 1, 0).y);
    water.ClearUnit(0, Unit(0, 2, 0).y);
    EXPECT_EQ(Byte(1, 1), 0);
    water.UpdateFrame(0.1f);
    EXPECT_EQ(Byte(1, 1), 0) << "the transition still runs";
    water.UpdateFrame(0.1f);
    EXPECT_EQ(Byte(1, 1), Water::kChangedMark);
    EXPECT_EQ(Byte(0, 2), 0) << "at the deadline the byte stays";
    EXPECT_TRUE(water.GetTransitions().empty());
}

// Level 5 is a full cell, so the source at 4 can give one fifth and the one at 3 ends at 4. A
// source whose count reaches 0 stays listed until the next frame, which is why the size is still 2
// after the second.
TEST_F(WaterUpdateTest, ASourceAddsAFifthAFrameWhileItsCellIsNotFull)
{
    Water& water = Paint({"#.#", "#4#", "#3#", "###"});
    water.AddSource(CellPos{1, 1}, 3);
    water.AddSource(CellPos{1, 2}, 1);
    // The first frame's flow step finds nothing to move, and the sources wait a frame.
    water.UpdateFrame(0.01f);
    EXPECT_EQ(water.GetSources()[0].count, 3);
    water.UpdateFrame(0.01f);
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{1, 1}), 5);
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{1, 2}), 4);
    ASSERT_EQ(water.GetSources().size(), 2u);
    EXPECT_EQ(water.GetSources()[0].count, 2);
    EXPECT_EQ(water.GetSources()[1].count, 0);
    EXPECT_FALSE(water.GetActiveUnits().empty()) << "the added water is woken";
    water.UpdateFrame(0.01f);
    ASSERT_EQ(water.GetSources().size(), 1u) << "removed the frame after its count ran out";
    EXPECT_EQ(water.GetSources()[0].count, 2) << "a full cell takes nothing";
}

// Activated units would move on the frames of a game that simulates its water. Here only the
// received message changes the byte: index 3 is row 1 times the width of 3, plus column 0.
TEST_F(WaterUpdateTest, AClientMovesNoWaterAndFollowsTheHost)
{
    NetworkRole client(false);
    Water& water = Paint({"...", "5..", "...", "###"});
    for (int32_t f = 0; f < 5; ++f)
        water.Activate(Unit(0, 1, f));
    const Rows before = Picture();
    for (int32_t frame = 0; frame < 10; ++frame)
        water.UpdateFrame(0.2f);
    EXPECT_EQ(Picture(), before);
    uint8_t message[Water::kCellMessageSize];
    Water::WriteCellMessage(Water::CellSync{3, 0}, message);
    ASSERT_TRUE(water.ApplyNetworkCell(message, sizeof message));
    EXPECT_EQ(Byte(0, 1), 0);
    water.UpdateFrame(0.2f);
    EXPECT_EQ(Byte(0, 1), Water::kChangedMark);
}

TEST_F(WaterUpdateTest, AHostSendsEachChangedCellOnceAFrame)
{
    NetworkRole host(true);
    Water& water = Paint({"...", "...", "###"});
    // Cleared after painting, so that sent[0] can only come from the two units set below.
    NetworkHelper::GetSentMessages().clear();
    water.SetUnit(1, Unit(1, 1, 0).y);
    water.SetUnit(1, Unit(1, 1, 1).y);
    // Both units lie in cell (1, 1), so the second call updates the waiting entry instead of
    // adding one.
    ASSERT_EQ(water.GetCellSyncs().size(), 1u);
    EXPECT_EQ(water.GetCellSyncs()[0].water, 0x83);
    water.UpdateFrame(0.01f);
    EXPECT_TRUE(water.GetCellSyncs().empty());
    const auto& sent = NetworkHelper::GetSentMessages();
    ASSERT_FALSE(sent.empty());
    // The cell's index, 1 * 3 + 1 = 4, follows the first byte with its low byte first, and then
    // comes the cell's water byte.
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{19, 4, 0, 0, 0, 0x83, 0, 0, 0}));
}
} // namespace

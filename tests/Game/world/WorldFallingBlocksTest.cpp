// The falling-block lists on their own, without a world: the fall-check queue, the look-ups that
// skip dropped and waiting records, taking a cell's records away, and the host's message in bytes.
#include "Source/Game/world/WorldFallingBlocks.h"
#include "tests/support/LittleEndianBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace
{
WorldFallingBlock Fall(CellPos source, CellPos target, float timer, int32_t blockIndex, uint8_t dropped = 0)
{
    WorldFallingBlock block;
    block.source = source;
    block.target = target;
    block.timer = timer;
    block.blockIndex = blockIndex;
    block.dropped = dropped;
    return block;
}

TEST(WorldFallingBlocksTest, AFallCheckIsQueuedOncePerCell)
{
    WorldFallingBlocks falls;
    EXPECT_EQ(falls.AddFallCheck(7, 1, 0, 0), 0);
    EXPECT_EQ(falls.AddFallCheck(9, 0, 1, 4), 0);
    // A second request for a queued cell keeps the first one's kind and answers the queue's length.
    EXPECT_EQ(falls.AddFallCheck(7, 0, 1, 3), 2);
    ASSERT_EQ(falls.GetFallChecks().size(), 2u);
    const WorldCellEffect& first = falls.GetFallChecks()[0];
    EXPECT_EQ(first.index, 7);
    EXPECT_EQ(first.slow, 1);
    EXPECT_EQ(first.landed, 0);
    EXPECT_EQ(first.row, 0);
    EXPECT_EQ(falls.GetFallChecks()[1].row, 4);

    falls.GetFalling().push_back(Fall({1, 1}, {1, 2}, 0.0f, 3));
    falls.GetMoving().push_back(WorldMovingBlock{});
    falls.SetWakeSuppress(true);
    falls.Clear();
    EXPECT_TRUE(falls.GetFallChecks().empty());
    EXPECT_TRUE(falls.GetFalling().empty());
    EXPECT_TRUE(falls.GetMoving().empty());
    EXPECT_TRUE(falls.IsWakeSuppressed()) << "the switch belongs to the next fall checks, not to the lists";
}

TEST(WorldFallingBlocksTest, LookUpsSkipDroppedRecordsAndStartedOnesSkipWaitingOnes)
{
    WorldFallingBlocks falls;
    std::vector<WorldFallingBlock>& list = falls.GetFalling();
    list.push_back(Fall({2, 2}, {2, 3}, 0.0f, 1, 1));                     // dropped
    list.push_back(Fall({2, 2}, {2, 3}, 4.0f, 2));                        // waiting
    list.push_back(Fall({5, 1}, {5, 2}, WorldFallingBlock::kFalling, 3)); // on its way
    list.push_back(Fall({6, 1}, {5, 2}, 0.0f, 4));                        // about to start

    struct Case
    {
        CellPos cell;
        int32_t found;   // block index of FindFrom, -1 none
        int32_t started; // block index of FindStartedFrom, -1 none
    };
    const Case cases[] = {{{2, 2}, 2, -1}, {{5, 1}, 3, 3}, {{6, 1}, 4, 4}, {{5, 2}, -1, -1}};
    for (const Case& c : cases)
    {
        const WorldFallingBlock* found = falls.FindFrom(c.cell);
        const WorldFallingBlock* started = falls.FindStartedFrom(c.cell);
        EXPECT_EQ(found ? found->blockIndex : -1, c.found) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(started ? started->blockIndex : -1, c.started) << c.cell.x << "," << c.cell.y;
    }
}

TEST(WorldFallingBlocksTest, RemovingACellsRecordsKeepsTheOthers)
{
    WorldFallingBlocks falls;
    std::vector<WorldFallingBlock>& list = falls.GetFalling();
    for (const WorldFallingBlock& block :
         {Fall({1, 1}, {1, 2}, 1.0f, 10), Fall({3, 1}, {3, 2}, 1.0f, 11), Fall({1, 1}, {0, 2}, 1.0f, 12),
          Fall({4, 4}, {4, 5}, 1.0f, 13), Fall({1, 1}, {2, 2}, 1.0f, 14, 1)})
        list.push_back(block);
    falls.RemoveFrom(CellPos{1, 1});
    std::vector<int32_t> left;
    for (const WorldFallingBlock& block : list)
        left.push_back(block.blockIndex);
    // The last record takes a removed one's place; a record already dropped is the step's to take.
    EXPECT_EQ(left, (std::vector<int32_t>{14, 11, 13}));
    EXPECT_EQ(falls.FindFrom(CellPos{1, 1}), nullptr);
    falls.RemoveFrom(CellPos{9, 9});
    EXPECT_EQ(list.size(), 3u);
}

TEST(WorldFallingBlocksTest, TheHostsMessageInBytes)
{
    WorldFallingBlock block = Fall({-1, 7}, {0, 8}, 2.5f, 300);
    block.x = 99.0f;
    block.chainRow = 6;
    block.effect = 4;
    testsupport::Bytes expected;
    expected.U8(48).I32(-1).I32(7).I32(0).I32(8).F32(2.5f).I32(300);
    const WorldFallingBlocks::Message message = WorldFallingBlocks::EncodeMessage(block);
    EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.end()), expected.v);

    // Reading it back fills the four fields it carries and nothing else.
    WorldFallingBlock read;
    read.x = 1.0f;
    ASSERT_TRUE(WorldFallingBlocks::DecodeMessage(message.data(), message.size(), read));
    EXPECT_EQ(read.source, (CellPos{-1, 7}));
    EXPECT_EQ(read.target, (CellPos{0, 8}));
    EXPECT_EQ(read.timer, 2.5f);
    EXPECT_EQ(read.blockIndex, 300);
    EXPECT_EQ(read.x, 1.0f);
    EXPECT_EQ(read.chainRow, 0);
    EXPECT_EQ(read.effect, -1);

    // The id and the exact size are checked; the cells' sense is the world's to judge.
    std::vector<uint8_t> longer = expected.v;
    longer.push_back(0);
    std::vector<uint8_t> otherId = expected.v;
    otherId[0] = 23;
    WorldFallingBlock untouched;
    EXPECT_FALSE(WorldFallingBlocks::DecodeMessage(nullptr, 25, untouched));
    EXPECT_FALSE(WorldFallingBlocks::DecodeMessage(expected.v.data(), 24, untouched));
    EXPECT_FALSE(WorldFallingBlocks::DecodeMessage(longer.data(), longer.size(), untouched));
    EXPECT_FALSE(WorldFallingBlocks::DecodeMessage(otherId.data(), otherId.size(), untouched));
    EXPECT_EQ(untouched.blockIndex, -1);
}
} // namespace

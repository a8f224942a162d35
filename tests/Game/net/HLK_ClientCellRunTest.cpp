// A world chunk laid in through a grid that hands out runs of cells must leave the grid exactly as
// one laid in cell by cell: the same cells, the same block remapping, the same chunks dropped.
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ClientMessages.h"

#include "Source/Game/net/NetMessages.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace
{
namespace M = HLK_ClientMessages;

class GridWorld : public IHLK_ClientWorld
{
public:
    explicit GridWorld(bool runs) : m_runs(runs) {}
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    void Resize(int32_t w, int32_t h) override
    {
        width = w;
        height = h;
        cells.assign(static_cast<size_t>(w * h), WorldCell{});
    }
    WorldCell* CellAt(int32_t index) override
    {
        ++cellCalls;
        return index >= 0 && static_cast<size_t>(index) < cells.size() ? &cells[static_cast<size_t>(index)] : nullptr;
    }
    WorldCell* CellRun(int32_t first, int32_t count) override
    {
        if (!m_runs || first < 0 || count < 1 || static_cast<size_t>(first) + static_cast<size_t>(count) > cells.size())
            return nullptr;
        return &cells[static_cast<size_t>(first)];
    }
    BackgroundCell* BackgroundAt(int32_t) override { return nullptr; }
    int32_t FindBlockIndex(uint32_t) const override { return -1; }
    void SetWorldState(int32_t, float, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void SetDayClock(float, int32_t) override {}
    void AddBackgroundRegion(float, float, float, float, int32_t) override {}
    void AddPortalCell(int32_t, int32_t) override {}
    void AddTreeId(uint64_t) override {}
    void TakePending(HLK_PendingBatches&) override {}
    bool GetOwnView(NetworkHelper::PlayerView&) const override { return false; }

    int32_t width = 0;
    int32_t height = 0;
    int cellCalls = 0;
    std::vector<WorldCell> cells;

private:
    bool m_runs;
};

M::WorldCellsMsg Chunk(int32_t first, int32_t count)
{
    M::WorldCellsMsg msg;
    msg.width = 5;
    msg.height = 4;
    msg.first = first;
    msg.count = count;
    for (int32_t i = 0; i < count; ++i)
    {
        WorldCell& cell = msg.cells[static_cast<size_t>(i)];
        cell.front = static_cast<int16_t>((first + i) % 4 - 1);
        cell.back = static_cast<int16_t>((first + i) % 3);
        cell.water = static_cast<uint8_t>(first + i);
        cell.visitTime = static_cast<float>(first + i);
    }
    return msg;
}

bool SameCells(const std::vector<WorldCell>& a, const std::vector<WorldCell>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].front != b[i].front || a[i].back != b[i].back || a[i].water != b[i].water ||
            a[i].visitTime != b[i].visitTime || a[i].flags != b[i].flags)
            return false;
    return true;
}

TEST(HlkClientCellRun, ChunksThroughRunsMatchChunksCellByCell)
{
    // Block 0 is the local 7, block 1 the local 3; 2 is beyond the table and -1 is none.
    const std::vector<int32_t> remap = {7, 3};
    struct Case
    {
        int32_t first;
        int32_t count;
        bool applied;
    };
    const Case cases[] = {
        {0, 20, true},  // the whole grid in one chunk
        {3, 5, true},   // a run inside
        {15, 5, true},  // a run ending on the last cell
        {17, 5, false}, // a run ending outside: dropped whole
        {19, 1, true},  // the last cell alone
    };
    for (const Case& c : cases)
    {
        GridWorld byRun(true);
        GridWorld byCell(false);
        const M::WorldCellsMsg msg = Chunk(c.first, c.count);
        M::ApplyWorldCells(byRun, msg, remap);
        M::ApplyWorldCells(byCell, msg, remap);
        ASSERT_EQ(byRun.width, 5) << c.first;
        EXPECT_TRUE(SameCells(byRun.cells, byCell.cells)) << c.first << "+" << c.count;
        EXPECT_EQ(byRun.cellCalls, 0) << c.first;
        EXPECT_EQ(byCell.cellCalls, c.applied ? c.count : 0) << c.first;
        const WorldCell& last =
            byRun.cells[static_cast<size_t>(c.first + c.count - 1 < 20 ? c.first + c.count - 1 : 19)];
        if (c.applied)
        {
            // The last cell of the chunk: its blocks remapped, the rest copied.
            const int32_t index = c.first + c.count - 1;
            const int16_t front = static_cast<int16_t>(index % 4 - 1);
            const int16_t back = static_cast<int16_t>(index % 3);
            EXPECT_EQ(last.front, front < 0 || front > 1 ? -1 : remap[static_cast<size_t>(front)]) << index;
            EXPECT_EQ(last.back, back > 1 ? -1 : remap[static_cast<size_t>(back)]) << index;
            EXPECT_EQ(last.water, index);
        }
        else
            EXPECT_EQ(last.water, WorldCell{}.water);
    }
}

// The packet of a chunk of the 5 by 4 grid: cell i's front block i % 4 - 1, back i % 3, water i,
// visit time i, a burn left that is not a number (read as whole).
std::vector<uint8_t> ChunkBytes(int32_t first, int32_t count)
{
    std::vector<uint8_t> bytes(577, 0);
    bytes[0] = 7;
    NetMessages::PutU32(bytes.data() + 1, 5);
    NetMessages::PutU32(bytes.data() + 5, 4);
    for (int32_t i = 0; i < count && i < 20; ++i)
    {
        uint8_t* at = bytes.data() + 9 + 28 * i;
        const int32_t index = first + i;
        const int16_t front = static_cast<int16_t>(index % 4 - 1);
        at[0] = static_cast<uint8_t>(front);
        at[1] = static_cast<uint8_t>(static_cast<uint16_t>(front) >> 8);
        at[2] = static_cast<uint8_t>(index % 3);
        at[8] = static_cast<uint8_t>(index);
        NetMessages::PutF32(at + 16, static_cast<float>(index));
        NetMessages::PutU32(at + 24, 0x7FC00000u);
    }
    NetMessages::PutU32(bytes.data() + 569, static_cast<uint32_t>(first));
    NetMessages::PutU32(bytes.data() + 573, static_cast<uint32_t>(count));
    return bytes;
}

TEST(HlkClientCellRun, OnePassFromThePacketMatchesReadingThenApplying)
{
    const std::vector<int32_t> remap = {7, 3};
    struct Case
    {
        int32_t first;
        int32_t count;
        bool read;
    };
    const Case cases[] = {
        {0, 20, true},  {4, 7, true}, {19, 1, true}, {18, 3, false}, // ends outside the sent grid size
        {0, 0, false},                                               // no cells
        {0, 21, false},                                              // more cells than a chunk holds
    };
    for (const bool runs : {true, false})
        for (const Case& c : cases)
        {
            const std::vector<uint8_t> bytes = ChunkBytes(c.first, c.count);
            GridWorld twoSteps(runs);
            GridWorld onePass(runs);
            M::WorldCellsMsg msg;
            const bool read = M::ReadWorldCells(bytes.data(), static_cast<uint32_t>(bytes.size()), msg);
            if (read)
                M::ApplyWorldCells(twoSteps, msg, remap);
            EXPECT_EQ(read, c.read) << c.first << "+" << c.count;
            EXPECT_EQ(M::ReadAndApplyWorldCells(onePass, bytes.data(), static_cast<uint32_t>(bytes.size()), remap),
                      c.read)
                << c.first << "+" << c.count;
            EXPECT_EQ(onePass.width, twoSteps.width);
            EXPECT_TRUE(SameCells(onePass.cells, twoSteps.cells)) << c.first << "+" << c.count << " runs " << runs;
            for (size_t i = 0; i < onePass.cells.size(); ++i)
                EXPECT_EQ(onePass.cells[i].burnLeft, twoSteps.cells[i].burnLeft) << i;
        }
    // A short packet is refused and leaves the world alone.
    GridWorld world(true);
    const std::vector<uint8_t> bytes = ChunkBytes(0, 20);
    EXPECT_FALSE(M::ReadAndApplyWorldCells(world, bytes.data(), 576, remap));
    EXPECT_EQ(world.width, 0);
}

// A chunk of 20 clean cells (blocks 0 and 1, owner 2, finite floats) with one record's byte or
// word set to an odd value: read in one pass from the packet, every cell of the grid comes out as
// the record reader and ApplyWorldCells make it (owner cut to 4 bits, a visit time that is not
// finite read as 0, a burn left read as whole, a block the table does not hold as none), and the
// clean cells beside it as sent.
TEST(HlkClientCellRun, OnePassMendsEachOddValueOfACellAsTheRecordReader)
{
    struct Case
    {
        const char* what;
        int32_t cell;
        uint32_t offset;
        uint32_t width;
        uint32_t value;
    };
    const Case cases[] = {
        {"owner beyond 15", 7, 12, 1, 0xF3},
        {"infinite visit", 0, 16, 4, 0x7F800000u},
        {"negative infinite visit", 19, 16, 4, 0xFF800000u},
        {"visit not a number", 3, 16, 4, 0x7FC00001u},
        {"infinite burn", 11, 24, 4, 0x7F800000u},
        {"burn not a number", 12, 24, 4, 0xFFC00000u},
        {"largest finite burn", 5, 24, 4, 0x7F7FFFFFu},
        {"front none", 2, 0, 2, 0xFFFF},
        {"front below none", 2, 0, 2, 0xFFFE},
        {"front past the table", 9, 0, 2, 2},
        {"front largest", 9, 0, 2, 0x7FFF},
        {"back past the table", 4, 2, 2, 0x8000},
        {"nothing odd", 0, 8, 1, 200},
    };
    for (const std::vector<int32_t>& remap :
         {std::vector<int32_t>{7, 3}, std::vector<int32_t>{0, 1}, std::vector<int32_t>{}})
        for (const Case& c : cases)
        {
            std::vector<uint8_t> bytes(577, 0);
            bytes[0] = 7;
            NetMessages::PutU32(bytes.data() + 1, 5);
            NetMessages::PutU32(bytes.data() + 5, 4);
            for (int32_t i = 0; i < 20; ++i)
            {
                uint8_t* at = bytes.data() + 9 + 28 * i;
                at[0] = static_cast<uint8_t>(i % 2);
                at[2] = static_cast<uint8_t>((i + 1) % 2);
                at[8] = static_cast<uint8_t>(i);
                at[12] = 2;
                NetMessages::PutF32(at + 16, static_cast<float>(i));
                NetMessages::PutF32(at + 24, 0.5f);
            }
            uint8_t* odd = bytes.data() + 9 + 28 * c.cell + c.offset;
            for (uint32_t b = 0; b < c.width; ++b)
                odd[b] = static_cast<uint8_t>(c.value >> (8 * b));
            NetMessages::PutU32(bytes.data() + 569, 0);
            NetMessages::PutU32(bytes.data() + 573, 20);

            M::WorldCellsMsg msg;
            ASSERT_TRUE(M::ReadWorldCells(bytes.data(), static_cast<uint32_t>(bytes.size()), msg)) << c.what;
            GridWorld expected(true);
            M::ApplyWorldCells(expected, msg, remap);
            GridWorld onePass(true);
            ASSERT_TRUE(M::ReadAndApplyWorldCells(onePass, bytes.data(), static_cast<uint32_t>(bytes.size()), remap))
                << c.what;
            ASSERT_EQ(onePass.cells.size(), expected.cells.size()) << c.what;
            for (size_t i = 0; i < expected.cells.size(); ++i)
            {
                const WorldCell& got = onePass.cells[i];
                const WorldCell& want = expected.cells[i];
                EXPECT_EQ(got.front, want.front) << c.what << " cell " << i << " table " << remap.size();
                EXPECT_EQ(got.back, want.back) << c.what << " cell " << i << " table " << remap.size();
                EXPECT_EQ(got.owner, want.owner) << c.what << " cell " << i;
                EXPECT_EQ(got.water, want.water) << c.what << " cell " << i;
                EXPECT_EQ(std::bit_cast<uint32_t>(got.visitTime), std::bit_cast<uint32_t>(want.visitTime))
                    << c.what << " cell " << i;
                EXPECT_EQ(std::bit_cast<uint32_t>(got.burnLeft), std::bit_cast<uint32_t>(want.burnLeft))
                    << c.what << " cell " << i;
            }
        }
}
} // namespace

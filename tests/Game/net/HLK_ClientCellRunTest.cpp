// A world chunk laid in through a grid that hands out runs of cells must leave the grid exactly as
// one laid in cell by cell: the same cells, the same block remapping, the same chunks dropped.
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ClientMessages.h"

#include <gtest/gtest.h>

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
} // namespace

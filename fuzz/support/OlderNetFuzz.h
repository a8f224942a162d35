// What the older network layer's fuzz targets share: a small world of the running game that
// checks what the layer hands it (cells inside the grid, sizes inside the project's limit, block
// indices of the table, finite points), and a match host that checks the layer's calls (spot and
// peer cells inside the grid, parcels of at most ten items, level records inside their list).
#pragma once

#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/MatchNetHost.h"
#include "fuzz/support/FuzzCheck.h"

#include <cmath>
#include <vector>

namespace olderfuzz
{
using fuzzsupport::Check;

// Plays the game's side for the network layer and aborts as soon as the layer hands over a value
// outside the rules. The client host owns a world and gives it out, while the match host only
// refers to one and checks its cells against that world's current size. Both sides of the grid are
// 0 until Resize runs, so before that no cell counts as inside and the cell lookups give null.
// ForEachPacket cuts the fuzzer's input into the packets to feed in.
class World : public IHLK_ClientWorld
{
public:
    static constexpr int32_t kBlockTypes = 50;
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    void Resize(int32_t width, int32_t height) override
    {
        // The limits are checked before the cells are allocated, so a bad size aborts here instead
        // of asking for a huge grid.
        Check(width >= 1 && width <= HLK_ClientMessages::kMaxWorldSide);
        Check(height >= 1 && height <= HLK_ClientMessages::kMaxWorldSide);
        m_width = width;
        m_height = height;
        // Both grids start over with default cells, and pointers taken earlier from CellAt or
        // BackgroundAt are no longer valid.
        m_cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), WorldCell{});
        // One background cell covers two by two world cells, rounded up at odd sides: a 5 x 4
        // world gets 3 x 2.
        m_background.assign(static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2),
                            BackgroundCell{});
    }
    WorldCell* CellAt(int32_t index) override
    {
        // An index outside the grid gives null here and does not abort, so the layer may ask for
        // one; SetCellWater below is strict about the same range.
        return index >= 0 && static_cast<size_t>(index) < m_cells.size() ? &m_cells[static_cast<size_t>(index)]
                                                                         : nullptr;
    }
    BackgroundCell* BackgroundAt(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < m_background.size()
                   ? &m_background[static_cast<size_t>(index)]
                   : nullptr;
    }
    int32_t FindBlockIndex(uint32_t hash) const override
    {
        // The answer depends on the hash alone, so both outcomes are reachable and repeatable: 9
        // divides by 3 and is unknown (-1), while 52 gives index 2.
        return hash % 3 == 0 ? -1 : static_cast<int32_t>(hash % kBlockTypes);
    }
    void SetWorldState(int32_t, float dayTime, int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
        Check(std::isfinite(dayTime));
    }
    void SetDayClock(float dayTime, int32_t) override { Check(std::isfinite(dayTime)); }
    void AddBackgroundRegion(float left, float top, float right, float bottom, int32_t) override
    {
        Check(std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom));
    }
    void AddPortalCell(int32_t, int32_t) override {}
    void AddTreeId(uint64_t) override {}
    void TakePending(HLK_PendingBatches&) override {}
    bool GetOwnView(NetworkHelper::PlayerView&) const override { return false; }
    int32_t GetBlockTypeCount() const override { return kBlockTypes; }
    void PlaceBlock(const HLK_BlockPlacement& p) override
    {
        Check(InGrid(p.x, p.y));
        // -1 is allowed because FindBlockIndex gives it for an unknown block.
        Check(p.blockIndex >= -1 && p.blockIndex < kBlockTypes);
    }
    void AttackBlock(IEnemyBase*, int32_t x, int32_t y) override { Check(InGrid(x, y)); }
    void SetCellWater(int32_t index, int32_t) override
    {
        Check(index >= 0 && static_cast<size_t>(index) < m_cells.size());
    }
    // The far sides are excluded: in a 16 x 12 world (15, 11) is inside and (16, 0) is not.
    bool InGrid(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<WorldCell> m_cells;
    std::vector<BackgroundCell> m_background;
};

class Host : public IHLK_ClientHost
{
public:
    void ShowBanner(const std::u16string&) override {}
    void AddChatLine(const std::u16string&, const std::u16string&) override {}
    // The key comes back as its own text, one unit for each byte, with no table behind it.
    std::u16string Localize(const std::string& key) override { return std::u16string(key.begin(), key.end()); }
    void PlaySound(int32_t, float x, float y) override { Check(std::isfinite(x) && std::isfinite(y)); }
    IHLK_ClientWorld* GetWorld() override { return &world; }
    World world;
};

class MatchHost : public IMatchNetHost
{
public:
    explicit MatchHost(const World& world) : m_world(world) {}
    bool DeactivateSpot(int32_t x, int32_t y) override
    {
        Check(m_world.InGrid(x, y));
        return false;
    }
    bool DeactivateSecondSpot(int32_t x, int32_t y) override
    {
        Check(m_world.InGrid(x, y));
        return false;
    }
    void AddPeerCell(int32_t x, int32_t y) override { Check(m_world.InGrid(x, y)); }
    void AddCellRecord(int32_t x, int32_t y, const std::array<int32_t, 4>&) override { Check(m_world.InGrid(x, y)); }
    int32_t GetLevelRecordCount() const override { return 7; }
    // The bound must stay equal to the count that GetLevelRecordCount reports.
    void SetLevelRecordValue(int32_t index, int32_t) override { Check(index >= 0 && index < 7); }
    void DeliverParcel(int32_t, int32_t, const std::vector<int32_t>& items) override { Check(items.size() <= 10); }
    void BuildBlock(int32_t x, int32_t y, int32_t, bool) override { Check(m_world.InGrid(x, y)); }
    // Even indices carry the flag and odd ones do not, so both kinds of block occur; -1 counts as
    // odd.
    uint32_t GetBlockTypeFlags(int32_t index) const override { return index % 2 == 0 ? kHostBuiltBlock : 0; }
    void OnGameEvent(int32_t, float x, float y, int32_t) override { Check(std::isfinite(x) && std::isfinite(y)); }

private:
    // Held by reference, so the world must outlive this host, and a later Resize changes what the
    // checks accept.
    const World& m_world;
};

// The input as packets: a little-endian 16-bit length and that many bytes (fewer at its end),
// at most 64 of them.
template <class Fn>
void ForEachPacket(const uint8_t* data, size_t size, Fn&& fn)
{
    size_t pos = 0;
    int packets = 0;
    while (pos + 2 <= size && packets < 64)
    {
        // The low byte comes first: the bytes 5 and 1 give a length of 261.
        size_t length = data[pos] | (data[pos + 1] << 8);
        pos += 2;
        // The loop condition left room for the two length bytes, so the subtraction cannot wrap. A
        // length of 261 with 3 bytes left becomes 3.
        if (length > size - pos)
            length = size - pos;
        // A packet of length 0 is passed on as well and counts towards the 64.
        fn(data + pos, length);
        pos += length;
        ++packets;
    }
}
} // namespace olderfuzz

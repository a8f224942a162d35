// The row-by-row neighbour mask pass: each row becomes one byte a cell (solid or not), and a
// cell's mask is read from the three rows around it.
#include "Source/Game/world/NeighbourMaskPass.h"

#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace
{
// The tile pattern row of every mask of solid neighbours.
const std::array<uint8_t, 256>& Patterns()
{
    static const std::array<uint8_t, 256> s_patterns = [] {
        std::array<uint8_t, 256> patterns{};
        for (int32_t mask = 0; mask < 256; ++mask)
            patterns[static_cast<size_t>(mask)] = World::MatchNeighbourPattern(static_cast<uint8_t>(mask));
        return patterns;
    }();
    return s_patterns;
}
} // namespace

NeighbourMaskPass::NeighbourMaskPass(const std::vector<std::shared_ptr<BlockType>>& types, int32_t width)
    : m_width(std::max(width, 0)), m_solid(65536, 0)
{
    // Solid: drawn above the second layer. Negative indices, -1 among them, name no block.
    for (size_t i = 0; i < types.size() && i < 32768; ++i)
        m_solid[i] = types[i] && types[i]->drawLayer > 2 ? 1 : 0;
    // A row: an empty cell on either side, then room for the last eight-cell word's reads.
    const size_t stride = static_cast<size_t>(m_width) + 2 + 8;
    m_rows.assign(stride * 3, 0);
    m_above = m_rows.data();
    m_here = m_above + stride;
    m_below = m_here + stride;
}

void NeighbourMaskPass::AddRow(WorldCell* row)
{
    const uint8_t* solid = m_solid.data();
    uint8_t* below = NextSolidRow();
    for (int32_t x = 0; x < m_width; ++x)
        below[x] = solid[static_cast<uint16_t>(row[x].front)];
    AddSolidRow(row);
}

void NeighbourMaskPass::AddSolidRow(WorldCell* row)
{
    if (m_pending)
        SetPendingMasks();
    else
        std::swap(m_here, m_below); // the first row: nothing above it
    m_pending = row;
}

void NeighbourMaskPass::Finish()
{
    if (!m_pending)
        return;
    std::fill(m_below, m_below + m_width + 2, uint8_t{0});
    SetPendingMasks();
    m_pending = nullptr;
}

void NeighbourMaskPass::SetPendingMasks()
{
    // Eight cells at a time: each solid byte is 0 or 1, so the eight neighbours of eight cells
    // shift into their own bits of eight bytes of one word (the rows are padded for the last
    // word's reads).
    const std::array<uint8_t, 256>& patterns = Patterns();
    for (int32_t x = 0; x < m_width; x += 8)
    {
        const auto word = [](const uint8_t* p) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            return v;
        };
        // Bits in the order of GetSolidNeighbourCode: the row above left to right, the left and
        // right neighbours, the row below left to right.
        const uint64_t codes = word(m_above + x) | word(m_above + x + 1) << 1 | word(m_above + x + 2) << 2 |
                               word(m_here + x) << 3 | word(m_here + x + 2) << 4 | word(m_below + x) << 5 |
                               word(m_below + x + 1) << 6 | word(m_below + x + 2) << 7;
        const int32_t n = std::min(8, m_width - x);
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t lane = std::endian::native == std::endian::little ? i : 7 - i;
            m_pending[x + i].neighbourMask = patterns[static_cast<uint8_t>(codes >> (8 * lane))];
        }
    }
    // The row below becomes the pending row; the one above is written over next.
    uint8_t* const spent = m_above;
    m_above = m_here;
    m_here = m_below;
    m_below = spent;
}

uint8_t NeighbourMaskPass::MaskAt(const WorldCell* cells, int32_t width, int32_t height, int32_t x, int32_t y) const
{
    const uint8_t* solid = m_solid.data();
    const auto w = static_cast<ptrdiff_t>(width);
    uint32_t mask = 0;
    if (x > 0 && y > 0 && x + 1 < width && y + 1 < height)
    {
        const WorldCell* c = cells + static_cast<ptrdiff_t>(y) * w + x;
        const auto at = [&](ptrdiff_t offset) { return uint32_t{solid[static_cast<uint16_t>(c[offset].front)]}; };
        mask = at(-w - 1) | at(-w) << 1 | at(-w + 1) << 2 | at(-1) << 3 | at(1) << 4 | at(w - 1) << 5 | at(w) << 6 |
               at(w + 1) << 7;
    }
    else
    {
        // Bits in the order of GetSolidNeighbourCode; cells outside the grid are not solid.
        constexpr int32_t kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (uint32_t bit = 0; bit < 8; ++bit)
        {
            const int32_t cx = x + kOffsets[bit][0], cy = y + kOffsets[bit][1];
            if (cx >= 0 && cy >= 0 && cx < width && cy < height)
                mask |= uint32_t{solid[static_cast<uint16_t>(cells[static_cast<ptrdiff_t>(cy) * w + cx].front)]} << bit;
        }
    }
    return Patterns()[mask];
}

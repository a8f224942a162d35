// The row-by-row neighbour mask pass: each row becomes one byte a cell (solid or not), and a
// cell's mask is read from the three rows around it.
#include "Source/Game/world/NeighbourMaskPass.h"

#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"

#include <algorithm>
#include <array>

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
    const size_t stride = static_cast<size_t>(m_width) + 2;
    m_rows.assign(stride * 3, 0);
    m_above = m_rows.data();
    m_here = m_above + stride;
    m_below = m_here + stride;
}

void NeighbourMaskPass::AddRow(WorldCell* row)
{
    const uint8_t* solid = m_solid.data();
    for (int32_t x = 0; x < m_width; ++x)
        m_below[x + 1] = solid[static_cast<uint16_t>(row[x].front)];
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
    const std::array<uint8_t, 256>& patterns = Patterns();
    for (int32_t x = 0; x < m_width; ++x)
    {
        // Bits in the order of GetSolidNeighbourCode: the row above left to right, the left and
        // right neighbours, the row below left to right.
        const uint8_t* a = m_above + x;
        const uint8_t* h = m_here + x;
        const uint8_t* b = m_below + x;
        const uint32_t mask = a[0] | a[1] << 1 | a[2] << 2 | h[0] << 3 | h[2] << 4 | b[0] << 5 | b[1] << 6 | b[2] << 7;
        m_pending[x].neighbourMask = patterns[mask];
    }
    // The row below becomes the pending row; the one above is written over next.
    uint8_t* const spent = m_above;
    m_above = m_here;
    m_here = m_below;
    m_below = spent;
}

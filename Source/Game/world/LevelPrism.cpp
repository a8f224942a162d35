// The land outline: its construction from two coast points with a jittered line and rounded top,
// its queries and its saved form.
#include "Source/Game/world/LevelPrism.h"

#include "Source/Game/world/LevelWaterHooks.h"

#include "core/FileUtils.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

LevelPrism* LevelPrism::Build(int32_t width, int32_t rows, CellPos top, CellPos bottom)
{
    // A new instance replaces the previous one.
    LevelPrism* self = new LevelPrism();
    self->m_width = std::max(width, 0);
    self->m_rows = std::max(rows, 0);
    const size_t count = static_cast<size_t>(self->m_rows);
    self->m_left.assign(count, 0);
    self->m_right.assign(count, 0);
    if (self->m_rows == 0)
        return self;
    const int32_t lastRow = self->m_rows - 1;
    const int32_t x0 = top.x, y0 = std::clamp(top.y, 0, lastRow);
    const int32_t x1 = bottom.x, y1 = std::clamp(bottom.y, 0, lastRow);
    auto set = [&](int32_t row, int32_t left, int32_t right) {
        if (row < 0 || row > lastRow)
            return;
        self->m_left[static_cast<size_t>(row)] = left;
        self->m_right[static_cast<size_t>(row)] = right;
    };
    for (int32_t row = 0; row < y0; ++row)
        set(row, x0, self->m_width - x0);
    for (int32_t row = y1; row <= lastRow; ++row)
        set(row, x1, self->m_width - x1 - 1);

    // The coast: a Bresenham line from the top point to the bottom one (end excluded), each point
    // moved by a jitter of at most one column.
    {
        int32_t x = x0, y = y0;
        const int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int32_t dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int32_t err = dx + dy;
        int32_t h = 0;
        while (x != x1 || y != y1)
        {
            h = std::clamp(h + Random::Int(3) - 1, -1, 1);
            set(y, x + h, self->m_width - (x + h) - 1);
            const int32_t e2 = 2 * err;
            if (e2 >= dy)
            {
                err += dy;
                x += sx;
            }
            if (e2 <= dx)
            {
                err += dx;
                y += sy;
            }
        }
    }

    // The rows above the coast are rounded. A top row of 0 has nothing to round (and would
    // divide by zero).
    if (y0 > 0)
    {
        const float r = 1.8f * static_cast<float>(y0);
        for (int32_t j = y0 + 1; j >= 1; --j)
        {
            const float z = static_cast<float>(j - y0 - 1) / r;
            const float root = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const int32_t v = static_cast<int32_t>(static_cast<float>(x0) + r - std::trunc(r * root));
            set(j, v, self->m_width - v - 1);
        }
    }
    if (self->m_rows > 1)
        set(0, self->m_left[1], self->m_right[1]);
    return self;
}

std::pair<int32_t, int32_t> LevelPrism::GetRowRange(int32_t row) const
{
    if (m_rows == 0 || row < 0 || row >= m_rows || static_cast<size_t>(row) >= m_left.size())
        return {0, 0};
    return {m_left[static_cast<size_t>(row)], m_right[static_cast<size_t>(row)]};
}

bool LevelPrism::Contains(const CellPos& cell) const
{
    if (m_rows == 0 || cell.y < 0 || cell.y >= m_rows || static_cast<size_t>(cell.y) >= m_left.size())
        return true;
    const size_t row = static_cast<size_t>(cell.y);
    return cell.x >= m_left[row] && cell.x <= m_right[row];
}

void LevelPrism::Save(IByteStream& stream) const
{
    FileUtils::WriteInt(stream, m_width);
    FileUtils::WriteInt(stream, m_rows);
    if (m_width == 0 && m_rows == 0)
        return;
    for (int32_t v : m_left)
        FileUtils::WriteInt(stream, v);
    for (int32_t v : m_right)
        FileUtils::WriteInt(stream, v);
}

bool LevelPrism::Load(IByteStream& stream)
{
    m_left.clear();
    m_right.clear();
    m_width = 0;
    m_rows = 0;
    int32_t width = 0, rows = 0;
    if (!FileUtils::ReadInt(stream, width) || !FileUtils::ReadInt(stream, rows))
        return false;
    if (width == 0 && rows == 0)
        return true;
    if (rows < 0 || !FileUtils::CountFits(stream, rows, 8))
        return false;
    std::vector<int32_t> left(static_cast<size_t>(rows)), right(static_cast<size_t>(rows));
    for (int32_t& v : left)
        if (!FileUtils::ReadInt(stream, v))
            return false;
    for (int32_t& v : right)
        if (!FileUtils::ReadInt(stream, v))
            return false;
    m_width = width;
    m_rows = rows;
    m_left = std::move(left);
    m_right = std::move(right);
    return true;
}

namespace
{
// The water asks the outline where the sea begins.
bool IsLandCell(const CellPos& cell)
{
    const LevelPrism* prism = LevelPrism::InstanceIfExists();
    return !prism || prism->Contains(cell);
}

const bool s_waterHooked = (LevelWaterHooks::SetIsLand(&IsLandCell), true);
} // namespace

// The colony's dwarves bucketed by their cells.
#include "Source/Game/ai/WorkerCellIndex.h"

#include "Source/Game/ai/AI.h"

#include <algorithm>
#include <cmath>

namespace
{
// The buckets are squares of 16 cells; a colony spread wider than this many buckets gets larger
// ones, so that a build stays cheap whatever the cells.
constexpr int32_t kFirstShift = 4;
constexpr int64_t kMaxBuckets = 4096;
// A distance this large reaches past any box of cells: the whole list is read.
constexpr int64_t kWholeListSquared = int64_t{1} << 60;
} // namespace

bool WorkerCellIndex::NeedsBuild() const { return !m_built || m_moves != AI::WatchedCellMoves(); }

bool WorkerCellIndex::IsLiving(const AI& dwarf) { return !dwarf.IsDead() && dwarf.GetState() != AI::kStateDead; }

void WorkerCellIndex::Begin()
{
    m_built = false;
    m_added.clear();
    // Room for the most buckets at the first build, so that a colony spreading out or growing
    // by a few dwarves does not make a frame allocate.
    if (m_start.capacity() < static_cast<size_t>(kMaxBuckets) + 1)
        m_start.reserve(static_cast<size_t>(kMaxBuckets) + 1);
}

void WorkerCellIndex::Add(AI* dwarf)
{
    if (!dwarf)
        return;
    dwarf->WatchCell();
    if (m_added.size() == m_added.capacity())
        m_added.reserve(std::max<size_t>(64, m_added.size() * 2));
    m_added.push_back(Entry{dwarf, dwarf->GetCell()});
}

size_t WorkerCellIndex::BucketOf(const vec2i& cell) const
{
    const int64_t column = (static_cast<int64_t>(cell.x) - m_minX) >> m_shift;
    const int64_t row = (static_cast<int64_t>(cell.y) - m_minY) >> m_shift;
    return static_cast<size_t>(row * m_columns + column);
}

void WorkerCellIndex::Finish()
{
    m_minX = m_minY = 0;
    m_maxX = m_maxY = -1;
    m_columns = m_rows = 0;
    m_entries.clear();
    m_start.clear();
    if (!m_added.empty())
    {
        m_minX = m_maxX = m_added.front().cell.x;
        m_minY = m_maxY = m_added.front().cell.y;
        for (const Entry& entry : m_added)
        {
            m_minX = std::min<int64_t>(m_minX, entry.cell.x);
            m_maxX = std::max<int64_t>(m_maxX, entry.cell.x);
            m_minY = std::min<int64_t>(m_minY, entry.cell.y);
            m_maxY = std::max<int64_t>(m_maxY, entry.cell.y);
        }
        m_shift = kFirstShift;
        for (;;)
        {
            m_columns = ((m_maxX - m_minX) >> m_shift) + 1;
            m_rows = ((m_maxY - m_minY) >> m_shift) + 1;
            if (m_columns * m_rows <= kMaxBuckets)
                break;
            ++m_shift;
        }
        // A counting sort: the count of each bucket, the starts, then each entry in its place.
        const size_t buckets = static_cast<size_t>(m_columns * m_rows);
        m_start.assign(buckets + 1, 0);
        for (const Entry& entry : m_added)
            ++m_start[BucketOf(entry.cell) + 1];
        for (size_t b = 0; b < buckets; ++b)
            m_start[b + 1] += m_start[b];
        m_entries.reserve(m_added.capacity());
        m_entries.resize(m_added.size());
        for (const Entry& entry : m_added)
            m_entries[m_start[BucketOf(entry.cell)]++] = entry;
        // The placing moved each start to the next bucket's: move them back.
        for (size_t b = buckets; b > 0; --b)
            m_start[b] = m_start[b - 1];
        m_start[0] = 0;
    }
    // Read after every dwarf is watched: a move from here on makes the index out of date.
    m_moves = AI::WatchedCellMoves();
    m_built = true;
}

bool WorkerCellIndex::IsLivingNear(const vec2i& cell, int64_t radiusSquared) const
{
    if (radiusSquared < 0 || m_entries.empty())
        return false;
    const auto near = [&cell, radiusSquared](const Entry& entry) {
        const int64_t dx = static_cast<int64_t>(entry.cell.x) - cell.x;
        const int64_t dy = static_cast<int64_t>(entry.cell.y) - cell.y;
        return dx * dx + dy * dy <= radiusSquared && IsLiving(*entry.dwarf);
    };
    if (radiusSquared >= kWholeListSquared)
        return std::any_of(m_entries.begin(), m_entries.end(), near);
    // The whole cells within the distance lie within the radius's square around the cell.
    auto radius = static_cast<int64_t>(std::sqrt(static_cast<double>(radiusSquared)));
    while (radius * radius > radiusSquared)
        --radius;
    while ((radius + 1) * (radius + 1) <= radiusSquared)
        ++radius;
    const int64_t left = std::max<int64_t>(static_cast<int64_t>(cell.x) - radius, m_minX);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(cell.x) + radius, m_maxX);
    const int64_t top = std::max<int64_t>(static_cast<int64_t>(cell.y) - radius, m_minY);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(cell.y) + radius, m_maxY);
    if (left > right || top > bottom)
        return false;
    const int64_t firstColumn = (left - m_minX) >> m_shift;
    const int64_t lastColumn = (right - m_minX) >> m_shift;
    for (int64_t row = (top - m_minY) >> m_shift; row <= (bottom - m_minY) >> m_shift; ++row)
    {
        const auto first = static_cast<size_t>(row * m_columns + firstColumn);
        const auto last = static_cast<size_t>(row * m_columns + lastColumn);
        // The buckets of a row's columns lie side by side.
        const auto begin = m_entries.begin() + m_start[first];
        const auto end = m_entries.begin() + m_start[last + 1];
        if (std::any_of(begin, end, near))
            return true;
    }
    return false;
}

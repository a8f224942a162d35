// The job pass's ordering of its candidates: by key, stable, with the upper-row rule for dig jobs
// (a dig job within two cells above another comes just before it, whatever the keys).
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/RadixSort.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace
{
// Orders the dig entries row by row, the lowest row (the largest y) first, and by column within a
// row, as the upper-row rule reads them: a radix sort by the bytes of a key made of both (rows and
// columns inside 0..65535, as every grid's are; other cells take the comparison sort). Entries of
// one cell may end in any order, as with the comparison sort: the rule reads only rows below an
// entry's own and takes the least of a cell's entries.
template <class Entry>
void SortDigEntries(std::vector<Entry>& entries)
{
    const auto before = [](const Entry& a, const Entry& b) { return a.y != b.y ? a.y > b.y : a.x < b.x; };
    constexpr int32_t kMaxCoordinate = 0xFFFF;
    const bool fits = std::all_of(entries.begin(), entries.end(), [](const Entry& e) {
        return e.x >= 0 && e.y >= 0 && e.x <= kMaxCoordinate && e.y <= kMaxCoordinate;
    });
    constexpr size_t kFewEntries = 64;
    if (!fits || entries.size() < kFewEntries)
    {
        std::sort(entries.begin(), entries.end(), before);
        return;
    }
    const auto key = [](const Entry& e) {
        return (static_cast<uint32_t>(kMaxCoordinate - e.y) << 16) | static_cast<uint32_t>(e.x);
    };
    // The thread's scratch list keeps its size from pass to pass.
    thread_local std::vector<Entry> scratch;
    RadixSortByKey32(entries, scratch, key);
}
} // namespace

void AIManager::SortCandidates()
{
    // A stable order by key: ties keep the order in which the candidates were built. The sort
    // and dig entries were made with the seeds.
    const size_t count = m_candidateSeeds.size();
    // The upper-row rule: a dig job within two cells above another dig job comes first whatever
    // the keys. Each such dig candidate takes the place of the earliest dig candidate below it
    // (lower rows are settled first, so a column of jobs chains upwards) and sorts just before
    // it, the upper row first.
    SortDigEntries(m_digEntries);
    // Row by row, lowest first: when a row is reached the rows below it are settled, so each of
    // their cells keeps the least (key, anchor) of its entries (a cell holds one entry for each
    // dwarf offered its job), and an entry reads the four cells below it once each instead of
    // every entry they hold.
    const auto place = [](const DigEntry& e) { return (static_cast<uint64_t>(e.key) << 32) | e.anchor; };
    // The settled cells, row after row, each row by column; and each settled row's cells.
    struct SettledCell
    {
        int32_t x;
        uint64_t least;
    };
    thread_local std::vector<SettledCell> cells;
    cells.clear();
    m_digRows.clear();
    // The settled cells of a row, as a range of `cells`; empty when the row holds no entry. Only
    // the last two settled rows can be the one or two rows below the row being placed.
    const auto settledRow = [&](int64_t y, size_t& from, size_t& to) {
        from = to = 0;
        for (size_t r = m_digRows.size() > 2 ? m_digRows.size() - 2 : 0; r < m_digRows.size(); ++r)
            if (m_digRows[r][0] == y)
            {
                from = static_cast<size_t>(m_digRows[r][1]);
                to = static_cast<size_t>(m_digRows[r][2]);
            }
    };
    // Grown once to the largest pass; only the moved entries' slots are written and read.
    if (m_entryAnchors.size() < count)
        m_entryAnchors.resize(count);
    bool anyMoved = false;
    for (size_t first = 0; first < m_digEntries.size();)
    {
        const int32_t y = m_digEntries[first].y;
        size_t last = first;
        while (last < m_digEntries.size() && m_digEntries[last].y == y)
            ++last;
        // The row's entries come by column, as the settled cells of each row lie: one cursor into
        // the row below and one into the row two below walk forward with them, instead of a
        // search of those rows for each entry.
        size_t below = 0;
        size_t belowEnd = 0;
        size_t twoBelow = 0;
        size_t twoBelowEnd = 0;
        settledRow(static_cast<int64_t>(y) + 1, below, belowEnd);
        settledRow(static_cast<int64_t>(y) + 2, twoBelow, twoBelowEnd);
        for (size_t n = first; n < last; ++n)
        {
            DigEntry& upper = m_digEntries[n];
            uint64_t own = place(upper);
            const int64_t x = upper.x;
            // Taking the lower (key, anchor) takes the lower one's place: the cells below-left,
            // below and below-right, and the cell two below.
            while (below < belowEnd && cells[below].x < x - 1)
                ++below;
            for (size_t c = below; c < belowEnd && cells[c].x <= x + 1; ++c)
                own = std::min(own, cells[c].least);
            while (twoBelow < twoBelowEnd && cells[twoBelow].x < x)
                ++twoBelow;
            if (twoBelow < twoBelowEnd && cells[twoBelow].x == x)
                own = std::min(own, cells[twoBelow].least);
            upper.key = static_cast<uint32_t>(own >> 32);
            upper.anchor = static_cast<uint32_t>(own);
            if (upper.anchor != upper.index)
            {
                m_sortEntries[upper.index] = {upper.key, upper.index | kMovedEntry};
                m_entryAnchors[upper.index] = upper.anchor;
                anyMoved = true;
            }
        }
        // The row is settled: its cells join, by column.
        const auto rowStart = static_cast<int32_t>(cells.size());
        for (size_t n = first; n < last; ++n)
        {
            const DigEntry& entry = m_digEntries[n];
            if (static_cast<int32_t>(cells.size()) > rowStart && cells.back().x == entry.x)
                cells.back().least = std::min(cells.back().least, place(entry));
            else
                cells.push_back({entry.x, place(entry)});
        }
        m_digRows.push_back({y, rowStart, static_cast<int32_t>(cells.size())});
        first = last;
    }
    // By key, in build order within a key (the sort is stable); a run of one key with a moved
    // entry is then put in the order of (anchor, row, build position).
    RadixSortByKey32(m_sortEntries, m_sortEntriesScratch, [](const SortEntry& entry) { return entry.key; });
    if (anyMoved)
        OrderTiedRuns();
    // Each candidate's full record is made once, in sorted order; the seeds are read in that
    // order, that is at random: the next ones are fetched ahead.
    // They overwrite the last pass's records in place: a job or item named at the same place
    // as before is not counted again (most are, from pass to pass).
    constexpr size_t kAhead = 8;
    std::vector<TaskCandidate>& records = m_formerCandidates;
    records.resize(count);
    for (size_t n = 0; n < count; ++n)
    {
        if (n + kAhead < count)
            __builtin_prefetch(&m_candidateSeeds[m_sortEntries[n + kAhead].index & ~kMovedEntry]);
        const CandidateSeed& seed = m_candidateSeeds[m_sortEntries[n].index & ~kMovedEntry];
        TaskCandidate& candidate = records[n];
        candidate.dwarf = seed.dwarf;
        candidate.carrier = nullptr;
        candidate.key = seed.key;
        candidate.valid = 1;
        if (seed.source & kJobSeed)
        {
            const JobSeed& job = m_jobSeeds[seed.source & ~kJobSeed];
            candidate.task = job.job;
            candidate.item = nullptr;
            candidate.cell = job.cell;
            candidate.storage = job.storage;
            candidate.skillBonus = job.skillBonus;
            candidate.carried = job.carried;
        }
        else
        {
            const DropView& view = m_dropViews[seed.source];
            candidate.task = nullptr;
            candidate.item = view.item;
            candidate.cell = view.cell;
            candidate.storage = CellPos{0, 0};
            candidate.skillBonus = 0;
            candidate.carried = 0;
        }
    }
    m_taskCandidates.swap(records);
}

void AIManager::OrderTiedRuns()
{
    const size_t count = m_sortEntries.size();
    for (size_t first = 0; first < count;)
    {
        const uint32_t key = m_sortEntries[first].key;
        size_t last = first;
        bool moved = false;
        for (; last < count && m_sortEntries[last].key == key; ++last)
            moved = moved || (m_sortEntries[last].index & kMovedEntry) != 0;
        if (moved && last - first > 1)
        {
            m_tieEntries.clear();
            for (size_t n = first; n < last; ++n)
            {
                const uint32_t index = m_sortEntries[n].index & ~kMovedEntry;
                const uint32_t anchor = (m_sortEntries[n].index & kMovedEntry) ? m_entryAnchors[index] : index;
                m_tieEntries.push_back({anchor, m_seedRows[index], index});
            }
            std::sort(m_tieEntries.begin(), m_tieEntries.end(), [](const TieEntry& a, const TieEntry& b) {
                if (a.anchor != b.anchor)
                    return a.anchor < b.anchor;
                return a.y != b.y ? a.y < b.y : a.index < b.index;
            });
            for (size_t n = first; n < last; ++n)
                m_sortEntries[n].index = m_tieEntries[n - first].index;
        }
        first = last;
    }
}

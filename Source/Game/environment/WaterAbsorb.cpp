// The absorption of block water into the ground: connected water grouped into columns, the delay
// of each column set by its floors and the level's humidity, and the due columns losing their top.
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/LevelWaterHooks.h"

#include <cmath>
#include <limits>

// Turns the units on the work list into timed records and counts those down. GroupAllWork repeats
// GroupColumns, which floods one connected body and splits it into columns, and LevelBody, which
// stores a delay and a hold flag for each column in m_records. AbsorbStep runs the delays, clears
// a unit where one ends and puts the column back on the work list for the next round. m_workIndex
// mirrors m_work and m_recordsByColumn mirrors m_records, so each pair has to change together.
void Water::AddWork(const vec2i& unit)
{
    if (!InGrid(unit.x, unit.y))
        return;
    int32_t& at = m_workIndex[static_cast<size_t>(UnitKey(unit.x, unit.y))];
    if (at >= 0)
        return;
    at = static_cast<int32_t>(m_work.size());
    m_work.push_back(unit);
}

// Fills the gap with the last entry, so removal takes constant time but the list keeps no order.
// An unlisted key is ignored.
void Water::RemoveWork(int32_t key)
{
    int32_t& at = m_workIndex[static_cast<size_t>(key)];
    if (at < 0)
        return;
    const size_t index = static_cast<size_t>(at);
    at = -1;
    if (index + 1 != m_work.size())
    {
        m_work[index] = m_work.back();
        m_workIndex[static_cast<size_t>(UnitKey(m_work[index].x, m_work[index].y))] = static_cast<int32_t>(index);
    }
    m_work.pop_back();
}

void Water::GroupColumns(std::vector<ColumnRecord>& columns)
{
    columns.clear();
    if (m_work.empty())
        return;
    const vec2i seed = m_work.front();
    RemoveWork(UnitKey(seed.x, seed.y));
    // A stamp equal to the generation marks a unit already recorded in this group. After a wrap to
    // 0 old stamps could match again, so the table is cleared first.
    if (++m_columnGeneration == 0)
    {
        std::fill(m_columnStamp.begin(), m_columnStamp.end(), 0);
        m_columnGeneration = 1;
    }
    const uint32_t visit = NextVisit();
    m_queue.clear();
    m_visited[static_cast<size_t>(UnitKey(seed.x, seed.y))] = visit;
    m_queue.push_back(UnitKey(seed.x, seed.y));
    for (size_t head = 0; head < m_queue.size(); ++head)
    {
        const int32_t key = m_queue[head];
        const vec2i p(key % m_width, key / m_width);
        RemoveWork(key);
        if (!Filled(p.x, p.y))
            continue;
        if (m_columnStamp[static_cast<size_t>(key)] != m_columnGeneration)
        {
            const int32_t top = ColumnTopHeight(p.x, p.y);
            const int32_t bottom = ColumnBottomHeight(p.x, p.y);
            columns.push_back(ColumnRecord{p.x, top, bottom, 0.0f, false});
            // The column's units leave the work list now rather than by a search of the list
            // once the group is complete: the same units go, in constant time each.
            for (int32_t u = bottom; u <= top; ++u)
            {
                const int32_t k = UnitKey(p.x, u);
                m_columnStamp[static_cast<size_t>(k)] = m_columnGeneration;
                RemoveWork(k);
            }
        }
        const vec2i neighbours[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
        for (size_t i = 0; i < 4; ++i)
        {
            const vec2i& n = neighbours[i];
            const bool blocked = Blocked(n.x, n.y, kNoUnit);
            if (blocked)
            {
                if (i == 3)
                    AddBottomCell(p.x, RowOf(p.y));
                continue;
            }
            uint32_t& seen = m_visited[static_cast<size_t>(UnitKey(n.x, n.y))];
            if (seen == visit)
                continue;
            seen = visit;
            m_queue.push_back(UnitKey(n.x, n.y));
        }
    }
}

void Water::LevelBody(const std::vector<ColumnRecord>& columns)
{
    if (columns.empty())
        return;
    const size_t count = columns.size();
    int64_t sum = 0;
    int32_t open = 0;
    // Only tops with a free cell above enter the mean, which is rounded to the nearest height:
    // tops 5, 5 and 7 give 17 / 3 + 0.5 = 6.17, so level 6, and the columns at 5 are held.
    for (const ColumnRecord& c : columns)
        if (!Filled(c.x, c.top + 1) && !Blocked(c.x, c.top + 1, vec2i(c.x, c.top)))
        {
            sum += c.top;
            ++open;
        }
    // Without an open column no column lies below the mean.
    const int32_t level = open > 0 ? static_cast<int32_t>(std::floor(static_cast<double>(sum) / open + 0.5))
                                   : std::numeric_limits<int32_t>::min();

    m_touchedRecords.clear();
    int32_t impermeable = 0;
    int32_t sandy = 0;
    int32_t ordinary = 0;
    for (const ColumnRecord& c : columns)
    {
        std::vector<int32_t>& listed = m_recordsByColumn[static_cast<size_t>(c.x)];
        size_t found = m_records.size();
        // A column takes over the first record whose heights overlap its own, which avoids a
        // second record for the same water: heights 6 to 9 match a record of 3 to 6, heights 7 to
        // 9 do not.
        for (const int32_t index : listed)
        {
            const ColumnRecord& r = m_records[static_cast<size_t>(index)];
            if (r.bottom <= c.top && c.bottom <= r.top)
            {
                found = static_cast<size_t>(index);
                break;
            }
        }
        if (found == m_records.size())
        {
            listed.push_back(static_cast<int32_t>(found));
            m_records.push_back(ColumnRecord{});
        }
        ColumnRecord& r = m_records[found];
        r.x = c.x;
        r.top = c.top;
        r.bottom = c.bottom;
        m_touchedRecords.push_back(found);
        switch (FloorKind(c.x, c.bottom))
        {
        case 2: ++impermeable; break;
        case 1: ++sandy; break;
        default: ++ordinary; break;
        }
    }
    const LevelWaterHooks::Absorption settings = LevelWaterHooks::GetAbsorption();
    const float n = static_cast<float>(count);
    // Sandy floors weigh three times as much as ordinary ones and impermeable ones nothing, so the
    // divisor runs from 1 (all impermeable) to 4 (all sandy). Two sandy, one ordinary and one
    // impermeable column give 1.5 + 0.25 + 1 = 2.75.
    const float delay = static_cast<float>(settings.waterAbsorb) /
                        (3.0f * static_cast<float>(sandy) / n + static_cast<float>(ordinary) / n + 1.0f);
    const bool allImpermeable = impermeable == static_cast<int32_t>(count);
    for (const size_t index : m_touchedRecords)
    {
        ColumnRecord& r = m_records[index];
        r.delay = r.top > r.bottom ? delay : settings.smallWARatio * delay;
        // AbsorbStep does not count a held record down; it waits until a regrouping frees it. A
        // wholly impermeable floor holds only columns taller than one unit by this rule.
        r.hold = (allImpermeable && r.top > r.bottom) || r.top < level;
        if (r.top <= m_deadline)
            r.hold = true;
    }
}

void Water::GroupAllWork()
{
    while (!m_work.empty())
    {
        GroupColumns(m_columns);
        LevelBody(m_columns);
    }
}

void Water::AbsorbStep(float dt)
{
    bool fired = false;
    for (size_t i = 0; i < m_records.size();)
    {
        ColumnRecord& r = m_records[i];
        if (r.hold)
        {
            ++i;
            continue;
        }
        r.delay -= dt;
        if (r.delay > 0.0f)
        {
            ++i;
            continue;
        }
        int32_t top = r.top;
        if (Filled(r.x, top))
            top = ColumnTopHeight(r.x, top);
        ClearUnit(r.x, top);
        AddWork(vec2i(r.x, r.bottom));
        fired = true;
        // The last record takes this place and is examined next.
        std::vector<int32_t>& listed = m_recordsByColumn[static_cast<size_t>(r.x)];
        // The old index goes before the last record is renumbered to i. The other way round, a
        // last record in the same column would lose its new index too.
        std::erase(listed, static_cast<int32_t>(i));
        const size_t last = m_records.size() - 1;
        if (i != last)
        {
            std::vector<int32_t>& moved = m_recordsByColumn[static_cast<size_t>(m_records[last].x)];
            for (int32_t& index : moved)
                if (index == static_cast<int32_t>(last))
                    index = static_cast<int32_t>(i);
            m_records[i] = m_records[last];
        }
        m_records.pop_back();
    }
    // Regrouping waits for the end of the loop because LevelBody adds to and rewrites m_records,
    // which would upset the indices and the reference used above.
    if (fired)
        GroupAllWork();
}

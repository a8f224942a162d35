// The container of the world's timed block removals.
#include "Source/Game/world/TimedRemovals.h"

void TimedRemovals::Insert(const WorldTimedRemoval& record)
{
    // The position offered is the one a new record would take. When the index is already known,
    // emplace leaves its entry alone and it names the old record's position.
    const auto [it, added] = m_positions.emplace(record.index, static_cast<int32_t>(m_records.size()));
    if (added)
        m_records.push_back(record);
    else
        m_records[static_cast<size_t>(it->second)] = record;
}

WorldTimedRemoval* TimedRemovals::Find(int32_t gridIndex)
{
    // The pointer goes into the vector, so a later Insert or RemoveAt can leave it dangling.
    const auto it = m_positions.find(gridIndex);
    return it == m_positions.end() ? nullptr : &m_records[static_cast<size_t>(it->second)];
}

const WorldTimedRemoval* TimedRemovals::Find(int32_t gridIndex) const
{
    const auto it = m_positions.find(gridIndex);
    return it == m_positions.end() ? nullptr : &m_records[static_cast<size_t>(it->second)];
}

int32_t TimedRemovals::PositionOf(int32_t gridIndex) const
{
    const auto it = m_positions.find(gridIndex);
    return it == m_positions.end() ? -1 : it->second;
}

void TimedRemovals::RemoveAt(size_t position)
{
    if (position >= m_records.size())
        return;
    // The map entry goes first, because its key is read from the record.
    m_positions.erase(m_records[position].index);
    m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(position));
    const int32_t removed = static_cast<int32_t>(position);
    // Taking out position 1 of four turns the later positions 2 and 3 into 1 and 2.
    for (auto& entry : m_positions)
        if (entry.second > removed)
            --entry.second;
}

void TimedRemovals::clear()
{
    m_records.clear();
    m_positions.clear();
}

// The container of the world's cell marks.
#include "Source/Game/world/CellMarks.h"

#include <stdexcept>

// Keeps a deque of marks, a parallel list of grid indices and a map from grid index to position in
// step. Lookups go through the map, and operator[] and Remove must change all three together, or
// positions point at the wrong marks.
CellMark* CellMarks::Find(int32_t gridIndex)
{
    const auto it = m_positions.find(gridIndex);
    return it == m_positions.end() ? nullptr : &m_marks[static_cast<size_t>(it->second)];
}

const CellMark* CellMarks::Find(int32_t gridIndex) const
{
    const auto it = m_positions.find(gridIndex);
    return it == m_positions.end() ? nullptr : &m_marks[static_cast<size_t>(it->second)];
}

CellMark& CellMarks::operator[](int32_t gridIndex)
{
    if (CellMark* mark = Find(gridIndex))
        return *mark;
    if (m_keptPositions.empty())
        m_positions.emplace(gridIndex, static_cast<int32_t>(m_marks.size()));
    else
    {
        Positions::node_type entry = std::move(m_keptPositions.back());
        m_keptPositions.pop_back();
        // A map key can be changed only while its node is outside the map; reusing the node saves
        // an allocation.
        entry.key() = gridIndex;
        entry.mapped() = static_cast<int32_t>(m_marks.size());
        m_positions.insert(std::move(entry));
    }
    m_gridIndices.push_back(gridIndex);
    CellMark& mark = m_marks.emplace_back();
    mark.index = gridIndex;
    return mark;
}

CellMark& CellMarks::at(int32_t gridIndex)
{
    if (CellMark* mark = Find(gridIndex))
        return *mark;
    throw std::out_of_range("no cell mark at the grid index");
}

const CellMark& CellMarks::at(int32_t gridIndex) const
{
    if (const CellMark* mark = Find(gridIndex))
        return *mark;
    throw std::out_of_range("no cell mark at the grid index");
}

void CellMarks::Remove(int32_t gridIndex)
{
    const auto it = m_positions.find(gridIndex);
    if (it == m_positions.end())
        return;
    // Copied first, because extracting the entry invalidates the iterator.
    const int32_t position = it->second;
    m_keptPositions.push_back(m_positions.extract(it));
    m_marks.erase(m_marks.begin() + position);
    m_gridIndices.erase(m_gridIndices.begin() + position);
    // Closes the gap in the positions: after position 1 of 0, 1, 2 is removed, the entry holding 2
    // must hold 1.
    for (auto& entry : m_positions)
        if (entry.second >= position)
            --entry.second;
}

void CellMarks::clear()
{
    m_marks.clear();
    m_gridIndices.clear();
    m_positions.clear();
}

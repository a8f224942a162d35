// A set of cells kept as one bit per cell over a bounding box, for the membership tests of the
// room evaluation: a room's cells can run into thousands, and a linear search per test would make
// the frame that finishes a search walk them millions of times.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class RoomCellSet
{
public:
    // Room for the bounding box of the cells (and of the further cells); marks the cells when
    // `mark` is set.
    RoomCellSet(const std::vector<CellPos>& cells, bool mark, const std::vector<CellPos>& further = {})
    {
        bool any = false;
        for (const std::vector<CellPos>* list : {&cells, &further})
            for (const CellPos& c : *list)
            {
                if (!any)
                    m_min = m_max = c;
                any = true;
                m_min.x = std::min(m_min.x, c.x);
                m_min.y = std::min(m_min.y, c.y);
                m_max.x = std::max(m_max.x, c.x);
                m_max.y = std::max(m_max.y, c.y);
            }
        if (!any)
            return;
        m_width = static_cast<int64_t>(m_max.x) - m_min.x + 1;
        m_bits.assign(static_cast<size_t>(m_width * (static_cast<int64_t>(m_max.y) - m_min.y + 1)), false);
        if (mark)
            for (const CellPos& c : cells)
                Add(c);
    }

    // Marks the cell; a cell outside the box is not kept.
    void Add(const CellPos& c)
    {
        if (Inside(c))
            m_bits[Index(c)] = true;
    }
    bool Has(const CellPos& c) const { return Inside(c) && m_bits[Index(c)]; }

private:
    bool Inside(const CellPos& c) const
    {
        return !m_bits.empty() && c.x >= m_min.x && c.y >= m_min.y && c.x <= m_max.x && c.y <= m_max.y;
    }
    size_t Index(const CellPos& c) const
    {
        return static_cast<size_t>((static_cast<int64_t>(c.y) - m_min.y) * m_width + (c.x - m_min.x));
    }

    CellPos m_min, m_max;
    int64_t m_width = 0;
    std::vector<bool> m_bits;
};

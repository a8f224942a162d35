// The dig_tunnel requirement.
#include "Source/Game/quests/QuestRequireDigTunnel.h"

#include "Source/Game/hud/Messager.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cstdlib>

// Gathers the distinct dug cells of the listed block types and searches them for a connected group
// as long as the series. OnEvent adds the cell, trims the list if it has grown too long, and
// stores the answer of LargestGroup in m_progress. The goal is m_series, not a count from the
// element. The cells are saved too, so a half-dug tunnel can be continued after loading.
void QuestRequireDigTunnel::Load(const TiXmlElement* element)
{
    QuestRequireDataBlocks::Load(element);
    m_series = XmlParam::GetInt(element, "series", 0);
}

void QuestRequireDigTunnel::AddCell(const vec2i& cell)
{
    // A cell held twice would inflate a group: two copies joined to one neighbour would count as
    // three.
    if (std::find(m_cells.begin(), m_cells.end(), cell) == m_cells.end())
        m_cells.push_back(cell);
}

int32_t QuestRequireDigTunnel::LargestGroup() const
{
    // Marks the cells already assigned to a group, so each group is walked once, from its first
    // cell in the list.
    std::vector<uint8_t> grouped(m_cells.size(), 0);
    std::vector<size_t> open;
    int32_t largest = 0;
    for (size_t start = 0; start < m_cells.size(); ++start)
    {
        if (grouped[start])
            continue;
        grouped[start] = 1;
        open.assign(1, start);
        int32_t size = 0;
        while (!open.empty())
        {
            const vec2i cell = m_cells[open.back()];
            open.pop_back();
            // Stopping here caps the answer: with a series of 5, a group of 8 cells gives 5.
            if (++size >= m_series)
                return m_series;
            for (size_t other = 0; other < m_cells.size(); ++other)
            {
                const vec2i& c = m_cells[other];
                // Only a distance of exactly 1 joins two cells: (3,4) and (4,4) are joined, while
                // the diagonal (3,4) and (4,5) has distance 2. The 64-bit differences cannot
                // overflow for far apart coordinates.
                if (!grouped[other] &&
                    std::abs(static_cast<int64_t>(c.x) - cell.x) + std::abs(static_cast<int64_t>(c.y) - cell.y) == 1)
                {
                    // Marked when pushed, not when popped, so a cell that borders two members of
                    // the group is not counted twice.
                    grouped[other] = 1;
                    open.push_back(other);
                }
            }
        }
        largest = std::max(largest, size);
    }
    return largest;
}

bool QuestRequireDigTunnel::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    int32_t index = -1;
    vec2i cell;
    if (code != QuestEventCode::DigBlock || !Children(data, values) || !IntAt(values, 0, index) ||
        !CellAt(values, 1, cell) || !ListsBlockType(index))
        return false;
    AddCell(cell);
    // The 301st cell triggers the trim: positions 1 to 10 go and 291 cells remain. The first cell
    // and the one just added are kept.
    if (m_cells.size() > kMaxCells)
        m_cells.erase(m_cells.begin() + 1, m_cells.begin() + 1 + kTrimmedCells);
    // Recomputed from the kept cells on each matching dig, so the progress can fall after a trim.
    m_progress = LargestGroup();
    if (m_progress < m_series)
        return false;
    Messager::AddMessage(String("QuestRequireDigTunnel executed"), -1, -1);
    return true;
}

bool QuestRequireDigTunnel::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_cells.size()));
    for (const vec2i& cell : m_cells)
    {
        ok = FileUtils::WriteInt(stream, cell.x) && ok;
        ok = FileUtils::WriteInt(stream, cell.y) && ok;
    }
    // The series sits between the cells and the counters, and LoadState reads it at that same
    // place.
    ok = FileUtils::WriteInt(stream, m_series) && ok;
    ok = SaveCounters(stream) && ok;
    return QuestRequireDataBlocks::SaveState(stream) && ok;
}

bool QuestRequireDigTunnel::LoadState(IByteStream& stream)
{
    RecordIo io = RecordIo::Reader(stream);
    int32_t count = 0;
    // Each cell takes 8 bytes, two int32 coordinates.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 8))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        vec2i cell;
        if (!io.Int(cell.x).Int(cell.y).Ok())
            return false;
        AddCell(cell);
    }
    return io.Int(m_series).Ok() && LoadCounters(stream) && QuestRequireDataBlocks::LoadState(stream);
}

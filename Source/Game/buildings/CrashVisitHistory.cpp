// The broken cells, their visits and their record.
#include "Source/Game/buildings/CrashVisitHistory.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/IWorldCrashHistory.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"

#include <algorithm>
#include <limits>

namespace
{
// The world's block breaking reaches the history of the running game, made on first use.
void RecordWorldCrash(const World& world, const CellPos& cell)
{
    CrashVisitHistory::Instance()->RecordCrash(*IGameWorld::Of(&world), cell);
}

// The comma expression installs the hook while the program's statics are initialised, then yields
// true for the constant.
const bool kCrashHookInstalled = (IWorldCrashHistory::Install(&RecordWorldCrash), true);
} // namespace

CrashVisitHistory::CrashVisitHistory()
{
    (void)kCrashHookInstalled;
    m_entries.reserve(10);
}

int32_t CrashVisitHistory::FindSlot(int32_t gridIndex) const
{
    // Indices inside the reserved grid are looked up in the vector alone; negative or larger ones
    // go to the map. AddSlot must divide them in the same way.
    if (gridIndex >= 0 && static_cast<size_t>(gridIndex) < m_cellSlots.size())
        return m_cellSlots[static_cast<size_t>(gridIndex)];
    const auto known = m_otherSlots.find(gridIndex);
    return known == m_otherSlots.end() ? -1 : known->second;
}

void CrashVisitHistory::AddSlot(int32_t gridIndex, int32_t slot)
{
    if (gridIndex >= 0 && static_cast<size_t>(gridIndex) < m_cellSlots.size())
    {
        int32_t& cellSlot = m_cellSlots[static_cast<size_t>(gridIndex)];
        // The first slot wins, as emplace does for the map below.
        if (cellSlot < 0)
            cellSlot = slot;
        return;
    }
    m_otherSlots.emplace(gridIndex, slot);
}

void CrashVisitHistory::ReserveCells(int32_t cellCount)
{
    if (cellCount <= 0 || static_cast<size_t>(cellCount) <= m_cellSlots.size())
        return;
    // Slots already given keep their values; only the added cells start at -1.
    m_cellSlots.resize(static_cast<size_t>(cellCount), -1);
    // And room for the entries of the cells a colony breaks in a long game, made with the slots.
    m_entries.reserve(std::min(static_cast<size_t>(cellCount), kEntriesRoom));
    // The slots of the map that the grid now covers move into it.
    for (auto it = m_otherSlots.begin(); it != m_otherSlots.end();)
    {
        // FindSlot no longer asks the map for these indices, so a slot left there would be lost
        // and its cell entered a second time.
        if (it->first >= 0 && it->first < cellCount)
        {
            m_cellSlots[static_cast<size_t>(it->first)] = it->second;
            it = m_otherSlots.erase(it);
        }
        else
            ++it;
    }
}

void CrashVisitHistory::RecordCrash(const CellPos& cell, int32_t gridIndex)
{
    m_lastCrash = cell;
    if (const int32_t known = FindSlot(gridIndex); known >= 0)
    {
        // Overwritten in place, because the slots refer to positions in the list.
        m_entries[static_cast<size_t>(known)] = Entry{WorldClock, gridIndex};
        return;
    }
    // The size before the push is the position the new entry will get.
    AddSlot(gridIndex, static_cast<int32_t>(m_entries.size()));
    m_entries.push_back(Entry{WorldClock, gridIndex});
}

void CrashVisitHistory::RecordCrash(const IGameWorld& world, const CellPos& cell)
{
    // Multiplied in 64 bits: 65536 by 65536 cells would overflow an int32_t. A grid too large for
    // one reserves nothing, and the map takes its indices.
    const int64_t cells = static_cast<int64_t>(world.GetWidth()) * world.GetHeight();
    if (cells > 0 && cells <= std::numeric_limits<int32_t>::max())
        ReserveCells(static_cast<int32_t>(cells));
    RecordCrash(cell, world.CellToIndex(cell.x, cell.y));
}

void CrashVisitHistory::Touch(int32_t gridIndex)
{
    if (const int32_t known = FindSlot(gridIndex); known >= 0)
        m_entries[static_cast<size_t>(known)].time = WorldClock;
}

void CrashVisitHistory::Touch(const IGameWorld& world, const CellPos& cell)
{
    Touch(world.CellToIndex(cell.x, cell.y));
}

bool CrashVisitHistory::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_entries.size()));
    // The writes stand before "ok", so an earlier failure is remembered without skipping the later
    // entries or the end marker.
    for (const Entry& entry : m_entries)
        ok = FileUtils::WriteFloat32(stream, entry.time) && FileUtils::WriteInt(stream, entry.index) && ok;
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}

bool CrashVisitHistory::LoadState(IByteStream& stream)
{
    // Filled rather than cleared, so the grid's reserved size survives the load.
    std::fill(m_cellSlots.begin(), m_cellSlots.end(), -1);
    m_otherSlots.clear();
    m_entries.clear();
    int32_t count = 0;
    // An entry takes 8 bytes, a float and an int: a count of 100 needs 800 bytes left. Checked
    // before the loop, so a false count adds no entries.
    if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, 8))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        float stored = 0.0f;
        int32_t index = 0;
        if (!FileUtils::ReadFloat32(stream, stored) || !FileUtils::ReadInt(stream, index))
            return false;
        // A cell named twice keeps both entries (saved again as read); its first one is refreshed.
        AddSlot(index, static_cast<int32_t>(m_entries.size()));
        // For the indices 7, 9, 7 the list gets three entries while 7 keeps slot 0, so a later
        // Touch of 7 changes entry 0 and not entry 2.
        m_entries.push_back(Entry{WorldClock, index});
    }
    int32_t end = 0;
    // The result depends on the marker being readable, not on its value.
    return FileUtils::ReadInt(stream, end);
}

// The broken cells, their visits and their record.
#include "Source/Game/buildings/CrashVisitHistory.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/IWorldCrashHistory.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"

namespace
{
// The world's block breaking reaches the history of the running game, made on first use.
void RecordWorldCrash(const World& world, const CellPos& cell)
{
    CrashVisitHistory::Instance()->RecordCrash(*IGameWorld::Of(&world), cell);
}

const bool kCrashHookInstalled = (IWorldCrashHistory::Install(&RecordWorldCrash), true);
} // namespace

CrashVisitHistory::CrashVisitHistory()
{
    (void)kCrashHookInstalled;
    m_entries.reserve(10);
}

void CrashVisitHistory::RecordCrash(const CellPos& cell, int32_t gridIndex)
{
    m_lastCrash = cell;
    const auto known = m_slots.find(gridIndex);
    if (known != m_slots.end())
    {
        m_entries[static_cast<size_t>(known->second)] = Entry{WorldClock, gridIndex};
        return;
    }
    m_slots.emplace(gridIndex, static_cast<int32_t>(m_entries.size()));
    m_entries.push_back(Entry{WorldClock, gridIndex});
}

void CrashVisitHistory::RecordCrash(const IGameWorld& world, const CellPos& cell)
{
    RecordCrash(cell, world.CellToIndex(cell.x, cell.y));
}

void CrashVisitHistory::Touch(int32_t gridIndex)
{
    const auto known = m_slots.find(gridIndex);
    if (known != m_slots.end())
        m_entries[static_cast<size_t>(known->second)].time = WorldClock;
}

void CrashVisitHistory::Touch(const IGameWorld& world, const CellPos& cell)
{
    Touch(world.CellToIndex(cell.x, cell.y));
}

bool CrashVisitHistory::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_entries.size()));
    for (const Entry& entry : m_entries)
        ok = FileUtils::WriteFloat32(stream, entry.time) && FileUtils::WriteInt(stream, entry.index) && ok;
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}

bool CrashVisitHistory::LoadState(IByteStream& stream)
{
    m_slots.clear();
    m_entries.clear();
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, 8))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        float stored = 0.0f;
        int32_t index = 0;
        if (!FileUtils::ReadFloat32(stream, stored) || !FileUtils::ReadInt(stream, index))
            return false;
        // A cell named twice keeps both entries (saved again as read); its first one is refreshed.
        m_slots.emplace(index, static_cast<int32_t>(m_entries.size()));
        m_entries.push_back(Entry{WorldClock, index});
    }
    int32_t end = 0;
    return FileUtils::ReadInt(stream, end);
}

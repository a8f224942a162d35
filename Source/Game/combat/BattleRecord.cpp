// The combat record of a creature: the given-up and flee lists, the target's id, the candidate
// count, the attackable record, then the creature record.
#include "Source/Game/combat/Battle.h"

#include "Source/Game/objects/WorldClock.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/IByteStream.h"
#include "core/SaveVersion.h"

#include <string>

namespace
{
// The end value of the record; read and not compared.
constexpr int32_t kRecordEnd = 0x7FFFFFFF;
// Bytes of one list entry at the current version: the id and the cell.
constexpr int kEntryBytes = 8 + 4 + 4;

void WriteList(IByteStream& stream, const std::vector<Battle::MemoryEntry>& list)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(list.size()));
    for (const Battle::MemoryEntry& entry : list)
    {
        FileUtils::WriteRaw64(stream, entry.id);
        FileUtils::WriteInt(stream, entry.cell.x);
        FileUtils::WriteInt(stream, entry.cell.y);
    }
}

// Reads a list; each entry is handed to keep. A count that the rest of the stream cannot hold
// fails the read before anything is kept.
template <typename Keep>
bool ReadList(IByteStream& stream, int version, Keep keep)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    const int entryBytes = version >= SaveVersion::kObjectId64 ? kEntryBytes : kEntryBytes - 4;
    if (!FileUtils::CountFits(stream, count, entryBytes))
    {
        CoreServices::Log(CoreServices::kError,
                          "Battle::LoadState: a list of " + std::to_string(count) + " entries does not fit the record");
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        uint64_t id = 0;
        vec2i cell;
        if (!FileUtils::ReadId64(stream, id, version) || !FileUtils::ReadInt(stream, cell.x) ||
            !FileUtils::ReadInt(stream, cell.y))
            return false;
        keep(id, cell);
    }
    return true;
}
} // namespace

void Battle::SaveState(IByteStream& stream)
{
    WriteList(stream, m_ignoreList);
    WriteList(stream, m_fleeList);
    // A creature loaded and saved again before its first cycle keeps the target it has not yet
    // found again.
    const IEnemyBase* target = GetAttackTarget();
    FileUtils::WriteRaw64(stream, target ? target->GetNetworkId() : (m_resetPending ? m_targetId : 0));
    FileUtils::WriteInt(stream, m_candidateCount);
    FileUtils::WriteInt(stream, kRecordEnd);
    SaveEnemyState(stream);
    AI::SaveState(stream);
}

bool Battle::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // The project's files written before the record came carry the creature record alone.
    const bool hasRecord = version < SaveVersion::kCombatRecordMissing || version >= SaveVersion::kCombatRecord;
    if (hasRecord)
    {
        if (version >= SaveVersion::kCombatLists)
        {
            // The given-up entries are dropped; the flee entries come back without an object.
            const Config* config = Config::InstanceIfExists();
            const float keep = config ? config->doagaintime : 0.0f;
            std::vector<MemoryEntry> flee;
            if (!ReadList(stream, version, [](uint64_t, const vec2i&) {}) ||
                !ReadList(stream, version, [&flee, keep](uint64_t id, const vec2i& cell) {
                    flee.push_back(MemoryEntry{id, nullptr, cell, WorldClock, keep});
                }))
                return false;
            uint64_t targetId = 0;
            if (!FileUtils::ReadId64(stream, targetId, version))
                return false;
            m_ignoreList.clear();
            m_fleeList = std::move(flee);
            SetAttackTarget(nullptr);
            m_targetId = targetId;
        }
        int32_t candidates = 0;
        int32_t end = 0;
        if (!FileUtils::ReadInt(stream, candidates) || !FileUtils::ReadInt(stream, end))
            return false;
        m_candidateCount = candidates;
        if (version >= SaveVersion::kCombatEnemyRecord && !LoadEnemyState(stream))
            return false;
    }
    // The first cycle finds the target again by its id; an id that names nothing is dropped then.
    m_resetPending = true;
    return AI::LoadState(stream);
}

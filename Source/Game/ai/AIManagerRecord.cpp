// The job list's record in the world file: jobs, dwarves, counters and the crafting queue.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "framework/engDateTime.h"

#include <algorithm>

namespace
{
// The least size of a job entry in any version: two empty name lengths, the cell, the layer, the
// hold time, two bytes, the type, a byte, the worker and target indices.
constexpr int kJobEntryMinBytes = 4 + 4 + 8 + 4 + 4 + 1 + 1 + 4 + 1 + 4 + 4;
// The least size of a crafting-queue entry: workplace, product, time and a 4-byte group.
constexpr int kVoduvOrderMinBytes = 4 + 4 + 4 + 4;
// The cell flag of a light that has burnt out (the relight job's reason to exist).
constexpr uint16_t kBurntOutLight = CellFlags::kAlternate;

template <class T>
int32_t RecordIndexOf(const std::vector<T>& list, const void* item)
{
    if (!item)
        return -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (static_cast<const void*>(&*list[i]) == item)
            return static_cast<int32_t>(i);
    return -1;
}

// A 64-bit id: 8 bytes from kObjectId64 on, 4 bytes with a zero high half before.
bool MoveRecordId(RecordIo& io, uint64_t& id, int since)
{
    if (!io.Ok())
        return false;
    if (io.IsWriting())
        return FileUtils::WriteRaw64(io.Stream(), id);
    if (FileUtils::GetLoadVersion() < since)
        return true;
    return FileUtils::ReadId64(io.Stream(), id);
}

// The fields of a job entry that both directions share, in the record's order. The names, the
// worker and the target are resolved by the caller.
bool MoveJobEntry(RecordIo& io, CharTask& job, String& resourceName, String& blockName, int32_t& workerIndex,
                  int32_t& targetIndex)
{
    io.Text(resourceName).Text(blockName);
    io.Int(job.cell.x).Int(job.cell.y).Int(job.layer).Float(job.holdTime);
    io.Byte(job.active).Byte(job.collectBlocked);
    int32_t type = static_cast<int32_t>(job.type);
    io.Int(type).Byte(job.keepMarker);
    job.type = static_cast<uint32_t>(type);
    io.Int(job.serviceValue, SaveVersion::kJobServiceValue);
    io.Int(workerIndex).Int(targetIndex);
    if (!MoveRecordId(io, job.objectId, SaveVersion::kJobObjectId))
        return false;
    io.Int(job.workplace, SaveVersion::kJobWorkplace);
    return io.Ok();
}

// The product of a crafting-queue entry: its name from kNamesNotHashes on; older files hold a
// 64-bit key resolved through the definitions' save hash, and before that the resource index.
bool MoveOrderProduct(RecordIo& io, int32_t& resource)
{
    IByteStream& stream = io.Stream();
    if (io.IsWriting())
        return FileUtils::WriteString(stream, VoduvResource::GetNameTextAt(resource).c_str());
    const int version = FileUtils::GetLoadVersion();
    if (version >= SaveVersion::kNamesNotHashes)
    {
        std::string name;
        if (!FileUtils::ReadString(stream, name))
            return false;
        const VoduvResource* found = name.empty() ? nullptr : VoduvResource::FindByName(HashString(name));
        resource = found ? found->index : -1;
        return true;
    }
    if (version >= SaveVersion::kCraftQueueProductKey)
    {
        uint64_t key = 0;
        if (!FileUtils::ReadRaw64(stream, key))
            return false;
        const VoduvResource* found = key >> 32 ? nullptr : VoduvResource::FindBySaveHash(static_cast<uint32_t>(key));
        resource = found ? found->index : -1;
        return true;
    }
    int32_t index = -1;
    if (!FileUtils::ReadInt(stream, index))
        return false;
    resource = VoduvResource::Get(index) ? index : -1;
    return true;
}

bool MoveVoduvOrder(RecordIo& io, AIManager::VoduvOrder& order)
{
    io.Int(order.workplace);
    if (!io.Ok() || !MoveOrderProduct(io, order.resource))
        return false;
    io.Float(order.time).Float(order.progress, SaveVersion::kCraftQueueProgress);
    if (!MoveRecordId(io, order.group, 0))
        return false;
    io.Byte(order.started, SaveVersion::kCraftQueueStarted).Int(order.value, SaveVersion::kCraftQueueStarted);
    return io.Ok();
}
} // namespace

void AIManager::SetWorkerStateIo(WorkerStateIo save, WorkerStateIo load)
{
    s_saveWorkerState = save;
    s_loadWorkerState = load;
}

void AIManager::ClearDwarfLists()
{
    m_workers.clear();
    m_taskWorkers.clear();
    m_workerCells.Invalidate();
    m_candidates.clear();
}

bool AIManager::SaveState(IByteStream& stream) const
{
    // The presets go to their own file, written with the save's other files off the frame; a
    // failure there leaves the world file whole.
    m_presets.SaveLater();
    const World* world = CurrentWorld;
    RecordIo io = RecordIo::Writer(stream);
    int32_t savedInt = m_record.savedInt;
    int32_t jobCount = static_cast<int32_t>(m_tasks.size());
    io.Int(savedInt).Int(jobCount);
    for (const Ref<CharTask>& task : m_tasks)
    {
        CharTask& job = *task;
        String resourceName = VoduvResource::GetNameTextAt(job.placeResource);
        const BlockType* block = world ? world->GetBlockType(job.removeBlock) : nullptr;
        String blockName = block ? block->name.Text() : String();
        int32_t workerIndex = RecordIndexOf(m_workers, job.worker);
        int32_t targetIndex = world && job.GetEntity() ? RecordIndexOf(world->GetItemEntities(), job.GetEntity()) : -1;
        MoveJobEntry(io, job, resourceName, blockName, workerIndex, targetIndex);
    }
    int32_t dwarfCounter = m_recordedWorkers;
    io.Int(dwarfCounter);
    bool ok = io.Ok() && SaveWorkerEntries(stream);
    RecordIo tail = RecordIo::Writer(stream);
    uint8_t pending = m_record.lastDugPending;
    CellPos lastDug = m_record.lastDugCell;
    // The dwarf of the last dug cell is always written as none.
    int32_t lastDugWorker = -1;
    int32_t secondSavedInt = m_record.secondSavedInt;
    int32_t reviveCount = m_record.reviveCount;
    int32_t queueCount = static_cast<int32_t>(m_voduvOrders.size());
    tail.Byte(pending).Int(lastDug.x).Int(lastDug.y).Int(lastDugWorker).Int(secondSavedInt).Int(reviveCount);
    tail.Int(queueCount);
    for (const VoduvOrder& entry : m_voduvOrders)
    {
        VoduvOrder order = entry;
        MoveVoduvOrder(tail, order);
    }
    float countdown = m_record.respawnCountdown;
    int32_t numberCounter = m_record.dwarfNumberCounter;
    int32_t deathCounter = m_record.deathCounter;
    tail.Float(countdown).Int(numberCounter).Int(deathCounter);
    ok = ok && tail.Ok() && SaveCreatureBlock(stream);
    engDateTime now;
    now.Now();
    return FileUtils::WriteInt(stream, now.ToTimestamp()) && ok;
}

bool AIManager::LoadState(IByteStream& stream)
{
    m_presets.Load();
    ClearDwarfLists();
    RecordIo io = RecordIo::Reader(stream);
    std::vector<std::pair<CharTask*, int32_t>> workerIndices;
    if (!io.Int(m_record.savedInt, SaveVersion::kJobSavedInt).Ok() || !LoadJobEntries(stream, workerIndices))
        return false;
    if (!FileUtils::ReadInt(stream, m_recordedWorkers))
        return false;
    std::vector<Worker*> read;
    const bool workersRead = LoadWorkerEntries(stream, read);
    // Jobs name their dwarf by its place among the record's entries; a dwarf released again, or an
    // index outside the entries, gives none.
    for (const auto& [task, index] : workerIndices)
        task->worker =
            index >= 0 && static_cast<size_t>(index) < read.size() ? read[static_cast<size_t>(index)] : nullptr;
    if (!workersRead)
        return false;
    RecordIo tail = RecordIo::Reader(stream);
    int32_t lastDugWorker = -1;
    tail.Byte(m_record.lastDugPending).Int(m_record.lastDugCell.x).Int(m_record.lastDugCell.y).Int(lastDugWorker);
    tail.Int(m_record.secondSavedInt).Int(m_record.reviveCount);
    if (!tail.Ok())
        return false;
    m_record.lastDugWorker = lastDugWorker >= 0 && static_cast<size_t>(lastDugWorker) < m_workers.size()
                                 ? m_workers[static_cast<size_t>(lastDugWorker)]
                                 : nullptr;
    m_voduvOrders.clear();
    if (FileUtils::GetLoadVersion() >= SaveVersion::kJobCraftQueue && !LoadVoduvOrders(stream))
        return false;
    if (FileUtils::GetLoadVersion() >= SaveVersion::kJobRespawnCountdown)
    {
        if (!tail.Float(m_record.respawnCountdown).Ok())
            return false;
        if (m_record.respawnCountdown <= 0.0f && AnyWorkerWaitingToRespawn())
            m_record.respawnCountdown = Config::Instance()->respawnworkertimefreq;
    }
    tail.Int(m_record.dwarfNumberCounter, SaveVersion::kJobDwarfCounters)
        .Int(m_record.deathCounter, SaveVersion::kJobDwarfCounters);
    if (!tail.Ok() || !LoadCreatureBlock(stream))
        return false;
    m_record.saveTime = 0;
    return tail.Int(m_record.saveTime, SaveVersion::kJobSaveTime).Ok();
}

bool AIManager::LoadJobEntries(IByteStream& stream, std::vector<std::pair<CharTask*, int32_t>>& workerIndices)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kJobEntryMinBytes))
        return false;
    World* world = CurrentWorld;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<CharTask> job(new CharTask(0, 0, 0));
        String resourceName;
        String blockName;
        int32_t workerIndex = -1;
        int32_t targetIndex = -1;
        RecordIo io = RecordIo::Reader(stream);
        if (!MoveJobEntry(io, *job, resourceName, blockName, workerIndex, targetIndex))
            return false;
        const VoduvResource* resource =
            resourceName.empty() ? nullptr : VoduvResource::FindByName(HashString(resourceName));
        job->placeResource = resource ? resource->index : -1;
        job->removeBlock = world && !blockName.empty() ? world->FindBlockTypeIndex(HashString(blockName)) : -1;
        if (world && targetIndex >= 0 && static_cast<size_t>(targetIndex) < world->GetItemEntities().size())
            job->SetEntity(world->GetItemEntities()[static_cast<size_t>(targetIndex)].Get());
        if (job->Matches(CharTask::kShear | CharTask::kFree | CharTask::kServeDevice))
            continue;
        if (job->Matches(CharTask::kBurnLight) &&
            !(world && world->IsInside(job->cell) && (world->GetCellFlags(job->cell.x, job->cell.y) & kBurntOutLight)))
            continue;
        ListJob(job);
        workerIndices.emplace_back(job.Get(), workerIndex);
    }
    return true;
}

bool AIManager::LoadVoduvOrders(IByteStream& stream)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kVoduvOrderMinBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        VoduvOrder order;
        RecordIo io = RecordIo::Reader(stream);
        if (!MoveVoduvOrder(io, order))
            return false;
        m_voduvOrders.push_back(order);
    }
    return true;
}

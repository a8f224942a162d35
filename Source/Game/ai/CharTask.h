// A job of the colony: one record at a grid cell that a dwarf will take.
// The fields follow the job list's record; the job system's passes (assignment, upkeep, holds,
// saving) that read and write them are the job manager's (AIManager*.cpp).
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/TaskAttributes.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BlockPool.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"

#include <cstdint>
#include <memory>
#include <vector>

class PathContainer;
class PathMaker;
class Worker;

class CharTask : public ReferenceCount, public TaskAttributes
{
public:
    // A dwarf's collect claim makes a job record each time: their storage is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<CharTask>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<CharTask>::Give(block, size); }

    // Adds the dwarf to one of a job's lists of dwarves (refusedBy, waitingWorkers) unless it is
    // listed. A list's first entry takes the storage of a kept list (one a job that went left, or
    // one kept for the colony), so that the lists of jobs that dwarves fail one after the other
    // allocate nothing while the colony works.
    static void ListWorkerOnce(std::vector<Worker*>& list, Worker* dwarf);
    // Keeps, on the calling thread, at least count empty lists with room for every dwarf of a colony
    // of this many (at least 64): called as dwarves join, so that the lists never grow at work.
    static void KeepWorkerLists(size_t count, size_t colony);
    // The empty lists kept on the calling thread (for tests).
    static size_t KeptWorkerListCount();
    // The cell mark of a job on hold (the world's ordered bit, 0x20).
    static constexpr uint16_t kHoldMark = 0x0020;
    // Type bits of the job list; the job system compares with masks.
    static constexpr uint32_t kDig = 0x1;
    static constexpr uint32_t kBuild = 0x2;
    static constexpr uint32_t kCollect = 0x4;
    static constexpr uint32_t kBurnLight = 0x8;
    static constexpr uint32_t kFishing = 0x10;
    static constexpr uint32_t kReplace = 0x80;
    static constexpr uint32_t kCraft = 0x100;
    static constexpr uint32_t kShear = 0x200;
    static constexpr uint32_t kCatch = 0x400;
    static constexpr uint32_t kFree = 0x800;
    static constexpr uint32_t kInstanceWork = 0x1000;
    static constexpr uint32_t kExtinguish = 0x4000;
    static constexpr uint32_t kCraftStarted = 0x8000;
    static constexpr uint32_t kServeDevice = 0x20000;
    static constexpr uint32_t kTakeToTable = 0x40000;
    // Every order the player's drag toggles: the bits 0x1 to 0x40000 without 0x10000.
    static constexpr uint32_t kOrderMask = 0x6FFFF;
    // The orders a click on a cell cancels.
    static constexpr uint32_t kClickCancelMask = 16535;
    // The jobs whose material a dwarf fetches from a storage: build, replace, serve a device.
    static constexpr uint32_t kStorageMask = kBuild | kReplace | kServeDevice;
    // Every other job of the table, weighed by distance alone.
    static constexpr uint32_t kDistanceMask = 0x4FF7D;
    // Block layers of a job.
    static constexpr int32_t kLayerBack = 0;
    static constexpr int32_t kLayerFront = 1;

    // The table's defaults at the cell: no resource to place or block to remove, no category yet.
    CharTask(int32_t x, int32_t y, uint32_t type);
    // The given values with the table's defaults for the rest; the category is computed at once
    // (TaskPresets::CategoryOf).
    CharTask(int32_t x, int32_t y, uint32_t type, int32_t placeResource, int32_t removeBlock, ItemEntity* target);
    // A copy is a value (a dwarf's note of a job it excludes), never listed: it takes every field
    // and shares the path results; it starts without owners of its own.
    CharTask(const CharTask& other);
    CharTask& operator=(const CharTask& other);
    // Its lists of dwarves go, emptied, to the kept lists.
    ~CharTask() override;

    // Stores the flag; going inactive stamps inactiveSince with the world clock.
    void SetActive(bool on);
    // 0 while active, else the seconds of world clock since the job went inactive.
    float InactiveTime() const;
    // The path search's answer for one of the job's storages: the maker's result joins paths
    // (whether it found the way is read from the result itself).
    void OnPathFound(bool found, PathMaker* maker);
    // Computes the category (TaskPresets::CategoryOf) while it is still -1; the category.
    int32_t UpdateCategory();

    const CellPos& GetCell() const { return cell; }
    uint32_t GetType() const { return type; }
    bool Matches(uint32_t mask) const { return (type & mask) != 0; }
    // A job of the back (wall) layer.
    bool IsBackLayer() const { return layer == kLayerBack; }
    // Set on the jobs a drag created, so that passing a cell again in the same drag does not undo
    // them, and so that they are not offered to dwarves before the drag ends.
    bool IsNewMark() const { return newInSelection != 0; }
    void SetNewMark(bool on) { newInSelection = on ? 1 : 0; }
    ItemEntity* GetEntity() const { return target.Get(); }
    void SetEntity(ItemEntity* entity) { target.Set(entity); }
    int32_t GetPlaceResource() const { return placeResource; }
    void SetPlaceResource(int32_t resource) { placeResource = resource; }
    int32_t GetRemoveBlock() const { return removeBlock; }
    void SetRemoveBlock(int32_t blockIndex) { removeBlock = blockIndex; }

    CellPos cell;
    // One bit of the type table.
    uint32_t type = 0;
    // The resource to place, build or craft; -1 none.
    int32_t placeResource = -1;
    // The block type to remove (its index in the world's block table); -1 none.
    int32_t removeBlock = -1;
    // Seconds the job stays on hold before it is offered again.
    float holdTime = 0.0f;
    // 1: the job keeps its marker while on hold and a hold puts no hold mark into the cell.
    uint8_t keepMarker = 1;
    // kLayerFront or kLayerBack.
    int32_t layer = kLayerBack;
    // The placed entity a removal job takes away. Held safely: an entity destroyed while its
    // order stands leaves none rather than a dangling pointer.
    SafeRef<ItemEntity> target;
    // Set while a build job's resource cannot be obtained.
    uint8_t waitingForResource = 0;
    // The network id of the creature of a creature order, or the group of a crafting job.
    uint64_t objectId = 0;
    uint8_t newInSelection = 0;
    // The workplace property of a crafting job (only crafting jobs set it).
    int32_t workplace = 0;
    // Set on the other crafting jobs of a group when one of them is handed out.
    uint8_t dropped = 0;
    // Where the assigned dwarf collects a build job's material; (0, 0) none.
    CellPos collectCell{0, 0};
    // The last cost computed for the dwarf being considered.
    int32_t cost = 0;
    // The priority category; -1 not yet computed.
    int32_t category = -1;
    // The demand count of a device-service job.
    int32_t serviceValue = 0;
    // The access paths the path search delivered for the job, one per storage: each result is the
    // job's own copy of the maker's container, shared by the copies of the job.
    std::vector<Ref<PathContainer>> paths;
    // The dwarves that refused the job for want of a tool or failed to reach it (each once); the
    // job system empties the list when it puts the job on hold. Not owned: a dwarf leaves every
    // job's lists when it leaves the job system.
    std::vector<Worker*> refusedBy;
    // The dwarves that found the job taken by another and wait for it; consulted while the job is
    // assigned.
    std::vector<Worker*> waitingWorkers;
    // Cleared when the job can no longer be worked (its removal).
    uint8_t valid = 1;
    // Set once a dwarf failed to start it.
    uint8_t started = 0;
    // A quiet job raises no complaint and no notice when nobody reaches it.
    uint8_t quiet = 0;
    // The job manager's marks of its walks over jobs (the group walk that looked at it last and
    // the one whose group took it in, the upkeep that let its group go): neither saved nor copied.
    uint32_t groupVisit = 0;
    uint32_t groupWalk = 0;
    uint32_t letGoRound = 0;
    // The group renewal that renewed the job last (JobCellIndex::OpenRenewalFor): neither saved
    // nor copied.
    uint32_t renewal = 0;
    // Where the job manager's list holds the job (checked before use: a stale value is looked
    // up).
    uint32_t listIndex = 0;
};

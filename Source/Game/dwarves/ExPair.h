// The job assignment a dwarf has taken: built from the job system's candidate when the dwarf
// takes a job, with the goals of the job and the dwarf's own path planner for it.
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BlockPool.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class ItemEntity;
class Worker;

class ExPair : public ReferenceCount
{
public:
    // A dwarf takes a new record with each job: the records' storage is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<ExPair>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<ExPair>::Give(block, size); }
    // The dwarf that took the job; not owned.
    Worker* dwarf = nullptr;
    Ref<CharTask> task;
    // The object the job works on; the record keeps it alive.
    Ref<ItemEntity> target;
    CellPos goal{0, 0};
    int32_t word = 0;
    uint8_t flags = 0;
    CellPos secondGoal{0, 0};
    int32_t secondWord = 0;
    std::vector<CellPos> cells;
    // Made for the dwarf when the record is built.
    Ref<PathMan> planner;
};

// One pairing of the assignment pass: who could take which work, and how good the pairing is.
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class AI;
class ITaskWorker;

struct TaskCandidate
{
    // The dwarf of the pairing; null for a carrier creature's pairing (not owned).
    ITaskWorker* dwarf = nullptr;
    // The carrier creature of the pairing; null for a dwarf's pairing (not owned).
    AI* carrier = nullptr;
    // The job; null when the pairing is about a dropped item.
    Ref<CharTask> task;
    // The dropped item to collect; null for a job.
    Ref<DynamicEntity> item;
    // The cell of the job or of the item.
    CellPos cell{0, 0};
    // The storage the dwarf fetches a build job's resource from; (0, 0) none.
    CellPos storage{0, 0};
    // The ordering value, lower is better: a squared cell distance, less the skill term.
    int32_t key = 0;
    // The skill term already in the key (0 or negative).
    int32_t skillBonus = 0;
    // 1 for every candidate built.
    uint8_t valid = 0;
    // 1 when the dwarf already carries what a build job needs (no trip to a storage).
    uint8_t carried = 0;
};

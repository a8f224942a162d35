// The dwarf's notes on the jobs it leaves alone for a while: the jobs it avoids (refused, failed
// to reach or fled from), the collect cells it is told to pass over, and the job kept for it as a
// specialist; and the counts over its activity history. The dwarf holds one and forwards to it.
// The notes are not saved: a loaded dwarf starts without them.
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class WorkerJobNotes
{
public:
    // Leaves the job alone until now + seconds; a job noted already gets the new end. Null is
    // ignored.
    void AvoidJob(CharTask* job, float seconds, float now);
    // Forgets the notes that ended at or before now; whether the job is still avoided.
    bool IsJobAvoided(const CharTask* job, float now);
    size_t CountAvoidedJobs() const { return m_avoidedJobs.size(); }

    // The same for collect jobs, by their cell.
    void ExcludeCollect(const CellPos& cell, float seconds, float now);
    bool IsCollectExcluded(const CellPos& cell, float now);
    // Whether any collect note is kept, ended ones included (IsCollectExcluded forgets those).
    bool HasCollectNotes() const { return !m_excludedCollects.empty(); }

    // The job kept for the dwarf as a specialist; null for none.
    CharTask* GetReservedTask() const { return m_reservedTask.Get(); }
    void SetReservedTask(CharTask* job) { m_reservedTask = Ref<CharTask>(job); }

    // The newest run of the activity at the end of the history, at most limit when limit > 0.
    static int32_t CountTrailing(const std::vector<int32_t>& history, int32_t activity, int32_t limit);

private:
    struct AvoidedJob
    {
        Ref<CharTask> task;
        float until = 0.0f;
    };
    struct ExcludedCollect
    {
        CellPos cell{0, 0};
        float until = 0.0f;
    };
    std::vector<AvoidedJob> m_avoidedJobs;
    std::vector<ExcludedCollect> m_excludedCollects;
    Ref<CharTask> m_reservedTask;
};

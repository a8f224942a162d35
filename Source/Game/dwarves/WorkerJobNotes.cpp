// The dwarf's notes on the jobs it leaves alone for a while, and the counts over its history.
#include "Source/Game/dwarves/WorkerJobNotes.h"

#include <algorithm>

void WorkerJobNotes::AvoidJob(CharTask* job, float seconds, float now)
{
    if (!job)
        return;
    for (AvoidedJob& note : m_avoidedJobs)
        if (note.task.Get() == job)
        {
            note.until = now + seconds;
            return;
        }
    m_avoidedJobs.push_back({Ref<CharTask>(job), now + seconds});
}

bool WorkerJobNotes::IsJobAvoided(const CharTask* job, float now)
{
    // Expired notes go first; the list stays small (one note per job for a few seconds).
    std::erase_if(m_avoidedJobs, [now](const AvoidedJob& note) { return note.until <= now; });
    return std::any_of(m_avoidedJobs.begin(), m_avoidedJobs.end(),
                       [job](const AvoidedJob& note) { return note.task.Get() == job; });
}

void WorkerJobNotes::ExcludeCollect(const CellPos& cell, float seconds, float now)
{
    for (ExcludedCollect& note : m_excludedCollects)
        if (note.cell == cell)
        {
            note.until = now + seconds;
            return;
        }
    m_excludedCollects.push_back({cell, now + seconds});
}

bool WorkerJobNotes::IsCollectExcluded(const CellPos& cell, float now)
{
    std::erase_if(m_excludedCollects, [now](const ExcludedCollect& note) { return note.until <= now; });
    return std::any_of(m_excludedCollects.begin(), m_excludedCollects.end(),
                       [&](const ExcludedCollect& note) { return note.cell == cell; });
}

int32_t WorkerJobNotes::CountTrailing(const std::vector<int32_t>& history, int32_t activity, int32_t limit)
{
    int32_t count = 0;
    for (auto it = history.rbegin(); it != history.rend() && *it == activity; ++it)
    {
        if (limit > 0 && count >= limit)
            break;
        ++count;
    }
    return count;
}

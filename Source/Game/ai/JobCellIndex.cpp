// The job manager's jobs by cell.
#include "Source/Game/ai/JobCellIndex.h"

#include <algorithm>

// Files jobs under a key made from their cell, so that a lookup by cell need not walk the job
// list. Add and Remove also keep the change count and the renewal state: adding counts the new job
// but leaves an open renewal open, while removing ends it. CellJobs reads the index to gather a
// job and its cell neighbours.
void JobCellIndex::Add(CharTask* job)
{
    if (!job)
        return;
    m_jobs.emplace(Key(job->cell.x, job->cell.y), job);
    ++m_changes;
    ++m_listedSince;
    m_lastListed = job;
}

void JobCellIndex::Remove(CharTask* job)
{
    if (!job)
        return;
    EndRenewal();
    ++m_changes;
    const auto [first, last] = m_jobs.equal_range(Key(job->cell.x, job->cell.y));
    for (auto it = first; it != last; ++it)
        if (it->second == job)
        {
            m_jobs.erase(it);
            return;
        }
    // Moved since it was indexed: looked for everywhere.
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it)
        if (it->second == job)
        {
            m_jobs.erase(it);
            return;
        }
}

void JobCellIndex::Rebuild(const std::vector<Ref<CharTask>>& jobs)
{
    Clear();
    for (const Ref<CharTask>& job : jobs)
        Add(job.Get());
}

CellJobs::CellJobs(const JobCellIndex& index, const std::vector<Ref<CharTask>>& list, CharTask* job)
{
    std::array<CharTask*, kInPlace> others{};
    size_t count = 0;
    bool crowded = false;
    index.ForEachAt(job->cell.x, job->cell.y, [&](CharTask& other) {
        if (&other == job)
            return;
        // Place 0 is kept for the job itself, so of 8 places seven take other jobs and an eighth
        // other makes the cell crowded.
        if (count + 1 < kInPlace)
            others[count++] = &other;
        else
            crowded = true;
    });
    if (crowded)
    {
        // More than fit in place: the list in its order, as it stands.
        m_crowd.emplace_back(job);
        for (const Ref<CharTask>& other : list)
            if (other.Get() != job && other->cell == job->cell)
                m_crowd.push_back(other);
        return;
    }
    // The index yields jobs in no set order; sorting by listIndex brings back the list's order
    // behind the job itself.
    std::sort(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(count),
              [](const CharTask* a, const CharTask* b) { return a->listIndex < b->listIndex; });
    m_inPlace[0] = Ref<CharTask>(job);
    for (size_t i = 0; i < count; ++i)
        m_inPlace[i + 1] = Ref<CharTask>(others[i]);
    m_count = count + 1;
}

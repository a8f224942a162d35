// The job manager's jobs by cell: kept beside the job list as jobs join and leave it, so that
// finding the jobs of a cell (a group's neighbours, the jobs a hold takes along) costs the same
// however many jobs are listed.
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "core/ReferenceCount.h"

#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class JobCellIndex
{
public:
    // A job joins at the cell it has now. A listed job that moves goes through the job manager
    // (AIManager::MoveTask); one whose cell is set directly is still found where it was indexed
    // while it stands there, and never at a cell it left.
    void Add(CharTask* job);
    // Leaves the index, wherever it was indexed; a job not in it is ignored. Ends the open
    // renewal (a group may have lost a member).
    void Remove(CharTask* job);
    void Clear()
    {
        m_jobs.clear();
        ++m_changes;
        EndRenewal();
    }
    size_t Size() const { return m_jobs.size(); }
    // Counts the changes of the index (a job added or removed, the index cleared): equal counts
    // mean the same jobs at the same cells, as far as the job manager moved them.
    uint64_t Changes() const { return m_changes; }
    // Made again from the whole list (after a load, or when a change went past the index).
    void Rebuild(const std::vector<Ref<CharTask>>& jobs);
    // Calls f(CharTask&) for each job on the cell, in no particular order. f must not add or
    // remove jobs.
    template <class F>
    void ForEachAt(int64_t x, int64_t y, F&& f) const
    {
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
            return;
        const auto [first, last] = m_jobs.equal_range(Key(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        for (auto it = first; it != last; ++it)
            if (it->second->cell.x == x && it->second->cell.y == y)
                f(*it->second);
    }

    // A fresh mark for a walk over jobs (CharTask::groupVisit): a job carries the mark once the
    // walk has looked at it. Marks only grow.
    uint32_t NextVisit() { return ++m_visit; }
    uint32_t LastVisit() const { return m_visit; }

    // The last group update that showed groups alive (CharTask::renewal carries its mark on every
    // job it renewed). While it is open, each marked job is in a group with an active member whose
    // members are all marked and renewed, so that the update of a job listed since may stop at
    // them instead of walking the whole group again (marking an area cell by cell walked every
    // marked cell for each new one). It holds only while nothing else changed: exactly one job
    // listed since (the one asked about), the same world, entity count and hold lifetime. Any
    // removal, any other change the job manager sees and every frame of the job manager end it.
    struct RenewalState
    {
        const void* world = nullptr;
        size_t entities = 0;
        float lifetime = 0.0f;
    };
    // The open renewal's mark if it still holds for the update of this job; 0 otherwise.
    uint32_t OpenRenewalFor(const CharTask* job, const RenewalState& state) const
    {
        const bool holds = m_renewalOpen && m_listedSince == 1 && m_lastListed == job &&
                           m_renewalState.world == state.world && m_renewalState.entities == state.entities &&
                           m_renewalState.lifetime == state.lifetime;
        return holds ? m_renewal : 0;
    }
    // A fresh renewal mark (marks only grow, so that an old mark never matches an open renewal).
    uint32_t NextRenewal()
    {
        EndRenewal();
        return ++m_renewal;
    }
    // The update that used or made the mark is done: the renewal holds from here on.
    void OpenRenewal(uint32_t mark, const RenewalState& state)
    {
        if (m_renewalPauses > 0 || mark != m_renewal)
            return;
        m_renewalOpen = true;
        m_renewalState = state;
        m_listedSince = 0;
        m_lastListed = nullptr;
    }
    void EndRenewal() { m_renewalOpen = false; }
    // While paused (the job manager's frame and upkeep, where dwarves and timers change cells and
    // jobs unseen), no renewal opens. Pauses nest; each ends the open renewal.
    void PauseRenewals(bool paused)
    {
        m_renewalPauses += paused ? 1 : -1;
        EndRenewal();
    }
    // Pauses renewals for its lifetime.
    class RenewalPause
    {
    public:
        explicit RenewalPause(JobCellIndex& index) : m_index(index) { m_index.PauseRenewals(true); }
        ~RenewalPause() { m_index.PauseRenewals(false); }
        RenewalPause(const RenewalPause&) = delete;
        RenewalPause& operator=(const RenewalPause&) = delete;

    private:
        JobCellIndex& m_index;
    };

private:
    static int64_t Key(int32_t x, int32_t y)
    {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32 | static_cast<uint32_t>(x));
    }
    std::unordered_multimap<int64_t, CharTask*> m_jobs;
    uint64_t m_changes = 0;
    uint32_t m_visit = 0;
    uint32_t m_renewal = 0;
    bool m_renewalOpen = false;
    int32_t m_renewalPauses = 0;
    RenewalState m_renewalState;
    // The jobs listed since the renewal opened (Add), and the last of them.
    uint32_t m_listedSince = 0;
    const CharTask* m_lastListed = nullptr;
};

// A job and the other listed jobs of its cell, in the list's order, held by reference (a dwarf's
// abort may take a job out of the list meanwhile). A cell rarely holds more than a few jobs:
// those are kept in place, without allocating.
class CellJobs
{
public:
    CellJobs(const JobCellIndex& index, const std::vector<Ref<CharTask>>& list, CharTask* job);
    std::span<const Ref<CharTask>> Jobs() const
    {
        return m_crowd.empty() ? std::span<const Ref<CharTask>>(m_inPlace.data(), m_count)
                               : std::span<const Ref<CharTask>>(m_crowd);
    }

private:
    static constexpr size_t kInPlace = 8;
    std::array<Ref<CharTask>, kInPlace> m_inPlace;
    size_t m_count = 0;
    std::vector<Ref<CharTask>> m_crowd;
};

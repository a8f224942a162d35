// The job groups the job manager walked while nothing but its own holds changed, kept so that
// the next update of a job of the same group takes the members found instead of walking the
// group again.
//
// The assignment pass puts every job that no dwarf can reach on hold, and each hold updates the
// job's group: in a colony with a large field of dig marks that walked the same thousands of
// jobs (by cell, each with its placement check) once for every hold, several times a pass. A
// group is the jobs joined through side neighbours whose cells pass the placement check; which
// jobs those are depends on the list and on the cells only, never on which members are active,
// so while neither changes a walk's members stay the group of each of them. Only their states
// (active, marks, hold times) are read again by each update.
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class World;

class GroupWalkMemory
{
public:
    // What the kept walks were made on: the job list's change count (JobCellIndex::Changes), the
    // world and its count of placed entities (which the placement checks read).
    struct Basis
    {
        uint64_t listChanges = 0;
        const World* world = nullptr;
        size_t entities = 0;
        bool operator==(const Basis&) const = default;
    };

    // Walks are kept only while the memory is open; opening and closing forget every walk.
    // Opens nest: the outermost one is in charge.
    void Open();
    void Close();
    bool IsOpen() const { return m_opens > 0; }

    // Forgets every kept walk: a cell changed, or the caller saw another change.
    void Forget();

    // Keeps the members of a walk (its mark, CharTask::groupWalk of each) made on the basis.
    // Ignored while closed.
    void Keep(uint32_t walk, const std::vector<CharTask*>& members, const Basis& basis);

    // The members of the kept walk the job was last taken in by, in the walk's order, into
    // members; false (members untouched) when there is none on this basis, or when some member
    // is no longer listed where it was walked (isListed(job) answers whether the job manager still
    // lists it).
    template <class IsListed>
    bool Recall(const CharTask& job, const Basis& basis, IsListed&& isListed, std::vector<CharTask*>& members) const;

    // Keeps the memory open for its lifetime.
    class Scope
    {
    public:
        explicit Scope(GroupWalkMemory& memory) : m_memory(memory) { m_memory.Open(); }
        ~Scope() { m_memory.Close(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        GroupWalkMemory& m_memory;
    };

private:
    struct Member
    {
        CharTask* job;
        CellPos cell;
    };
    struct Walk
    {
        uint32_t mark;
        uint32_t first;
        uint32_t count;
    };
    // The kept walk of the mark; null when none.
    const Walk* Find(uint32_t mark) const;

    int32_t m_opens = 0;
    Basis m_basis;
    // In the order they were kept, that is by growing mark.
    std::vector<Walk> m_walks;
    std::vector<Member> m_members;
};

template <class IsListed>
bool GroupWalkMemory::Recall(const CharTask& job, const Basis& basis, IsListed&& isListed,
                             std::vector<CharTask*>& members) const
{
    if (m_opens <= 0 || m_walks.empty() || !(basis == m_basis))
        return false;
    const Walk* walk = Find(job.groupWalk);
    if (!walk)
        return false;
    const Member* first = m_members.data() + walk->first;
    for (const Member* m = first; m != first + walk->count; ++m)
        if (m->job->groupWalk != walk->mark || m->job->cell != m->cell || !isListed(m->job))
            return false;
    members.clear();
    for (const Member* m = first; m != first + walk->count; ++m)
        members.push_back(m->job);
    return true;
}

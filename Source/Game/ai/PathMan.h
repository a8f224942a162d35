// A creature's list of queued searches, each with the maker of its own strategy type: stepped one
// at a time (PopFinished) or all at once (StepAll). Searches that end inside the list are kept as
// spares and made over for the next request of their type, so that a creature that searches again
// and again allocates no requests in the steady state.
#pragma once

#include "Source/Game/ai/PathSkeleton.h"
#include "Source/Game/ai/PathStructTyped.h"
#include "core/BlockPool.h"
#include "core/ReferenceCount.h"

#include <memory>
#include <typeinfo>
#include <vector>

class AI;

class PathMan : public ReferenceCount
{
public:
    // A creature makes its list at its first walk: the list's block and its two lists are kept
    // for the next creatures when it ends.
    static void* operator new(size_t size) { return BlockPool<PathMan>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<PathMan>::Give(block, size); }
    // Room for every spare it may keep, made once (or taken over from an ended list).
    explicit PathMan(AI* creature);
    ~PathMan() override;
    // Keeps the storage of that many lists ready on the calling thread: the first walks of a
    // world's creatures then take no new storage in their frames.
    static void KeepStorageFor(size_t lists);
    PathMan(const PathMan&) = delete;
    PathMan& operator=(const PathMan&) = delete;

    // Queues a search with the maker (null: the first step makes a T). A given maker's container
    // becomes the struct's; the goal and arrival flags go to that container. A spare of the type
    // is made over for it, also for a given maker.
    template <class T>
    PathStructTyped<T>* AddPath(T* maker, const vec2i& start, const vec2i& goal, uint8_t arrivalFlags, int32_t value)
    {
        PathStructTyped<T>* entry = TakeSpare<T>();
        if (entry)
            entry->Restart(maker, start, goal, value);
        else
            entry = new PathStructTyped<T>(m_owner, maker, start, goal, value);
        entry->SetGoal(goal, arrivalFlags);
        m_list.push_back(entry);
        return entry;
    }
    // Queues a search of the plain strategy for the owner; the goal (the zero cell: none) and
    // arrival flags go to the request's new container.
    PathStructTyped<PathMaker>* AddRequest(const vec2i& start, const vec2i& goal, uint8_t arrivalFlags, int32_t value)
    {
        return AddPath<PathMaker>(nullptr, start, goal, arrivalFlags, value);
    }
    // The skeletons' requests: a PathSkeleton search, or a PathSkeletonGotoZombie one whose value
    // names the zombie for the caller, made on the first step.
    PathStructTyped<PathSkeleton>* AddSkeletonRequest(const vec2i& start, const vec2i& goal, uint8_t arrivalFlags,
                                                      int32_t value)
    {
        return AddPath<PathSkeleton>(nullptr, start, goal, arrivalFlags, value);
    }
    PathStructTyped<PathSkeletonGotoZombie>* AddSkeletonZombieRequest(const vec2i& start, const vec2i& goal,
                                                                      uint8_t arrivalFlags, int32_t value)
    {
        return AddPath<PathSkeletonGotoZombie>(nullptr, start, goal, arrivalFlags, value);
    }
    // Steps the first search. When it ended it leaves the list: a found one is returned (the
    // caller owns it), any other is deleted. taken is set when a search was returned or the list
    // is then empty; otherwise the result is null.
    PathStruct* PopFinished(bool& taken);
    // Steps the first search. When it ended it leaves the list and is returned whether it reached
    // its goal or not (the caller owns it; a search without a goal ends on its partial path).
    // Null while it runs and when the list is empty.
    PathStruct* TakeFinished();
    // Steps every search not done yet; one still running past the iteration cap is given up. True
    // when every search was done before this call.
    bool StepAll();
    void Clear();
    size_t Count() const { return m_list.size(); }
    PathStruct* First() const { return m_list.empty() ? nullptr : m_list.front(); }
    PathStruct* At(size_t i) const { return i < m_list.size() ? m_list[i] : nullptr; }
    // The sum of the point counts of the searches' containers.
    int32_t TotalPoints() const;
    // Nearest first; equal distances may change order.
    void SortByDistance();
    // Searches kept for reuse (for tests and measurements).
    size_t SpareCount() const { return m_spare.size(); }

    // The most ended searches kept for reuse; more are deleted.
    static constexpr size_t kMaxSpares = 64;

private:
    // An ended search leaves the list: it lets its maker go, as deleting it would, and is kept as
    // a spare (or deleted when enough are kept).
    void Retire(PathStruct* entry);
    // A spare of exactly the type PathStructTyped<T>, taken out of the spares; null when none.
    template <class T>
    PathStructTyped<T>* TakeSpare()
    {
        for (size_t i = m_spare.size(); i-- > 0;)
        {
            PathStruct* spare = m_spare[i];
            if (typeid(*spare) != typeid(PathStructTyped<T>))
                continue;
            m_spare.erase(m_spare.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<PathStructTyped<T>*>(spare);
        }
        return nullptr;
    }

    AI* m_owner = nullptr;
    std::vector<PathStruct*> m_list;
    std::vector<PathStruct*> m_spare;
};

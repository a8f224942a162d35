// A queue of path requests that its owner (a creature, the job manager, a task, a tree node) steps
// once a frame from its own update; each request's search runs in slices until it ends or passes
// the iteration cap, and then its callbacks run.
#pragma once

#include "Source/Game/ai/PathInstance.h"

#include <cstdint>
#include <vector>

class PathCalcContainer
{
public:
    // An Update call stops stepping once it stepped more than this many searches.
    static constexpr int32_t kDefaultStepLimit = 10;

    // The queue's list takes the storage of an ended queue's list when some is kept, and gives
    // its own back at the end (a walk task is a queue: every walk makes one).
    PathCalcContainer();
    // Keeps the count of emptied requests, each with room for its results, and of queue lists on
    // the calling thread, so that the first requests of a world allocate nothing.
    static void KeepStorageFor(size_t requests);
    PathCalcContainer(const PathCalcContainer&) = delete;
    PathCalcContainer& operator=(const PathCalcContainer&) = delete;
    virtual ~PathCalcContainer();

    // A new request for the maker (null for a null maker): the maker's container gets the goal,
    // the arrival flags and the start. The caller fills the request's callbacks, requester, legs
    // or keep flag as it needs; the search starts on the next Update.
    PathInstance* AddRequest(PathMaker* maker, const vec2i& start, const vec2i& goal, uint8_t arrivalFlags);
    // Steps the requests: one slice each, at most the step limit + 1 in all. A search that passes
    // the iteration cap is given up with its partial path. A completed request runs onFinished,
    // onFinishedFn and onEnd in that order and leaves the queue (the last request takes its place).
    void Update();
    // The first unfinished request of the requester; null for null or none.
    PathInstance* FindRequest(const void* requester) const;
    // Whether every request is finished (true for none).
    bool AllDone() const;
    // Ends every request without keep, in queue order, running its onEnd.
    void CancelRequests();
    // Ends the request when it is in the queue, running its onEnd; nothing for null.
    void CancelRequest(PathInstance* request);

    const std::vector<Ref<PathInstance>>& GetRequests() const { return m_requests; }
    int32_t GetStepLimit() const { return m_stepLimit; }
    void SetStepLimit(int32_t limit) { m_stepLimit = limit; }

private:
    // Removes the request from the queue, the last request taking its place; false when absent.
    bool Remove(const PathInstance* request);

    std::vector<Ref<PathInstance>> m_requests;
    int32_t m_stepLimit = kDefaultStepLimit;
};

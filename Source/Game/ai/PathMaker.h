// The path search core made for one creature, answering path requests into a path container.
// Stand-in: a request is answered at once with the straight path {start, goal} as found, without a
// search, so that nodes that walk creatures can run; the time-sliced grid search, its strategies
// and its failures come with pathfinding.
#pragma once

#include "Source/Game/ai/PathContainer.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>

class AI;

class PathMaker : public ReferenceCount
{
public:
    // The answer: found, and the maker whose container holds the path.
    using Completion = std::function<void(bool found, PathMaker& maker)>;

    // For the creature, filling its container (not owned; both must outlive the maker's requests).
    PathMaker(AI* creature, PathContainer* container) : m_creature(creature), m_container(container) {}

    // Asks for a path from one cell to another with the request flags; the completion runs when
    // the answer is there (at once in this form). The number of requests made so far is counted.
    void Request(const vec2i& from, const vec2i& to, uint32_t flags, const Completion& completion);

    AI* GetCreature() const { return m_creature; }
    PathContainer* GetContainer() const { return m_container; }
    int32_t GetRequestCount() const { return m_requests; }
    uint32_t GetLastFlags() const { return m_lastFlags; }

private:
    AI* m_creature = nullptr;
    PathContainer* m_container = nullptr;
    int32_t m_requests = 0;
    uint32_t m_lastFlags = 0;
};

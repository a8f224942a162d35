// The bookkeeping of a breadth-first search over grid indexes: every index ever pushed (in push
// order) and a first-in-first-out queue of the indexes still to visit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

class IndexQueue
{
public:
    // Appends the index to the visited list and to the queue.
    void Push(int32_t index)
    {
        m_visited.push_back(index);
        m_seen.insert(index);
        m_queue.push_back(index);
    }
    bool Empty() const { return m_head == m_queue.size(); }
    // The oldest index still queued; call only when not empty.
    int32_t Pop() { return m_queue[m_head++]; }
    // Whether the index was ever pushed.
    bool WasPushed(int32_t index) const { return m_seen.count(index) != 0; }
    const std::vector<int32_t>& Visited() const { return m_visited; }

private:
    std::vector<int32_t> m_visited;
    // The same indexes for constant-time membership tests.
    std::unordered_set<int32_t> m_seen;
    std::vector<int32_t> m_queue;
    size_t m_head = 0;
};

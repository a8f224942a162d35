// One node of a grid path search and one point of a found path, shared by reference between the
// search and the paths that use it.
#pragma once

#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>

// The squared distance between two cells (dx * dx + dy * dy), saturated at the largest 32-bit value.
inline int32_t CellDistanceSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(b.x) - a.x;
    const int64_t dy = static_cast<int64_t>(b.y) - a.y;
    const int64_t d = dx * dx + dy * dy;
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

class PathPoint : public ReferenceCount
{
public:
    PathPoint() = default;
    PathPoint(int32_t cellX, int32_t cellY, PathPoint* parentNode) : x(cellX), y(cellY), parent(parentNode) {}

    // A node's storage comes from and goes back to a per-thread shelf of node blocks
    // (PathScratch.cpp): searches make nodes and paths drop them every frame.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    vec2i Cell() const { return vec2i(x, y); }
    bool IsAt(int32_t cellX, int32_t cellY) const { return x == cellX && y == cellY; }

    // The cell.
    int32_t x = 0;
    int32_t y = 0;
    // Cost of the best known route from the start, estimate to the goal (some movers give
    // negative ones) and their sum.
    int32_t g = 0;
    int32_t h = 0;
    int32_t f = 0;
    // The predecessor (not owned); null for a goal node placed before the search, the start node
    // is its own parent.
    PathPoint* parent = nullptr;
    // Advanced by movers that count how often they passed the point; saved with a path.
    uint8_t visits = 0;
    // Set once the node was taken from the open list.
    uint8_t expanded = 0;
    // Mover-defined; the first is saved with a path, the second is not.
    int32_t chainCount = 0;
    int32_t chainCount2 = 0;
    // A node where the mover can stay: always passable and never trimmed from a path's tail.
    uint8_t hold = 0;
    // Saved with a path: kWallLeft and kWallRight of a vertical move, kNeverGoal, kThroughPortal;
    // other values are the movers' own.
    uint32_t moveFlags = 0;
    uint16_t moveValue = 0;
    // Taken from the open list and goal-tested but never expanded.
    uint8_t noExpand = 0;

    static constexpr uint32_t kWallLeft = 1;
    static constexpr uint32_t kWallRight = 2;
    static constexpr uint32_t kNeverGoal = 8;
    static constexpr uint32_t kThroughPortal = 16;

    // The next stored node of the same cell (a strategy's own walk over the store).
    PathPoint* NextInCell() const { return m_nextInCell; }

private:
    friend class PathMaker;
    friend class PathNodeStore;
    friend class PathOpenList;

    // The search's bookkeeping, valid only while the node is in a maker's store: the next node of
    // the same cell, the node's place in the open list and in its heap (-1 outside), and whether
    // it is frozen.
    PathPoint* m_nextInCell = nullptr;
    int32_t m_openSlot = -1;
    int32_t m_heapSlot = -1;
    uint8_t m_frozen = 0;

    // The next node of the node store's pool that made it. The pool belongs to the store, not to
    // the node's values: copying or assigning a node leaves the link where it is.
    struct PoolLink
    {
        PoolLink() = default;
        PoolLink(const PoolLink&) {}
        PoolLink& operator=(const PoolLink&) { return *this; }
        PathPoint* next = nullptr;
    };
    PoolLink m_pool;
};

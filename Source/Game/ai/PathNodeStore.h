// The node store of a grid path search: the cells' buckets of nodes in the order they were made,
// found by cell key through an open-addressing hash, and a pool of nodes that later searches reuse
// once no path holds them any more, so that a search in the steady state allocates nothing.
#pragma once

#include "Source/Game/ai/PathPoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PathNodeStore
{
public:
    // The nodes of one cell, in the order they were stored.
    struct Bucket
    {
        int32_t key = 0;
        PathPoint* first = nullptr;
        PathPoint* last = nullptr;
        int32_t count = 0;
        // A start or goal node placed before the search, handed out once by the maker.
        uint8_t preplaced = 0;
    };

    PathNodeStore();
    ~PathNodeStore();
    PathNodeStore(const PathNodeStore&) = delete;
    PathNodeStore& operator=(const PathNodeStore&) = delete;

    // Keeps the storage of the lists of the count of stores, each with the room a new store
    // reserves, on the calling thread's shelves (PathScratch).
    static void KeepStorageFor(size_t searches);

    // A node at the cell with the parent and every other field 0: a pooled node that nothing else
    // holds any more, or a new one. The store keeps it alive until it is reused or the store goes.
    PathPoint* Make(int32_t x, int32_t y, PathPoint* parent);

    // The bucket of a key, -1 when none.
    int32_t Find(int32_t key) const;
    // A new bucket for a key that has none; its index.
    int32_t Add(int32_t key, bool preplaced);
    // Appends a node to a bucket; with keepCount the store holds a count of it until Clear (for
    // nodes made elsewhere, which the pool does not keep alive).
    void Append(int32_t bucket, PathPoint* node, bool keepCount);
    Bucket& At(int32_t bucket) { return m_buckets[static_cast<size_t>(bucket)]; }
    const std::vector<Bucket>& Buckets() const { return m_buckets; }
    // The first node stored under a key, null when none.
    PathPoint* FirstAt(int32_t key) const
    {
        const int32_t b = Find(key);
        return b < 0 ? nullptr : m_buckets[static_cast<size_t>(b)].first;
    }
    size_t NodeCount() const { return m_nodeCount; }

    // Empties the buckets and the index; the pool's nodes become free again as soon as nothing
    // else holds them.
    void Clear();

private:
    struct Slot
    {
        int32_t key = 0;
        int32_t bucket = -1;
    };
    size_t SlotOf(int32_t key) const
    {
        return static_cast<size_t>((static_cast<uint32_t>(key) * 2654435761u) >> m_shift) & m_mask;
    }
    void Grow();

    std::vector<Bucket> m_buckets;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    uint32_t m_shift = 0;
    size_t m_nodeCount = 0;
    // Every node the pool made, each holding one count, chained in the order they were made
    // through the nodes themselves (so that a large search grows no list); the next one to look
    // at for reuse, null past the last.
    PathPoint* m_poolFirst = nullptr;
    PathPoint* m_poolLast = nullptr;
    PathPoint* m_cursor = nullptr;
    // Counts held for nodes stored with keepCount.
    std::vector<Ref<PathPoint>> m_foreign;
};

// The open list of a grid path search: the array of nodes waiting to be expanded in the search's
// own order, with an indexed heap beside it that finds the entry with the lowest f (the first in
// array order among equal ones) without scanning the array.
#pragma once

#include "Source/Game/ai/PathPoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PathOpenList
{
public:
    // The lists take the storage of an ended search's lists when some is kept (Reserve, or the
    // first Push), and give theirs back at the end.
    PathOpenList();
    ~PathOpenList();
    PathOpenList(const PathOpenList&) = delete;
    PathOpenList& operator=(const PathOpenList&) = delete;

    bool Empty() const { return m_entries.empty(); }
    size_t Size() const { return m_entries.size(); }
    // The entries in list order: appended at the end, a removed entry's place taken by the last.
    const std::vector<PathPoint*>& Entries() const { return m_entries; }
    // Whether the node is in this list (a node is in at most one search's list at a time).
    static bool Contains(const PathPoint* node) { return node->m_openSlot >= 0; }

    void Reserve(size_t count);
    // Keeps storage for the lists of the count of searches running at once, each with the room,
    // on the calling thread's shelves (PathScratch).
    static void KeepStorageFor(size_t searches, size_t room);
    void Push(PathPoint* node);
    // Moves the last entry into the node's place; nothing for a node that is not in the list.
    void Remove(PathPoint* node);
    // Called after the node's f changed.
    void Update(PathPoint* node);
    // The first entry with the lowest f; null for an empty list.
    PathPoint* Lowest() const { return m_heap.empty() ? nullptr : m_heap.front().node; }
    void Clear();

private:
    // A heap entry keeps its key beside the node, so that sifting reads no node: f in the high
    // half, the place in the array in the low half.
    struct HeapEntry
    {
        int64_t key;
        PathPoint* node;
    };
    static int64_t KeyOf(const PathPoint* node)
    {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(node->f)) << 32) |
               static_cast<uint32_t>(node->m_openSlot);
    }
    // A heap of four children a slot: half the depth of a binary one.
    static constexpr size_t kArity = 4;
    void SiftUp(size_t slot);
    void SiftDown(size_t slot);
    void Place(const HeapEntry& entry, size_t slot)
    {
        m_heap[slot] = entry;
        entry.node->m_heapSlot = static_cast<int32_t>(slot);
    }

    std::vector<PathPoint*> m_entries;
    std::vector<HeapEntry> m_heap;
};

// The open list's array and heap.
#include "Source/Game/ai/PathOpenList.h"

#include "Source/Game/ai/PathScratch.h"

PathOpenList::PathOpenList() = default;

PathOpenList::~PathOpenList()
{
    PathScratch::GiveList<PathScratch::ListUse::kOpenHeap>(m_heap);
    PathScratch::GiveList<PathScratch::ListUse::kOpenEntries>(m_entries);
}

void PathOpenList::Reserve(size_t count)
{
    // An emptied list gave its storage back (Clear): it takes kept storage with the room first.
    if (m_entries.empty() && m_entries.capacity() < count)
    {
        std::vector<PathPoint*> room =
            PathScratch::TakeListWithRoom<PathPoint*, PathScratch::ListUse::kOpenEntries>(count);
        if (room.capacity() > m_entries.capacity())
            std::swap(room, m_entries);
        PathScratch::GiveList<PathScratch::ListUse::kOpenEntries>(room);
    }
    if (m_heap.empty() && m_heap.capacity() < count)
    {
        std::vector<HeapEntry> room = PathScratch::TakeListWithRoom<HeapEntry, PathScratch::ListUse::kOpenHeap>(count);
        if (room.capacity() > m_heap.capacity())
            std::swap(room, m_heap);
        PathScratch::GiveList<PathScratch::ListUse::kOpenHeap>(room);
    }
    m_entries.reserve(count);
    m_heap.reserve(count);
}

void PathOpenList::KeepStorageFor(size_t searches, size_t room)
{
    PathScratch::KeepLists<PathPoint*, PathScratch::ListUse::kOpenEntries>(searches, room);
    PathScratch::KeepLists<HeapEntry, PathScratch::ListUse::kOpenHeap>(searches, room);
}

void PathOpenList::Push(PathPoint* node)
{
    // A full list takes the storage of a longer one an ended search left before it grows.
    PathScratch::GrowList<PathScratch::ListUse::kOpenEntries>(m_entries, m_entries.size() + 1,
                                                              PathScratch::DoubledRoom(m_entries));
    PathScratch::GrowList<PathScratch::ListUse::kOpenHeap>(m_heap, m_heap.size() + 1, PathScratch::DoubledRoom(m_heap));
    node->m_openSlot = static_cast<int32_t>(m_entries.size());
    m_entries.push_back(node);
    m_heap.push_back(HeapEntry{KeyOf(node), node});
    node->m_heapSlot = static_cast<int32_t>(m_heap.size() - 1);
    SiftUp(m_heap.size() - 1);
}

void PathOpenList::Remove(PathPoint* node)
{
    if (node->m_openSlot < 0)
        return;
    // Out of the heap first, while every other entry still has its key.
    const size_t heapSlot = static_cast<size_t>(node->m_heapSlot);
    const HeapEntry tail = m_heap.back();
    m_heap.pop_back();
    if (tail.node != node)
    {
        Place(tail, heapSlot);
        SiftUp(heapSlot);
        SiftDown(static_cast<size_t>(tail.node->m_heapSlot));
    }
    node->m_heapSlot = -1;
    // The last entry takes the freed place; its key only fell, so it can only rise in the heap.
    const size_t slot = static_cast<size_t>(node->m_openSlot);
    PathPoint* last = m_entries.back();
    m_entries.pop_back();
    node->m_openSlot = -1;
    if (last != node)
    {
        m_entries[slot] = last;
        last->m_openSlot = static_cast<int32_t>(slot);
        const size_t lastHeapSlot = static_cast<size_t>(last->m_heapSlot);
        m_heap[lastHeapSlot].key = KeyOf(last);
        SiftUp(lastHeapSlot);
    }
}

void PathOpenList::Update(PathPoint* node)
{
    if (node->m_openSlot < 0)
        return;
    const size_t slot = static_cast<size_t>(node->m_heapSlot);
    m_heap[slot].key = KeyOf(node);
    SiftUp(slot);
    SiftDown(static_cast<size_t>(node->m_heapSlot));
}

void PathOpenList::Clear()
{
    for (PathPoint* node : m_entries)
    {
        node->m_openSlot = -1;
        node->m_heapSlot = -1;
    }
    // An emptied list holds no storage: a maker kept after its search (its path is read, its
    // owner plans the next one) leaves it to the searches running meanwhile.
    PathScratch::GiveList<PathScratch::ListUse::kOpenEntries>(m_entries);
    PathScratch::GiveList<PathScratch::ListUse::kOpenHeap>(m_heap);
}

void PathOpenList::SiftUp(size_t slot)
{
    const HeapEntry entry = m_heap[slot];
    while (slot > 0)
    {
        const size_t up = (slot - 1) / kArity;
        if (m_heap[up].key <= entry.key)
            break;
        Place(m_heap[up], slot);
        slot = up;
    }
    Place(entry, slot);
}

void PathOpenList::SiftDown(size_t slot)
{
    const HeapEntry entry = m_heap[slot];
    const size_t size = m_heap.size();
    for (;;)
    {
        const size_t first = kArity * slot + 1;
        if (first >= size)
            break;
        const size_t end = first + kArity < size ? first + kArity : size;
        size_t best = first;
        for (size_t child = first + 1; child < end; ++child)
            if (m_heap[child].key < m_heap[best].key)
                best = child;
        if (m_heap[best].key >= entry.key)
            break;
        Place(m_heap[best], slot);
        slot = best;
    }
    Place(entry, slot);
}

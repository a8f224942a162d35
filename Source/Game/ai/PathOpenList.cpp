// The open list's array and heap.
#include "Source/Game/ai/PathOpenList.h"

void PathOpenList::Reserve(size_t count)
{
    m_entries.reserve(count);
    m_heap.reserve(count);
}

void PathOpenList::Push(PathPoint* node)
{
    node->m_openSlot = static_cast<int32_t>(m_entries.size());
    m_entries.push_back(node);
    m_heap.push_back(node);
    node->m_heapSlot = static_cast<int32_t>(m_heap.size() - 1);
    SiftUp(m_heap.size() - 1);
}

void PathOpenList::Remove(PathPoint* node)
{
    if (node->m_openSlot < 0)
        return;
    // Out of the heap first, while every other entry still has its key.
    const size_t heapSlot = static_cast<size_t>(node->m_heapSlot);
    PathPoint* tail = m_heap.back();
    m_heap.pop_back();
    if (tail != node)
    {
        Place(tail, heapSlot);
        SiftUp(heapSlot);
        SiftDown(static_cast<size_t>(tail->m_heapSlot));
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
        SiftUp(static_cast<size_t>(last->m_heapSlot));
    }
}

void PathOpenList::Update(PathPoint* node)
{
    if (node->m_openSlot < 0)
        return;
    SiftUp(static_cast<size_t>(node->m_heapSlot));
    SiftDown(static_cast<size_t>(node->m_heapSlot));
}

void PathOpenList::Clear()
{
    for (PathPoint* node : m_entries)
    {
        node->m_openSlot = -1;
        node->m_heapSlot = -1;
    }
    m_entries.clear();
    m_heap.clear();
}

void PathOpenList::SiftUp(size_t slot)
{
    PathPoint* node = m_heap[slot];
    while (slot > 0)
    {
        const size_t up = (slot - 1) / 2;
        if (!Before(node, m_heap[up]))
            break;
        Place(m_heap[up], slot);
        slot = up;
    }
    Place(node, slot);
}

void PathOpenList::SiftDown(size_t slot)
{
    PathPoint* node = m_heap[slot];
    const size_t size = m_heap.size();
    for (;;)
    {
        size_t child = 2 * slot + 1;
        if (child >= size)
            break;
        if (child + 1 < size && Before(m_heap[child + 1], m_heap[child]))
            ++child;
        if (!Before(m_heap[child], node))
            break;
        Place(m_heap[child], slot);
        slot = child;
    }
    Place(node, slot);
}

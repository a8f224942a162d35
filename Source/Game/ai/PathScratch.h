// The storage of ended path searches, kept for the next ones: the lists of a search (open list,
// node store, neighbours) give their storage back when the search goes and the next search takes
// it instead of allocating, and so do the nodes that no path holds any more. Kept per thread; the
// lists and free nodes are bounded, so that a burst of searches leaves no more than a few
// searches' worth of them behind, while the storage of deleted nodes is kept whole (it comes from
// the heap in runs of blocks, PathScratch.cpp).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class PathPoint;

namespace PathScratch
{
// The lists of one element type kept for reuse: enough for a crowd of a few hundred creatures,
// each holding the maker of its last search while it plans the next.
constexpr size_t kKeptLists = 256;
// The free nodes kept for reuse.
constexpr size_t kKeptNodes = 8192;
// The storage blocks of deleted nodes the shelf makes room for at once (it holds every block
// that is free: node storage is not given back to the heap).
constexpr size_t kKeptNodeBlocks = 8192;
// The node storage blocks taken from the heap at once when none is free.
constexpr size_t kBlocksPerRun = 256;

// What a kept list served as. Each use has a shelf of its own, so that a list keeps the capacity
// its use grows it to: a search's neighbour list (a few entries) taken for an open list (hundreds)
// would grow again, and the open list's storage sit idle under a neighbour list.
enum class ListUse
{
    kAny,
    kOpenEntries,
    kOpenHeap,
    kFrozen,
    kNeighbours,
    kForeignNodes,
    kGoalNodes,
    kPathPoints,
};

// Set once the thread's shelf of the type and use has ended: lists given later (by objects that
// end after it, such as a path held by an object of the program's life) keep their storage.
template <class T, ListUse Use>
bool& ListShelfGone()
{
    thread_local bool gone = false;
    return gone;
}

template <class T, ListUse Use>
struct ListShelfHolder
{
    ListShelfHolder() = default;
    ListShelfHolder(const ListShelfHolder&) = delete;
    ListShelfHolder& operator=(const ListShelfHolder&) = delete;
    ~ListShelfHolder() { ListShelfGone<T, Use>() = true; }
    std::vector<std::vector<T>> lists;
};

// The thread's kept lists of the type and use; null once they have ended.
template <class T, ListUse Use>
std::vector<std::vector<T>>* ListShelf()
{
    if (ListShelfGone<T, Use>())
        return nullptr;
    thread_local ListShelfHolder<T, Use> shelf;
    return &shelf.lists;
}

// An empty list: the storage of an ended search's list of the type and use when one is kept,
// else new.
template <class T, ListUse Use = ListUse::kAny>
std::vector<T> TakeList()
{
    std::vector<std::vector<T>>* shelf = ListShelf<T, Use>();
    if (!shelf || shelf->empty())
        return {};
    std::vector<T> list = std::move(shelf->back());
    shelf->pop_back();
    return list;
}

// An empty list with room for at least the count when a kept list of the type and use has it
// (the last such kept), else as TakeList: a path takes the storage of one as long as it.
template <class T, ListUse Use = ListUse::kAny>
std::vector<T> TakeListWithRoom(size_t count)
{
    std::vector<std::vector<T>>* shelf = ListShelf<T, Use>();
    if (!shelf || shelf->empty())
        return {};
    size_t at = shelf->size() - 1;
    for (size_t i = shelf->size(); i-- > 0;)
        if ((*shelf)[i].capacity() >= count)
        {
            at = i;
            break;
        }
    std::vector<T> list = std::move((*shelf)[at]);
    (*shelf)[at] = std::move(shelf->back());
    shelf->pop_back();
    return list;
}

// Empties the list (its elements go as they would with the list) and keeps its storage on the
// use's shelf while fewer than kKeptLists are kept there.
template <ListUse Use = ListUse::kAny, class T>
void GiveList(std::vector<T>& list)
{
    list.clear();
    std::vector<std::vector<T>>* shelf = ListShelf<T, Use>();
    if (!shelf || list.capacity() == 0 || shelf->size() >= kKeptLists)
        return;
    shelf->push_back(std::move(list));
    list = std::vector<T>();
}

// A node that no one else holds, with the one count the taker now owns; null when none is kept.
PathPoint* TakeNode();
// Takes over the node with its last count: kept while fewer than kKeptNodes are, else released.
void GiveNode(PathPoint* node);
} // namespace PathScratch

// The storage of ended path searches, kept for the next ones: the lists of a search (open list,
// node store, neighbours) give their storage back when the search goes and the next search takes
// it instead of allocating, and so do the nodes that no path holds any more. Kept per thread; the
// lists and free nodes are bounded, so that a burst of searches leaves no more than a few
// searches' worth of them behind, while the storage of deleted nodes is kept whole (it comes from
// the heap in runs of blocks, PathScratch.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

class PathPoint;

namespace PathScratch
{
// The lists of one element type kept for reuse: enough for a colony of a few hundred creatures
// and dwarves, each holding the maker of its last search while it plans the next.
constexpr size_t kKeptLists = 768;
// The makers and searches whose storage a world's start keeps ready: a colony of 200 dwarves
// among 300 creatures holds up to about 600 makers at once.
constexpr size_t kWorldStartSearches = 640;
// The node blocks a world's start keeps ready: the makers of such a colony hold about 100000
// nodes at once.
constexpr size_t kWorldStartNodes = 102400;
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
    // Room for every kept list at once: keeping one never allocates.
    ListShelfHolder() { lists.reserve(kKeptLists); }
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
// (of those, the one with the least room, the last kept among equal ones), else as TakeList: a
// path takes the storage of one as long as it, and a short search leaves the longer lists to the
// long searches that need them.
template <class T, ListUse Use = ListUse::kAny>
std::vector<T> TakeListWithRoom(size_t count)
{
    std::vector<std::vector<T>>* shelf = ListShelf<T, Use>();
    if (!shelf || shelf->empty())
        return {};
    size_t at = shelf->size() - 1;
    bool fits = false;
    for (size_t i = shelf->size(); i-- > 0;)
    {
        const size_t room = (*shelf)[i].capacity();
        if (room >= count && (!fits || room < (*shelf)[at].capacity()))
        {
            at = i;
            fits = true;
            if (room == count)
                break;
        }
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

// Gives the list the room for at least the count, its elements kept in their order: the storage
// of a kept list of the type and use that has the room takes them over (the list's own storage
// goes to the shelf), else the list grows to the room given (at least the count).
template <ListUse Use = ListUse::kAny, class T>
void GrowList(std::vector<T>& list, size_t count, size_t grownRoom)
{
    if (list.capacity() >= count)
        return;
    std::vector<T> room = TakeListWithRoom<T, Use>(count);
    if (room.capacity() >= count)
    {
        room.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
        std::swap(room, list);
    }
    GiveList<Use>(room);
    if (list.capacity() < count)
        list.reserve(std::max(count, grownRoom));
}

// The room a list grows to by one more element as a vector grows: twice its room, at least one.
template <class T>
size_t DoubledRoom(const std::vector<T>& list)
{
    return std::max<size_t>(2 * list.capacity(), 1);
}

// Puts new lists of the type and use with room for the count on the shelf while it holds fewer
// than the number of lists (at most kKeptLists): the searches of a world's first frames then
// find storage kept for them instead of allocating it.
template <class T, ListUse Use = ListUse::kAny>
void KeepLists(size_t lists, size_t room)
{
    std::vector<std::vector<T>>* shelf = ListShelf<T, Use>();
    if (!shelf)
        return;
    lists = std::min(lists, kKeptLists);
    while (shelf->size() < lists)
    {
        std::vector<T> list;
        list.reserve(room);
        shelf->push_back(std::move(list));
    }
}

// A node that no one else holds, with the one count the taker now owns; null when none is kept.
PathPoint* TakeNode();
// Takes over the node with its last count: kept while fewer than kKeptNodes are, else released.
void GiveNode(PathPoint* node);
// Takes runs of node storage from the heap until the thread keeps at least the count of free
// blocks: the nodes of a world's first searches then take no storage of their own.
void KeepNodeBlocks(size_t count);
// The free node storage blocks kept on the calling thread (for tests and measurements).
size_t KeptNodeBlockCount();
} // namespace PathScratch

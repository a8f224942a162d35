// Lists a thread keeps for reuse. ThreadListShelf holds the emptied lists of one kind; KeptList
// borrows one of them for one use at a time.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The emptied lists of one kind the calling thread keeps for later owners, with room reserved for
// kMost of them so that keeping one never allocates. Lists() answers null once the thread's shelf
// has ended: a list given back after that (by an owner that outlives it) is freed with its owner.
// Tag keeps apart the shelves of lists of the same type.
template <class List, size_t kMost, class Tag = void>
class ThreadListShelf
{
public:
    static constexpr size_t kMostKept = kMost;

    static std::vector<List>* Lists()
    {
        if (Gone())
            return nullptr;
        thread_local Holder holder;
        return &holder.lists;
    }

private:
    struct Holder
    {
        Holder() { lists.reserve(kMost); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        ~Holder() { Gone() = true; }
        std::vector<List> lists;
    };

    static bool& Gone()
    {
        thread_local bool gone = false;
        return gone;
    }
};

// A list for one use at a time (a search's answer, a call's arguments), borrowed from the calling
// thread's kept lists of its type (a std::vector or a vector of the same interface): it starts
// empty with the room that an earlier use left, and goes back emptied when the borrower ends, so
// that a list made every few frames allocates nothing once it has grown. A use that runs inside
// another (a callback that makes the same list) borrows a list of its own: no two borrowers ever
// share one. Tag keeps apart the shelves of lists of the same type whose sizes differ much.
template <class List, class Tag = void>
class KeptList
{
public:
    KeptList()
    {
        if (std::vector<List>* lists = Shelf::Lists(); lists && !lists->empty())
        {
            m_list = std::move(lists->back());
            lists->pop_back();
        }
    }
    ~KeptList()
    {
        m_list.clear();
        std::vector<List>* lists = Shelf::Lists();
        if (lists && m_list.capacity() > 0 && lists->size() < Shelf::kMostKept)
            lists->push_back(std::move(m_list));
    }
    KeptList(const KeptList&) = delete;
    KeptList& operator=(const KeptList&) = delete;

    List& Get() { return m_list; }
    const List& Get() const { return m_list; }

    // Puts emptied lists with room for room entries on the calling thread's shelf until it holds
    // lists of them (at most its 16), so that the first borrowers of a world's play take no new
    // storage. A list already on the shelf that has less room is given the room.
    static void KeepReady(size_t lists, size_t room)
    {
        std::vector<List>* kept = Shelf::Lists();
        if (!kept)
            return;
        for (List& list : *kept)
            list.reserve(room);
        while (kept->size() < lists && kept->size() < Shelf::kMostKept)
        {
            List list;
            list.reserve(room);
            kept->push_back(std::move(list));
        }
    }

    // The lists on the calling thread's shelf (for tests).
    static size_t KeptCount()
    {
        const std::vector<List>* lists = Shelf::Lists();
        return lists ? lists->size() : 0;
    }

private:
    // More lists than 16 are never borrowed at once; the shelf keeps no more.
    using Shelf = ThreadListShelf<List, 16, Tag>;

    List m_list;
};

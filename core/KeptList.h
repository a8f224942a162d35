// A list for one use at a time (a search's answer, a call's arguments), borrowed from the calling
// thread's kept lists of its type (a std::vector or a vector of the same interface): it starts
// empty with the room that an earlier use left, and goes back emptied when the borrower ends, so
// that a list made every few frames allocates nothing once it has grown. A use that runs inside another (a callback that makes the same list) borrows a list
// of its own: no two borrowers ever share one. Tag keeps apart the shelves of lists of the same
// type whose sizes differ much.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <class List, class Tag = void>
class KeptList
{
public:
    KeptList()
    {
        if (Shelf* shelf = ShelfIfAlive(); shelf && !shelf->lists.empty())
        {
            m_list = std::move(shelf->lists.back());
            shelf->lists.pop_back();
        }
    }
    ~KeptList()
    {
        m_list.clear();
        Shelf* shelf = ShelfIfAlive();
        if (shelf && m_list.capacity() > 0 && shelf->lists.size() < kKept)
            shelf->lists.push_back(std::move(m_list));
    }
    KeptList(const KeptList&) = delete;
    KeptList& operator=(const KeptList&) = delete;

    List& Get() { return m_list; }
    const List& Get() const { return m_list; }

    // The lists on the calling thread's shelf (for tests).
    static size_t KeptCount()
    {
        const Shelf* shelf = ShelfIfAlive();
        return shelf ? shelf->lists.size() : 0;
    }

private:
    // More lists than this are never borrowed at once; the shelf keeps no more.
    static constexpr size_t kKept = 16;

    struct Shelf
    {
        Shelf() { lists.reserve(kKept); }
        Shelf(const Shelf&) = delete;
        Shelf& operator=(const Shelf&) = delete;
        ~Shelf() { Gone() = true; }
        std::vector<List> lists;
    };

    // Set once the thread's shelf has ended: a borrower that ends later frees its list.
    static bool& Gone()
    {
        thread_local bool gone = false;
        return gone;
    }

    static Shelf* ShelfIfAlive()
    {
        if (Gone())
            return nullptr;
        thread_local Shelf shelf;
        return &shelf;
    }

    List m_list;
};

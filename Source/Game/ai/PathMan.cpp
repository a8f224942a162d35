// A creature's queued searches.
#include "Source/Game/ai/PathMan.h"

#include "core/KeptList.h"

#include <algorithm>

namespace
{
// The emptied lists of ended search lists, kept for the next ones: their queues and their spares.
struct PathManQueueTag;
// The tags only keep the two shelf types distinct, as both hold lists of the same element type.
struct PathManSpareTag;
constexpr size_t kKeptPathManLists = 256;
using QueueShelf = ThreadListShelf<std::vector<PathStruct*>, kKeptPathManLists, PathManQueueTag>;
using SpareShelf = ThreadListShelf<std::vector<PathStruct*>, kKeptPathManLists, PathManSpareTag>;
// The room of a kept queue: a creature rarely queues more searches at once.
constexpr size_t kQueueRoom = 4;

template <class Shelf>
void TakeKeptList(std::vector<PathStruct*>& list)
{
    if (std::vector<std::vector<PathStruct*>>* lists = Shelf::Lists(); lists && !lists->empty())
    {
        // The moved list is empty but brings its capacity; with nothing kept, the caller's list
        // stays as it is and grows on demand.
        list = std::move(lists->back());
        lists->pop_back();
    }
}

template <class Shelf>
void GiveKeptList(std::vector<PathStruct*>& list)
{
    list.clear();
    std::vector<std::vector<PathStruct*>>* lists = Shelf::Lists();
    if (lists && list.capacity() > 0 && lists->size() < Shelf::kMostKept)
        lists->push_back(std::move(list));
}

template <class Shelf>
void KeepLists(size_t count, size_t room)
{
    std::vector<std::vector<PathStruct*>>* lists = Shelf::Lists();
    // Tops the shelf up to count instead of adding count lists: with 3 kept and 5 asked for, 2 are
    // made.
    while (lists && lists->size() < count && lists->size() < Shelf::kMostKept)
    {
        std::vector<PathStruct*> list;
        list.reserve(room);
        lists->push_back(std::move(list));
    }
}
} // namespace

PathMan::PathMan(AI* creature) : m_owner(creature)
{
    TakeKeptList<QueueShelf>(m_list);
    TakeKeptList<SpareShelf>(m_spare);
    // With this room Retire's push_back never reallocates, as it stops at kMaxSpares.
    m_spare.reserve(kMaxSpares);
}

PathMan::~PathMan()
{
    // Clear moves queued searches into the spares or deletes them, so the loop below frees the
    // rest.
    Clear();
    for (PathStruct* spare : m_spare)
        delete spare;
    GiveKeptList<QueueShelf>(m_list);
    GiveKeptList<SpareShelf>(m_spare);
}

void PathMan::KeepStorageFor(size_t lists)
{
    BlockPool<PathMan>::KeepBlocks(lists);
    KeepLists<QueueShelf>(lists, kQueueRoom);
    KeepLists<SpareShelf>(lists, kMaxSpares);
}

void PathMan::Retire(PathStruct* entry)
{
    entry->Retire();
    if (m_spare.size() < kMaxSpares)
        m_spare.push_back(entry);
    else
        delete entry;
}

PathStruct* PathMan::PopFinished(bool& taken)
{
    taken = false;
    if (!m_list.empty())
    {
        PathStruct* first = m_list.front();
        // Update's result tells whether the search succeeded, done whether it ended; only both
        // together hand it out.
        const bool found = first->Update();
        if (first->done)
        {
            m_list.erase(m_list.begin());
            if (found)
            {
                taken = true;
                return first;
            }
            Retire(first);
        }
    }
    // A lone failed search gives null with taken true; with a second one queued, taken stays false
    // and the next call steps that one.
    if (m_list.empty())
        taken = true;
    return nullptr;
}

PathStruct* PathMan::TakeFinished()
{
    if (m_list.empty())
        return nullptr;
    PathStruct* first = m_list.front();
    first->Update();
    if (!first->done)
        return nullptr;
    m_list.erase(m_list.begin());
    return first;
}

bool PathMan::StepAll()
{
    // Reflects the state before stepping: a search that ends during this call still makes it
    // return false.
    bool allDone = true;
    for (PathStruct* entry : m_list)
    {
        if (entry->done)
            continue;
        allDone = false;
        entry->Update();
        // Checked after the step, so a search that just ended is not given up. A given-up entry
        // stays queued, marked done.
        if (!entry->done && entry->GetIterations() > PathSearchBudget::kIterationCap)
        {
            entry->done = 1;
            if (m_owner && m_owner->GetPath())
                m_owner->GetPath()->gaveUp = 1;
            PathSearchBudget::ShowGaveUpLine();
        }
    }
    return allDone;
}

void PathMan::Clear()
{
    // Retire touches only m_spare, so m_list can be walked here and emptied afterwards.
    for (PathStruct* entry : m_list)
        Retire(entry);
    m_list.clear();
}

int32_t PathMan::TotalPoints() const
{
    int32_t total = 0;
    for (const PathStruct* entry : m_list)
        total += entry->container ? entry->container->pointCount : 0;
    return total;
}

void PathMan::SortByDistance()
{
    std::sort(m_list.begin(), m_list.end(),
              [](const PathStruct* a, const PathStruct* b) { return a->distSq < b->distSq; });
}

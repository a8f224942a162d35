// A job of the colony.
#include "Source/Game/ai/CharTask.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/TaskPresets.h"
#include "Source/Game/objects/WorldClock.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace
{
// The least room a job's list of dwarves takes at its first entry.
constexpr size_t kWorkerListRoom = 64;
// The emptied lists of jobs that went are kept up to this many.
constexpr size_t kMostKeptWorkerLists = 512;

// Set once the thread's kept lists have ended: jobs that go later free their lists.
bool& WorkerListsGone()
{
    thread_local bool gone = false;
    return gone;
}

struct WorkerListShelf
{
    WorkerListShelf() { lists.reserve(kMostKeptWorkerLists); }
    WorkerListShelf(const WorkerListShelf&) = delete;
    WorkerListShelf& operator=(const WorkerListShelf&) = delete;
    ~WorkerListShelf() { WorkerListsGone() = true; }
    std::vector<std::vector<Worker*>> lists;
    // The room of the lists made for the shelf: a colony's worth.
    size_t room = kWorkerListRoom;
};

WorkerListShelf* WorkerLists()
{
    if (WorkerListsGone())
        return nullptr;
    thread_local WorkerListShelf shelf;
    return &shelf;
}

void GiveWorkerList(std::vector<Worker*>& list)
{
    WorkerListShelf* shelf = WorkerLists();
    // A smaller list (a copy's) would grow again at its first entry: it goes back to the heap.
    if (!shelf || list.capacity() < shelf->room || shelf->lists.size() >= kMostKeptWorkerLists)
        return;
    list.clear();
    shelf->lists.push_back(std::move(list));
}
} // namespace

CharTask::CharTask(int32_t x, int32_t y, uint32_t type_) : cell{x, y}, type(type_) {}

CharTask::CharTask(int32_t x, int32_t y, uint32_t type_, int32_t placeResource_, int32_t removeBlock_,
                   ItemEntity* target_)
    : cell{x, y}, type(type_), placeResource(placeResource_), removeBlock(removeBlock_)
{
    target.Set(target_);
    category = TaskPresets::CategoryOf(type, placeResource, removeBlock);
}

CharTask::CharTask(const CharTask& other) : ReferenceCount(other), TaskAttributes(other) { *this = other; }

CharTask::~CharTask()
{
    GiveWorkerList(refusedBy);
    GiveWorkerList(waitingWorkers);
}

void CharTask::ListWorkerOnce(std::vector<Worker*>& list, Worker* dwarf)
{
    if (std::find(list.begin(), list.end(), dwarf) != list.end())
        return;
    if (list.capacity() == 0)
    {
        if (WorkerListShelf* shelf = WorkerLists())
        {
            if (!shelf->lists.empty())
            {
                list = std::move(shelf->lists.back());
                shelf->lists.pop_back();
            }
            list.reserve(shelf->room);
        }
    }
    list.push_back(dwarf);
}

void CharTask::KeepWorkerLists(size_t count, size_t colony)
{
    WorkerListShelf* shelf = WorkerLists();
    if (!shelf)
        return;
    shelf->room = std::max(shelf->room, std::bit_ceil(std::max<size_t>(colony, 1)));
    count = std::min(count, kMostKeptWorkerLists);
    for (std::vector<Worker*>& list : shelf->lists)
        list.reserve(shelf->room);
    while (shelf->lists.size() < count)
    {
        shelf->lists.emplace_back();
        shelf->lists.back().reserve(shelf->room);
    }
}

size_t CharTask::KeptWorkerListCount()
{
    const WorkerListShelf* shelf = WorkerLists();
    return shelf ? shelf->lists.size() : 0;
}

CharTask& CharTask::operator=(const CharTask& other)
{
    if (this == &other)
        return *this;
    TaskAttributes::operator=(other);
    cell = other.cell;
    type = other.type;
    placeResource = other.placeResource;
    removeBlock = other.removeBlock;
    holdTime = other.holdTime;
    keepMarker = other.keepMarker;
    layer = other.layer;
    target.Set(other.target.Get());
    waitingForResource = other.waitingForResource;
    objectId = other.objectId;
    newInSelection = other.newInSelection;
    workplace = other.workplace;
    dropped = other.dropped;
    collectCell = other.collectCell;
    refusedBy = other.refusedBy;
    waitingWorkers = other.waitingWorkers;
    valid = other.valid;
    started = other.started;
    quiet = other.quiet;
    cost = other.cost;
    category = other.category;
    serviceValue = other.serviceValue;
    paths = other.paths;
    return *this;
}

void CharTask::SetActive(bool on)
{
    if (active != 0 && !on)
        inactiveSince = WorldClock;
    active = on ? 1 : 0;
}

float CharTask::InactiveTime() const { return active != 0 ? 0.0f : WorldClock - inactiveSince; }

void CharTask::OnPathFound(bool found, PathMaker* maker)
{
    (void)found;
    if (maker && maker->GetContainer())
        paths.push_back(Ref<PathContainer>(new PathContainer(*maker->GetContainer())));
}

int32_t CharTask::UpdateCategory()
{
    if (category == -1)
        category = TaskPresets::CategoryOf(type, placeResource, removeBlock);
    return category;
}

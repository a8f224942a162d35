// A job of the colony.
#include "Source/Game/ai/CharTask.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/TaskPresets.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/KeptList.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace
{
// The least room a job's list of dwarves takes at its first entry.
constexpr size_t kWorkerListRoom = 64;
// The emptied lists of jobs that went are kept up to this many.
constexpr size_t kMostKeptWorkerLists = 512;

// The emptied lists of jobs that went, for the next jobs' first entries.
struct WorkerListsTag;
using WorkerListShelf = ThreadListShelf<std::vector<Worker*>, kMostKeptWorkerLists, WorkerListsTag>;

// The room of the lists made for the shelf on the calling thread: a colony's worth.
size_t& WorkerListRoom()
{
    // One value for each thread; KeepWorkerLists raises it and nothing lowers it.
    thread_local size_t room = kWorkerListRoom;
    return room;
}

void GiveWorkerList(std::vector<Worker*>& list)
{
    std::vector<std::vector<Worker*>>* lists = WorkerListShelf::Lists();
    // A smaller list (a copy's) would grow again at its first entry: it goes back to the heap.
    if (!lists || list.capacity() < WorkerListRoom() || lists->size() >= kMostKeptWorkerLists)
        return;
    // Clearing drops the dwarf pointers but keeps the storage, which is what the shelf is for.
    list.clear();
    lists->push_back(std::move(list));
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

// The job manager's walk marks and listIndex keep their defaults, because the assignment does not
// touch them.
CharTask::CharTask(const CharTask& other) : ReferenceCount(other), TaskAttributes(other) { *this = other; }

CharTask::~CharTask()
{
    // A list the shelf does not take stays with the job and is freed with it.
    GiveWorkerList(refusedBy);
    GiveWorkerList(waitingWorkers);
}

void CharTask::ListWorkerOnce(std::vector<Worker*>& list, Worker* dwarf)
{
    if (std::find(list.begin(), list.end(), dwarf) != list.end())
        return;
    // No capacity means the list never had storage; one that was merely emptied keeps its own and
    // takes nothing from the shelf.
    if (list.capacity() == 0)
    {
        if (std::vector<std::vector<Worker*>>* lists = WorkerListShelf::Lists())
        {
            if (!lists->empty())
            {
                list = std::move(lists->back());
                lists->pop_back();
            }
            // Needed when the shelf was empty, and for a kept list with less than the current
            // room. Without a shelf, push_back grows the list as usual.
            list.reserve(WorkerListRoom());
        }
    }
    list.push_back(dwarf);
}

void CharTask::KeepWorkerLists(size_t count, size_t colony)
{
    std::vector<std::vector<Worker*>>* lists = WorkerListShelf::Lists();
    if (!lists)
        return;
    size_t& room = WorkerListRoom();
    // Rounded up to a power of two and never reduced: a colony of 100 gives room for 128, while
    // one of 20 leaves the initial 64.
    room = std::max(room, std::bit_ceil(std::max<size_t>(colony, 1)));
    count = std::min(count, kMostKeptWorkerLists);
    // Lists kept from a smaller colony are enlarged too, or they would grow at work.
    for (std::vector<Worker*>& list : *lists)
        list.reserve(room);
    while (lists->size() < count)
    {
        lists->emplace_back();
        lists->back().reserve(room);
    }
}

size_t CharTask::KeptWorkerListCount()
{
    const std::vector<std::vector<Worker*>>* lists = WorkerListShelf::Lists();
    return lists ? lists->size() : 0;
}

// Fields are copied by hand, so a new field must be added here or copies lose it; the copy
// constructor relies on this as well. The path results are shared through their references, not
// duplicated.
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
    // Only the change from active to inactive stamps the clock. Switched off at 100 and again at
    // 105, the job reports 10 seconds of inactivity at 110.
    if (active != 0 && !on)
        inactiveSince = WorldClock;
    active = on ? 1 : 0;
}

float CharTask::InactiveTime() const { return active != 0 ? 0.0f : WorldClock - inactiveSince; }

void CharTask::OnPathFound(bool found, PathMaker* maker)
{
    (void)found;
    // The container is copied, so the job's result does not depend on what the maker does with its
    // own afterwards. A search that found no way is added too if it has a container.
    if (maker && maker->GetContainer())
        paths.push_back(Ref<PathContainer>(new PathContainer(*maker->GetContainer())));
}

int32_t CharTask::UpdateCategory()
{
    // Computed once and then kept: later changes to the type, resource or block do not alter it
    // unless category is set back to -1.
    if (category == -1)
        category = TaskPresets::CategoryOf(type, placeResource, removeBlock);
    return category;
}

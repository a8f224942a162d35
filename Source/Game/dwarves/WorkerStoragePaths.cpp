// The dwarf's ways to the storages: searched from its cell to the nearest warehouses in the job
// manager's dwarf holder; the job system joins them to the jobs' ways from the storages to weigh
// a build, replace or device job for a dwarf that must fetch the material first.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"

#include <algorithm>
#include <utility>

namespace
{
// The time limit of one of the dwarf's storage searches, in seconds.
constexpr float kStorageSearchTimeLimit = 5.0f;
} // namespace

// The dwarf's ways to the storages, at most once every
// kStoragePathInterval seconds of world clock: its running storage searches end and its
// storage paths are emptied; then a search from its cell to each of the nearest storages
// (AIManager::CollectStorageCells; as many as "pathcalcwarehousesmax") waits in the job
// manager's dwarf holder, with the dwarf's path strategy and a time limit of 5 s.
void Worker::RefreshStoragePaths()
{
    if (m_frame.storagePathRequests > 0 && WorldClock - m_frame.lastStoragePathRequest < kStoragePathInterval)
        return;
    ++m_frame.storagePathRequests;
    m_frame.lastStoragePathRequest = WorldClock;
    m_record.storagePaths.clear();
    // The searches wait in the job manager's holder; without a manager there is no colony to
    // search for.
    AIManager* manager = AIManager::InstanceIfExists();
    if (!manager)
        return;
    manager->CancelWorkerPathRequests(this);
    const World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (!world)
        return;
    // The job manager's storages: a client of the second network layer searches only to its own
    // shared warehouse.
    std::vector<CellPos> storages;
    AIManager::CollectStorageCells(*world, storages);
    const vec2i here = GetOccupiedCell();
    const auto distance = [&here](const CellPos& cell) {
        const int64_t dx = static_cast<int64_t>(cell.x) - here.x;
        const int64_t dy = static_cast<int64_t>(cell.y) - here.y;
        return dx * dx + dy * dy;
    };
    // Nearest first, equal distances in the world's order (an insertion sort: the list is short).
    for (size_t i = 1; i < storages.size(); ++i)
        for (size_t j = i; j > 0 && distance(storages[j]) < distance(storages[j - 1]); --j)
            std::swap(storages[j], storages[j - 1]);
    const size_t count = static_cast<size_t>(std::max(Config::Instance()->pathcalcwarehousesmax, 0));
    if (storages.size() > count)
        storages.resize(count);
    PathCalcContainer& holder = manager->GetWorkerPathRequests();
    for (const CellPos& storage : storages)
    {
        Ref<PathMaker> maker(new PathWorker(this, new PathContainer(), kStorageSearchTimeLimit));
        PathInstance* request =
            holder.AddRequest(maker.Get(), here, vec2i(storage.x, storage.y), PathContainer::kOnGoal);
        if (!request)
            continue;
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) { AddStoragePath(found, search); };
    }
}

// A storage search ended: its path joins the storage paths, found or not.
void Worker::AddStoragePath(bool found, PathMaker& search)
{
    (void)found;
    if (PathContainer* path = search.GetContainer())
        m_record.storagePaths.push_back(Ref<PathContainer>(path));
}

// The next refresh may follow at once.
void Worker::AllowStoragePathRefresh() { m_frame.lastStoragePathRequest = WorldClock - kStoragePathInterval; }

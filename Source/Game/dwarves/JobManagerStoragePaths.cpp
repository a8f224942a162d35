// The job manager's storage paths: the two holders of storage searches (the dwarves' own ways to
// the storages and the jobs' ways from the storages), the hidden template dwarf that moves in the
// jobs' searches, and the requests the once-a-second upkeep makes for build, replace and device
// jobs. These members live beside the dwarves because the template is a dwarf.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <utility>

namespace
{
// The time limit of a job's storage search, in seconds.
constexpr float kTaskSearchTimeLimit = 10.0f;

int64_t Squared(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Ends every running request of the requester in the holder.
void CancelRequestsOf(PathCalcContainer& holder, const void* requester)
{
    while (PathInstance* request = holder.FindRequest(requester))
        holder.CancelRequest(request);
}

// The arrival rule of a job's storage search: the mover may end on the job's cell or beside it (3)
// when the job builds a block from stock that a dwarf may stand in while it works, else only
// beside it (2). The block definitions keep no layer markers yet, so the second one counts as
// clear.
uint8_t TaskArrivalFlags(const World& world, const CharTask& job)
{
    constexpr uint8_t kBeside = PathContainer::kBesideGoal;
    constexpr uint8_t kOnOrBeside = PathContainer::kOnGoal | PathContainer::kBesideGoal;
    const VoduvResource* resource = VoduvResource::Get(job.placeResource);
    if (!resource || resource->GetStockCount() <= 0)
        return kBeside;
    const BlockType* block = resource->GetBlockType();
    if (!block)
        return kBeside;
    if (job.type == CharTask::kReplace || !block->through || !world.HasBackOnly(job.cell.x, job.cell.y))
        return kOnOrBeside;
    return kBeside;
}
} // namespace

bool AIManager::HasPendingPathRequest(const CharTask& task) const
{
    return m_taskPathRequests.FindRequest(&task) != nullptr;
}

bool AIManager::HasPendingWorkerPathRequest(const Worker* worker) const
{
    return m_workerPathRequests.FindRequest(worker) != nullptr;
}

void AIManager::CancelTaskPathRequests(const CharTask* task) { CancelRequestsOf(m_taskPathRequests, task); }

void AIManager::CancelWorkerPathRequests(const Worker* worker) { CancelRequestsOf(m_workerPathRequests, worker); }

void AIManager::CancelAllPathRequests()
{
    m_taskPathRequests.CancelRequests();
    m_workerPathRequests.CancelRequests();
}

void AIManager::ReleaseStoragePathState()
{
    // The searches hold their mover by pointer: none may outlive the template.
    CancelAllPathRequests();
    m_templateWorker.reset();
}

Worker* AIManager::GetTemplateWorker()
{
    World* world = CurrentWorld;
    if (!world)
        return nullptr;
    if (m_templateWorker && m_templateWorker->GetWorld() == world)
        return m_templateWorker.get();
    // A search of the old template would go on moving a dwarf of another world.
    m_taskPathRequests.CancelRequests();
    m_templateWorker.reset();
    m_templateWorker = std::make_unique<Worker>(String(kWorkerDefinition), world);
    // Only a mover: no fighter, trap or click may find it, and the object manager neither
    // updates, draws, saves nor deletes it.
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(m_templateWorker.get());
    m_templateWorker->SetExternallyOwned(true);
    if (GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        objects->RemoveObject(m_templateWorker.get());
    RefreshTemplateAbilities();
    return m_templateWorker.get();
}

void AIManager::RefreshTemplateAbilities()
{
    Worker* mover = m_templateWorker.get();
    if (!mover)
        return;
    // The colony's ways are those its best swimmer finds.
    mover->SetCanSwim(
        std::any_of(m_workers.begin(), m_workers.end(), [](const Worker* dwarf) { return dwarf && dwarf->CanSwim(); }));
}

const ItemEntity* AIManager::FindHomeObject(const World& world)
{
    if (!NetworkHelper::IsHLKClient())
        return nullptr;
    // Another player's warehouse is the "_fake" copy here, or carries the flag of an entity that
    // its owner's machine controls.
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && !entity->IsDestroyed() && !entity->IsRemoved() && entity->GetFlag() == 0 &&
            entity->HasProperty(Prop_hearthlink_warehouse))
            return entity.Get();
    return nullptr;
}

bool AIManager::PlacesMissingHomeObject(const CharTask& job)
{
    const World* world = CurrentWorld;
    if (!world || job.placeResource < 0 || !NetworkHelper::IsHLKClient())
        return false;
    static const HashString s_warehouse("hearthlink_warehouse");
    return job.placeResource == world->FindResourceIndex(s_warehouse) && !FindHomeObject(*world);
}

void AIManager::CollectStorageCells(const World& world, std::vector<CellPos>& out)
{
    out.clear();
    if (NetworkHelper::IsHLKClient())
    {
        if (const ItemEntity* home = FindHomeObject(world))
            out.push_back(CellPos{home->GetCellPos().x, home->GetCellPos().y});
        return;
    }
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && !entity->IsDestroyed() && entity->HasProperty(Prop_warehouse))
        {
            const vec2i& at = entity->GetCellPos();
            if (!world.IsCellHidden(CellPos{at.x, at.y}))
                out.push_back(CellPos{at.x, at.y});
        }
}

bool AIManager::RequestTaskStoragePaths(CharTask& job, std::vector<CellPos>& storages)
{
    World* world = CurrentWorld;
    if (!world || !job.active || !job.Matches(CharTask::kStorageMask) || job.paths.size() >= storages.size() ||
        HasPendingPathRequest(job))
        return false;
    Worker* mover = GetTemplateWorker();
    if (!mover)
        return false;
    job.paths.clear();
    const CellPos target = job.cell;
    // Nearest first, equal distances in the world's order: an insertion sort, the list is short
    // and nothing is allocated.
    for (size_t i = 1; i < storages.size(); ++i)
        for (size_t j = i; j > 0 && Squared(storages[j], target) < Squared(storages[j - 1], target); --j)
            std::swap(storages[j], storages[j - 1]);
    m_taskPathRequests.SetStepLimit(Config::Instance()->pathcalcwarehousesmax);
    const uint8_t arrival = TaskArrivalFlags(*world, job);
    const Ref<CharTask> keep(&job);
    for (const CellPos& storage : storages)
    {
        Ref<PathMaker> maker(new PathWorker(mover, new PathContainer(), kTaskSearchTimeLimit));
        PathInstance* request =
            m_taskPathRequests.AddRequest(maker.Get(), vec2i(storage.x, storage.y), vec2i(target.x, target.y), arrival);
        if (!request)
            continue;
        request->requester = &job;
        request->onFinishedFn = [keep](bool found, PathMaker& search) { keep->OnPathFound(found, &search); };
    }
    return true;
}

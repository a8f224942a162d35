// The job manager's devices and crafting jobs: which devices of a kind the colony may work at, and
// the crafting jobs its product orders open at their workplaces.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/DisableDevicesBehaviour.h"
#include "Source/Game/objects/IGameWorld.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr uint32_t kCraftJobs = CharTask::kCraft | CharTask::kCraftStarted;
// How near (squared cells) a device must stand for a client of the second network layer: to its
// home object, to a portal, or to one of its dwarves.
constexpr int64_t kClientHomeReach = 2500;
constexpr int64_t kClientPortalReach = 100;
constexpr int64_t kClientDwarfReach = 64;
} // namespace

std::vector<int32_t>& AIManager::RecentVoduvProducts()
{
    static std::vector<int32_t> products;
    return products;
}

template <class Visit>
void AIManager::VisitDevicesOfKind(int32_t kind, Visit&& visit) const
{
    const World* current = CurrentWorld;
    const IGameWorld* world = IGameWorld::Of(current);
    if (!world)
        return;
    // A client of the second network layer works only at devices near its home object, a portal
    // or one of its dwarves; elsewhere a device another machine controls (its identity's flag) is
    // not this colony's to use.
    const bool client = NetworkHelper::IsHLKClient();
    const ItemEntity* home = client ? FindHomeObject(*current) : nullptr;
    std::vector<CellPos> portals;
    if (const ITaskPortals* registry = ITaskPortals::Get(); registry && client)
        registry->CollectPortalCells(portals);
    const auto squared = [](const CellPos& a, const CellPos& b) {
        const int64_t dx = static_cast<int64_t>(a.x) - b.x;
        const int64_t dy = static_cast<int64_t>(a.y) - b.y;
        return dx * dx + dy * dy;
    };
    const auto nearColony = [&](const CellPos& cell) {
        if (home && squared(CellPos{home->GetCellPos().x, home->GetCellPos().y}, cell) <= kClientHomeReach)
            return true;
        for (const CellPos& portal : portals)
            if (squared(portal, cell) <= kClientPortalReach)
                return true;
        for (const ITaskWorker* dwarf : m_taskWorkers)
            if (const AI* body = dwarf->TaskCreature();
                body &&
                squared(CellPos{body->GetOccupiedCell().x, body->GetOccupiedCell().y}, cell) <= kClientDwarfReach)
                return true;
        return false;
    };
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
    {
        if (!entity || entity->IsDestroyed() || !entity->HasProperty(Prop_device))
            continue;
        const vec2i& at = entity->GetCellPos();
        const CellPos cell{at.x, at.y};
        if (world->IsCellHidden(cell) || (entity->GetFlag() != 0 && !client) || !entity->HasProperty(kind) ||
            DisableDevicesBehaviour::IsCellDisabled(at) || (client && !nearColony(cell)))
            continue;
        visit(*entity, cell);
    }
}

bool AIManager::FindWorkplaceCells(int32_t kind, std::vector<CellPos>& cells) const
{
    bool found = false;
    VisitDevicesOfKind(kind, [&](ItemEntity&, const CellPos& cell) {
        cells.push_back(cell);
        found = true;
    });
    return found;
}

std::vector<ItemEntity*> AIManager::FindDevicesOfKind(int32_t kind) const
{
    std::vector<ItemEntity*> devices;
    VisitDevicesOfKind(kind, [&](ItemEntity& entity, const CellPos&) { devices.push_back(&entity); });
    return devices;
}

void AIManager::CreateCraftingJobs()
{
    std::vector<int32_t>& recent = RecentVoduvProducts();
    m_orderIndices.clear();
    for (size_t i = 0; i < m_voduvOrders.size(); ++i)
    {
        const uint64_t group = m_voduvOrders[i].group;
        const bool served = std::any_of(m_tasks.begin(), m_tasks.end(), [&](const Ref<CharTask>& task) {
            return task->Matches(kCraftJobs) && task->objectId == group;
        });
        if (!served)
            m_orderIndices.push_back(i);
    }
    // Orders of products not served lately first; of the served ones, the one served longest ago.
    const auto rank = [&](size_t index) {
        const auto it = std::find(recent.begin(), recent.end(), m_voduvOrders[index].resource);
        return it == recent.end()
                   ? -1
                   : static_cast<int32_t>(kRecentProductsMax) - static_cast<int32_t>(it - recent.begin());
    };
    for (size_t i = 1; i < m_orderIndices.size(); ++i)
    {
        const size_t moving = m_orderIndices[i];
        const int32_t movingRank = rank(moving);
        size_t j = i;
        for (; j > 0 && rank(m_orderIndices[j - 1]) > movingRank; --j)
            m_orderIndices[j] = m_orderIndices[j - 1];
        m_orderIndices[j] = moving;
    }
    for (size_t n = 0; n < m_orderIndices.size(); ++n)
    {
        const VoduvOrder order = m_voduvOrders[m_orderIndices[n]];
        if (order.workplace == 0)
            continue;
        m_workplaceCells.clear();
        if (!FindWorkplaceCells(order.workplace, m_workplaceCells))
            continue;
        for (const CellPos& cell : m_workplaceCells)
        {
            if (FindTask(cell, kCraftJobs))
                continue;
            Ref<CharTask> job(new CharTask(cell.x, cell.y, order.started ? CharTask::kCraftStarted : CharTask::kCraft));
            job->placeResource = order.resource;
            job->removeBlock = -1;
            job->active = 1;
            job->objectId = order.group;
            job->workplace = order.workplace;
            job->category = TaskPresets::CategoryOf(job->type, order.resource, -1);
            ListJob(job);
        }
        if (n + 1 == m_orderIndices.size())
            recent.clear();
        recent.insert(recent.begin(), order.resource);
        if (recent.size() > kRecentProductsMax)
            recent.pop_back();
    }
}

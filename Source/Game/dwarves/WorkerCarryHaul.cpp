// Hauling: the unloading on a warehouse cell that runs every frame, the walk to the warehouse
// (activities 14, 15 and 17) with the dropped items gathered on the way, the fetch of a build's or
// a device's resource at the warehouse, the shared stock's fetch (activity 55) and the refill of a
// device (activity 59).
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/ColonyDebugLog.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/buildings/IRefilObject.h"
#include "Source/Game/items/ItemEntityLists.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/KeptList.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <limits>

namespace
{
// The shared-stock fetch stops at this many units.
constexpr size_t kSharedFetchLimit = 15;
constexpr int64_t kHaulReach2 = 2;
constexpr float kHaulFlightSeconds = 0.2f;

int64_t HaulDistance2(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

void PlayCollectSound(const vec2f& at)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(Worker::kCollectSound), at, vec2f(0.0f, 0.0f));
}

// A found search of the planner whose path ends at the cell; null when none.
PathContainer* FoundPathTo(PathMan* planner, const CellPos& cell)
{
    if (!planner)
        return nullptr;
    for (size_t i = 0; i < planner->Count(); ++i)
    {
        PathStruct* search = planner->At(i);
        if (search && search->done && search->container && search->container->found &&
            search->goal == vec2i(cell.x, cell.y))
            return search->container.Get();
    }
    return nullptr;
}
} // namespace

// The warehouse cells the dwarf unloads at: the world's warehouses, or the player's shared
// warehouse alone for a second-layer client without a shared load.
void Worker::WarehouseCells(std::vector<CellPos>& cells) const
{
    cells.clear();
    const World* world = GetWorld() ? GetWorld() : CurrentWorld;
    // The player's shared warehouse of a second-layer game stands in the world's list like the
    // others until the multiplayer layer keeps it apart.
    for (const ItemEntity* warehouse : ItemEntityLists::Of(world).Get(Prop_warehouse))
        if (!warehouse->IsDestroyed())
        {
            const vec2i& at = warehouse->GetCellPos();
            cells.push_back(CellPos{at.x, at.y});
        }
}

bool Worker::IsWarehouseCell(const CellPos& cell) const
{
    const World* world = GetWorld() ? GetWorld() : CurrentWorld;
    for (const ItemEntity* warehouse : ItemEntityLists::Of(world).Get(Prop_warehouse))
        if (!warehouse->IsDestroyed() && warehouse->GetCellPos() == vec2i(cell.x, cell.y))
            return true;
    return false;
}

// Hauling and refilling.
// Every frame: the whole load (but a build's own resource) goes into the stock when the dwarf
// stands on a warehouse cell, and the containers back; true on a warehouse cell.
bool Worker::UnloadAtWarehouse()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if ((m_record.carried.empty() && m_carry.packs.empty()) || !world)
        return false;
    const vec2i& at = GetOccupiedCell();
    if (!IsWarehouseCell(CellPos{at.x, at.y}))
        return false;
    const bool overloaded = static_cast<int32_t>(m_record.carried.size()) > GetCarryCapacity();
    const int32_t activity = GetActivity();
    const bool keepsForJob = activity == kActivityDig || activity == kActivityBuild || activity == kActivityTimedIdle ||
                             activity == kActivityRefill;
    bool unloaded = false;
    for (size_t i = 0; i < m_record.carried.size();)
    {
        const int32_t resource = m_record.carried[i];
        if (keepsForJob && m_record.task && resource == m_record.task->placeResource)
        {
            ++i;
            continue;
        }
        if (m_carry.sharedStockLoad)
        {
            if (const VoduvResource* definition = VoduvResource::Get(resource))
                definition->SendStockChange(1, 0, 0);
        }
        else
            world->ChangeResourceStock(resource, 1, true);
        m_record.carried[i] = m_record.carried.back();
        m_record.carried.pop_back();
        unloaded = true;
    }
    for (int32_t container : m_carry.packs)
        world->ChangeResourceStock(container, 1, true);
    m_carry.packs.clear();
    // The pack skin of an overloaded dwarf is rebuilt by the dwarf's drawing once it comes.
    (void)overloaded;
    if (unloaded)
        PlayCollectSound(GetExactPosition());
    m_carry.sharedStockLoad = 0;
    ColonyDebugLog::Clear(ColonyDebugLog::kDwarfWalk, GetTransform()->GetId());
    return true;
}

// The path search to the nearest warehouse for activities 14, 15 and 17; false without one.
bool Worker::StartWarehouseWalk()
{
    KeptList<std::vector<CellPos>> kept;
    std::vector<CellPos>& warehouses = kept.Get();
    WarehouseCells(warehouses);
    if (warehouses.empty())
        return false;
    const vec2i& at = GetOccupiedCell();
    const CellPos here{at.x, at.y};
    CellPos nearest = warehouses.front();
    for (const CellPos& cell : warehouses)
        if (HaulDistance2(here, cell) < HaulDistance2(here, nearest))
            nearest = cell;
    CancelRequests();
    Ref<PathMaker> maker(new PathMaker(this, new PathContainer()));
    PathInstance* request = AddRequest(maker.Get(), at, vec2i(nearest.x, nearest.y), PathContainer::kOnGoal);
    if (!request)
        return false;
    request->requester = this;
    request->onFinishedFn = [this](bool found, PathMaker& search) { OnHaulPathFound(found, search); };
    SetState(kStateWaitingForPath);
    return true;
}

void Worker::OnHaulPathFound(bool found, PathMaker& search)
{
    const int32_t activity = GetActivity();
    if (activity != kActivityGoToWarehouse && activity != kActivityUnload && activity != kActivityFetchForBuild)
        return;
    if (found && search.GetContainer())
    {
        SetPath(search.GetContainer());
        SetState(kStateWalking);
        return;
    }
    m_record.cooldowns[0] = Config::Instance()->doagaintime;
    if (activity == kActivityGoToWarehouse)
    {
        SetState(kStateArrived);
        return;
    }
    // No way to a warehouse: the load stays with the dwarf until the retry countdown has run,
    // and meanwhile it works like any other dwarf (the countdown is its unload delay).
    LogNoWay(kNoWayToWarehouse, CellPos{-1, -1}, "a warehouse: it keeps its load a while and works meanwhile");
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}

// Activities 15 and 17 while walking: the free dropped items within reach join the load.
void Worker::GatherOnTheWay()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (!world || !CanCollectMore() || m_record.carriedCreature != 0)
        return;
    const vec2f point = PickUpPoint();
    const vec2i& at = GetOccupiedCell();
    const CellPos here{at.x, at.y};
    // Kept between frames: a walking hauler gathers every frame without allocating.
    std::vector<DynamicEntity*>& candidates = m_carry.gatherCandidates;
    candidates.clear();
    for (const Ref<DynamicEntity>& item : world->GetDroppedEntities())
        if (!item->IsDestroyed() && item->IsActive() && item->IsReady() && item->IsLanded() &&
            item->GetCollectState() == 0 && item->GetClaimant() != this && item->CanBePicked() &&
            item->GetCollectGuard() <= 0.0f &&
            HaulDistance2(world->PointToCell(item->GetTransform()->GetPosition()), here) <= kHaulReach2)
            candidates.push_back(item.Get());
    if (candidates.empty())
        return;
    const auto distance = [&](const DynamicEntity* item) {
        const vec2f& p = item->GetTransform()->GetPosition();
        const float dx = p.x - point.x;
        const float dy = p.y - point.y;
        return dx * dx + dy * dy;
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const DynamicEntity* a, const DynamicEntity* b) { return distance(a) < distance(b); });
    const int32_t capacity = GetCarryCapacity();
    for (DynamicEntity* item : candidates)
    {
        if (static_cast<int32_t>(m_record.carried.size()) >= capacity)
            break;
        if (item->IsDestroyed() || item->GetCollectState() != 0)
            continue;
        if (HaulDistance2(world->PointToCell(item->GetTransform()->GetPosition()), here) > kHaulReach2)
            continue;
        // A claim left behind by a dwarf that no longer collects is simply taken.
        if (Worker* other = dynamic_cast<Worker*>(item->GetClaimant());
            other && other != this && other->GetActivity() == kActivityCollect)
        {
            const bool still = other->GetVelocity().x == 0.0f && other->GetVelocity().y == 0.0f &&
                               !IsActiveMovementState(other->GetState());
            other->AbortTask();
            if (!still)
                other->SetState(kStateRefusing);
        }
        item->SetClaimant(nullptr);
        const int32_t resource = item->GetResource();
        if (const VoduvResource* container = VoduvResource::GetLinkedResource(resource))
        {
            if (container->GetStockCount() < 1)
                continue;
            world->ChangeResourceStock(container->index, -1, true);
            m_carry.packs.push_back(container->index);
        }
        m_record.carried.push_back(resource);
        item->SetCollectState(3);
        item->Stop();
        item->FlyTo(point, kHaulFlightSeconds);
        item->SetLifeTime(kHaulFlightSeconds);
    }
}

// Activities 14, 15 and 17: the path's answer, gathering on the way, the arrival.
void Worker::DoHaulTask(float dt)
{
    (void)dt;
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if (state == kStateWalking && (activity == kActivityUnload || activity == kActivityFetchForBuild))
    {
        GatherOnTheWay();
        return;
    }
    if (state != kStateArrived)
        return;
    if (activity == kActivityGoToWarehouse)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    // A farm taking the led animal waits for the creatures' own farm mark, which the farms can
    // read (IFarmAnimals) but nothing can set yet.
    ArriveAtWarehouse();
}

void Worker::ArriveAtWarehouse()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const auto idle = [this] {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    };
    if (!IsAtGoal() || !world)
    {
        idle();
        return;
    }
    const vec2i goal = GetPathGoal();
    if (!IsWarehouseCell(CellPos{goal.x, goal.y}) || !m_record.carried.empty() || m_record.resourcesToFetch.empty())
    {
        m_record.resourcesToFetch.clear();
        idle();
        return;
    }
    Ref<CharTask> job = m_record.task;
    Ref<ExPair> pair = m_record.assignment;
    m_record.resourcesToFetch.clear();
    m_record.assignment = nullptr;
    if (!job || !job->valid)
    {
        idle();
        return;
    }
    const int32_t resource = job->placeResource;
    const int32_t stock = world->GetStockCount(resource);
    if (stock < 1)
    {
        idle();
        return;
    }
    Ref<PathContainer> kept = m_carry.onwardPath;
    m_carry.onwardPath = nullptr;
    PathContainer* onward = kept && kept->found && kept->GetTargetCell() == vec2i(job->GetCell().x, job->GetCell().y)
                                ? kept.Get()
                                : FoundPathTo(pair ? pair->planner.Get() : nullptr, job->GetCell());
    if (job->Matches(CharTask::kBuild | CharTask::kReplace))
    {
        if (!onward && !RequestOnwardPath(job->GetCell()))
        {
            if (job->active)
                AIManager::Instance()->HoldTask(job.Get(), 0);
            if (GetPath() && !GetPath()->GetPoints().empty())
                SetState(kStateWalking);
            else
                idle();
            return;
        }
        Battle::SetActivity(kActivityBuild);
        m_record.carried.push_back(resource);
        world->ChangeResourceStock(resource, -1, true);
        if (onward)
        {
            SetPath(onward);
            StartActivity();
        }
        return;
    }
    if (job->Matches(CharTask::kServeDevice))
    {
        if (!onward && !RequestOnwardPath(job->GetCell()))
        {
            idle();
            return;
        }
        const int32_t n = std::min({GetCarryCapacity(), job->serviceValue, stock});
        Battle::SetActivity(kActivityRefill);
        for (int32_t i = 0; i < n; ++i)
            m_record.carried.push_back(resource);
        world->ChangeResourceStock(resource, -n, true);
        job->serviceValue -= n;
        if (onward)
        {
            SetPath(onward);
            StartActivity();
        }
        return;
    }
    idle();
}

// The search from the warehouse on to the job's cell, when the job start's plan is gone; the
// work activity starts on its path.
bool Worker::RequestOnwardPath(const CellPos& cell)
{
    CancelRequests();
    Ref<PathMaker> maker(new PathMaker(this, new PathContainer()));
    PathInstance* request = AddRequest(maker.Get(), GetOccupiedCell(), vec2i(cell.x, cell.y),
                                       PathContainer::kOnGoal | PathContainer::kBesideGoal);
    if (!request)
        return false;
    request->requester = this;
    request->onFinishedFn = [this](bool found, PathMaker& search) {
        const int32_t activity = GetActivity();
        if (activity != kActivityBuild && activity != kActivityRefill)
            return;
        if (!found || !search.GetContainer())
        {
            AbortTask();
            return;
        }
        SetPath(search.GetContainer());
        StartActivity();
    };
    SetState(kStateWaitingForPath);
    return true;
}

// Activity 59: the carried units into the device at the dwarf's cell.
void Worker::DoRefillTask(float dt)
{
    (void)dt;
    if (GetState() != kStateArrived)
        return;
    const auto stuck = [this] {
        // The dwarf plans its way anew; when there is nothing to plan it would stand here for
        // good, so it idles.
        OnStuck();
        if (GetActivity() == kActivityRefill && GetState() == kStateArrived)
        {
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
    };
    if (!m_record.task)
    {
        stuck();
        return;
    }
    const vec2i& at = GetOccupiedCell();
    IRefilObject* device = IRefilObject::FindAt(CellPos{at.x, at.y});
    if (!device)
    {
        stuck();
        return;
    }
    const int32_t resource = m_record.task->placeResource;
    const int32_t carried =
        static_cast<int32_t>(std::count(m_record.carried.begin(), m_record.carried.end(), resource));
    const int32_t taken = std::clamp(device->Refill(resource, carried), 0, carried);
    for (int32_t i = 0; i < taken; ++i)
    {
        const auto it = std::find(m_record.carried.begin(), m_record.carried.end(), resource);
        m_record.carried.erase(it);
    }
    if (m_record.task->serviceValue + (carried - taken) == 0)
        AIManager::Instance()->RemoveTask(m_record.task.Get());
    ReleaseTask();
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}

// Activity 55: the shared stock's units for the colony's jobs and orders.
void Worker::DoFetchSharedTask(float dt)
{
    (void)dt;
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (GetState() != kStateArrived || !world)
        return;
    AIManager* manager = AIManager::Instance();
    const vec2i& at = GetOccupiedCell();
    if (!(CellPos{at.x, at.y} == world->GetHomeCell()))
    {
        AbortTask();
        return;
    }
    const auto takeShared = [this](int32_t resource) {
        const VoduvResource* definition = VoduvResource::Get(resource);
        if (!definition || VoduvResource::GetSharedAvailableAt(resource) <= 0)
            return false;
        m_record.carried.push_back(resource);
        definition->SendStockChange(-1, 0, 0);
        return true;
    };
    for (const Ref<CharTask>& job : manager->GetTasks())
    {
        if (m_record.carried.size() >= kSharedFetchLimit)
            break;
        if (job->Matches(CharTask::kBuild | CharTask::kReplace | CharTask::kServeDevice) &&
            world->GetStockCount(job->placeResource) <= 0)
            takeShared(job->placeResource);
    }
    for (const AIManager::VoduvOrder& order : manager->GetVoduvOrders())
    {
        if (m_record.carried.size() >= kSharedFetchLimit)
            break;
        const VoduvResource* product = VoduvResource::Get(order.resource);
        std::vector<Recipe::Ingredient> ingredients;
        if (!product || !product->CollectRecipeIngredients(ingredients))
            continue;
        for (const Recipe::Ingredient& ingredient : ingredients)
            if (m_record.carried.size() < kSharedFetchLimit)
                takeShared(ingredient.resource);
    }
    if (m_record.task)
    {
        manager->RemoveTask(m_record.task.Get());
        ReleaseTask();
    }
    if (m_record.carried.empty())
    {
        AbortTask();
        return;
    }
    m_carry.sharedStockLoad = 0;
    // The low-health and busy flags of the dwarf's danger routines join this test with them.
    if (IsSteered() || m_record.weakAnimation)
        return;
    AbortTask();
    Battle::SetActivity(kActivityUnload);
    m_carry.bringBack = 1;
    StartActivity();
}

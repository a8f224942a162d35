// The dwarf's filter of the jobs the assignment pass offers it, the test whether a job's cell can
// be reached at all (which puts a job nobody can reach on hold), and the two ways a dwarf lets go
// of a job: giving it up to a nearer taker and dropping its reference.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/ai/JobReachMemo.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <typeinfo>

namespace
{
template <class T>
bool ListHas(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The layer bit of every classic creature in the spatial index, and the radius (cells) around a
// lamp in which a hostile monster keeps the dwarves away.
constexpr uint32_t kCreatureLayer = 8;
constexpr float kLampDangerRadius = 4.0f;

// A living hostile monster among the creatures within the radius of the lamp's cell.
bool HostileMonsterNear(const CellPos& cell)
{
    if (!GameObjectManager::InstanceIfExists())
        return false;
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    static QuadTrees::QuadTree::PointList found;
    found.clear();
    tree->QueryCellRadius(vec2i(cell.x, cell.y), kLampDangerRadius, found, kCreatureLayer);
    for (QuadTrees::IQuadTreePoint* point : found)
    {
        const auto* transform = dynamic_cast<Transform*>(point);
        GameObject* owner = transform ? transform->GetOwner() : nullptr;
        const auto* enemy = dynamic_cast<const IEnemyBase*>(owner);
        if (enemy && enemy->IsAlive() && enemy->IsType(IEnemyBase::kCategoryMonster))
            return true;
    }
    return false;
}
} // namespace

// Whether a diving helmet is in stock (HasDivingHelmetAccess: whether the dwarf may use one).
bool Worker::IsDivingHelmetAvailable() const
{
    return VoduvResource::GetStockCountOfFirstWithProperty(Prop_diver_helm) > 0;
}

bool Worker::HasDivingHelmetAccess() const
{
    return IsDivingHelmetAvailable() || (IsWaterImmune() && m_record.headgear >= 0 &&
                                         VoduvResource::HasProperty(m_record.headgear, Prop_diver_helm));
}

// The dwarf's filter of the assignment pass; false for null.
bool Worker::AcceptsJob(CharTask* job)
{
    if (!job)
        return false;
    const int32_t category = job->UpdateCategory();
    if (category >= 0 && std::find(m_record.excludedCategories.begin(), m_record.excludedCategories.end(),
                                   static_cast<uint32_t>(category)) != m_record.excludedCategories.end())
        return false;
    if (IsAnsweringHorn() || IsClickPathRequested())
    {
        AvoidJob(job, 5.0f);
        return false;
    }
    if (ListHas(job->refusedBy, this) || IsJobAvoided(job))
        return false;
    if (job->worker && ListHas(job->waitingWorkers, this))
        return false;
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (!world || !world->IsInside(job->GetCell()))
        return false;
    if (job->GetType() == CharTask::kBuild && !world->CanBuildResource(job->GetCell(), job->placeResource, -1))
        return false;
    if ((job->GetType() & (CharTask::kBuild | CharTask::kReplace)) && !HoldsResource(job->placeResource) &&
        world->GetStockCount(job->placeResource) <= 0)
    {
        AvoidJob(job, 5.0f);
        return false;
    }
    AIManager* manager = AIManager::Instance();
    if (job->GetType() == CharTask::kFishing)
    {
        if (!m_record.carried.empty() &&
            (m_record.activityHistory.empty() || m_record.activityHistory.back() != kActivityFish))
            return false;
        // One fisher a water body: a job in the water some dwarf (this one too) fishes is refused.
        const CellPos cell = job->GetCell();
        for (const Worker* fisher : manager->GetWorkers())
        {
            const BlockWaterPond* pond = fisher->GetPond();
            if (!pond || (fisher->GetState() != kStateFishing && fisher->GetActivity() != kActivityFish))
                continue;
            const bool inBox = cell.x >= pond->GetMin().x && cell.x <= pond->GetMax().x && cell.y >= pond->GetMin().y &&
                               cell.y <= pond->GetMax().y;
            if (inBox && pond->Contains(cell))
                return false;
        }
    }
    else if (!CanReachJobCell(job))
        return false;
    if (manager->IsSiegeMode() && !manager->IsShelterCell(job->GetCell()))
    {
        AvoidJob(job, 5.0f);
        return false;
    }
    // No lamp is lit beside a living hostile monster.
    if (job->GetType() == CharTask::kBurnLight && HostileMonsterNear(job->GetCell()))
    {
        AvoidJob(job, 4.0f);
        return false;
    }
    return true;
}

// Whether the job's cell can be reached at all; puts a job nobody can reach on hold.
bool Worker::CanReachJobCell(CharTask* job)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (!job || !world || !world->IsInside(job->GetCell()))
        return false;
    // A plain dwarf (no kind of its own that tests cells its own way) with no pass rules, on the
    // world its tests read, answers as every such dwarf does: what another found within reach in
    // this pass is not asked again.
    const bool plain = typeid(*this) == typeid(Worker) && GetSolidRules().IsEmpty() && !TestsEntitiesOnEnter();
    const World* memoWorld = plain && GetMoveWorld() == world ? world : nullptr;
    if (JobReachMemo::Knows(*job, memoWorld))
        return true;
    const int32_t X = job->GetCell().x;
    const int32_t Y = job->GetCell().y;
    // The helmet questions read the stock: asked only once a cell with water needs them.
    bool helmetAsked = false;
    bool helmetInReach = false;
    bool helmetAccess = false;
    const auto askHelmet = [&] {
        if (!helmetAsked)
        {
            helmetAsked = true;
            helmetInReach = IsDivingHelmetAvailable();
            helmetAccess = HasDivingHelmetAccess() ||
                           (m_record.headgear >= 0 && VoduvResource::HasProperty(m_record.headgear, Prop_diver_helm));
        }
    };
    bool allClosed = true;
    bool deepNeighbour = false;
    for (int32_t y = Y - 1; y <= Y + 1; ++y)
        for (int32_t x = X - 1; x <= X + 1; ++x)
        {
            if (!world->IsInside(x, y))
                continue;
            const CellPos from{x, y};
            if (x != X && y != Y && world->IsCellBlocked(X, y, false, false, from) &&
                world->IsCellBlocked(x, Y, false, false, from))
                continue;
            // A dry cell to stand in answers at once; the closed test matters only without one.
            const bool enter = AI::CanEnterCell(x, y, true, true);
            if (enter && !Water::HasWater(*world, from, 3))
            {
                // The helmet questions are the dwarf's own: an answer that asked them is not kept.
                if (!helmetAsked)
                    JobReachMemo::Keep(*job, memoWorld);
                return true;
            }
            if (allClosed && !AI::IsCellBlocked(x, y, true, vec2i(x, y)))
                allClosed = false;
            if (!enter)
                continue;
            askHelmet();
            if (helmetInReach && helmetAccess)
                return true;
            deepNeighbour = true;
        }
    if (!allClosed)
        for (int32_t x = X - 2; x <= X + 2; ++x)
            for (int32_t y = Y; y <= Y + 3; ++y)
                if (world->IsInside(x, y) && world->IsCellBlocked(x, y + 1, false, false, CellPos{x, y}))
                {
                    if (!helmetAsked)
                        JobReachMemo::Keep(*job, memoWorld);
                    return true;
                }
    AIManager* manager = AIManager::Instance();
    if (deepNeighbour &&
        ((!Water::HasWater(*world, job->GetCell(), 3) && !world->IsCellBlockedAt(X, Y)) || helmetInReach))
        return false;
    manager->PostponeTask(job, 0);
    return false;
}

// Another dwarf took the job: a dwarf walking to it with a cost not below the taker's stops.
void Worker::GiveUpTakenJob(CharTask* job, int32_t negatedCost)
{
    if (GetActivity() != kActivityWalkToJob || !m_record.assignment || m_record.assignment->task.Get() != job || !job)
        return;
    if (negatedCost < -m_record.assignment->word)
        return;
    CancelRequests();
    m_record.task = nullptr;
    SetState(kStateStanding);
    SetActivity(kActivityNone);
}

// Drops the current job reference (a device job gets the carried units of its resource back
// as units still to bring).
void Worker::ReleaseTask()
{
    if (m_record.task && m_record.task->GetType() == CharTask::kServeDevice)
        for (int32_t resource : m_record.carried)
            if (resource == m_record.task->placeResource)
                ++m_record.task->serviceValue;
    m_record.task = nullptr;
}

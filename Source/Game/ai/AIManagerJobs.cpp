// Jobs leaving the list, jobs on hold and their groups, and the world's hooks into the job list.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/BurnLightTask.h"
#include "Source/Game/ai/IJobHints.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldJobHooks.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

static_assert(CharTask::kHoldMark == CellFlags::kOrdered);

namespace
{
// The cell flags of a dig job: part of a dig mark, its pending mark, the hold mark.
constexpr uint16_t kDigMarkFlags = CellFlags::kJob | CellFlags::kMarked | CellFlags::kOrdered;
// The extra flags a hold writes for the readiness codes 1 to 4.
constexpr uint8_t kHoldReasonBits[5] = {0, 0x4, 0x8, 0x10, 0x14};
// Jobs within this squared cell distance of a changed cell wake up.
constexpr int64_t kWakeDistance = 5;
// Workplace properties are the first properties of the table.
constexpr int32_t kWorkplacePropertyLimit = 436;
constexpr uint8_t kCellRevealedMessage = 60;

int64_t JobDistance(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The placement check of a dig job's cell with the hidden and water tests: a block that may be
// dug, a hidden cell or a cell with water.
bool OpenForGroup(const World& world, const CellPos& cell)
{
    return world.CheckPlacement(cell, true, true) == World::kJobReady;
}

bool GroupMember(const World* world, const CharTask& job)
{
    return !job.Matches(CharTask::kDig) || (world && OpenForGroup(*world, job.cell));
}

// The job list by cell, which the group updates grow their groups through, with the group
// being grown; kept for their capacity. The index is built again only when the list changed
// since it was built: a cell change, a hold or the upkeep update the groups of many jobs of a
// list that stays the same, and sorting the list for each of them made those frames slow. The
// list is recognised by its size and a sum of its jobs' addresses and cells, each mixed; the
// states a call sets are cleared after it.
struct GroupIndex
{
    struct CellJob
    {
        int64_t cell;
        CharTask* job;
        // 0 not looked at yet, 1 in the group, 2 not a group member.
        uint8_t state;
    };
    std::vector<CellJob> entries;
    std::vector<size_t> touched;
    std::vector<CharTask*> group;
    // What the index was built from.
    size_t builtSize = 0;
    uint64_t builtSum = 0;
    bool built = false;
    // Set while a caller runs several group updates over a list it knows stays the same: the
    // index built by the first of them is used without summing the list again.
    bool listUnchanged = false;

    static int64_t Key(int64_t x, int64_t y)
    {
        return static_cast<int64_t>(static_cast<uint64_t>(y) << 32 | static_cast<uint32_t>(x));
    }
    static uint64_t Mix(uint64_t value)
    {
        value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
        value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
        return value ^ (value >> 31);
    }
    static uint64_t Sum(const std::vector<Ref<CharTask>>& jobs)
    {
        uint64_t sum = 0;
        for (const Ref<CharTask>& job : jobs)
            sum += Mix(reinterpret_cast<uintptr_t>(job.Get()) * 0x9e3779b97f4a7c15ull +
                       static_cast<uint64_t>(Key(job->cell.x, job->cell.y)));
        return sum;
    }
    // Builds the index unless it was built from this very list.
    void Refresh(const std::vector<Ref<CharTask>>& jobs)
    {
        if (built && listUnchanged && builtSize == jobs.size())
            return;
        const uint64_t sum = Sum(jobs);
        if (built && builtSize == jobs.size() && builtSum == sum)
            return;
        entries.clear();
        for (const Ref<CharTask>& job : jobs)
            entries.push_back({Key(job->cell.x, job->cell.y), job.Get(), 0});
        std::sort(entries.begin(), entries.end(), [](const CellJob& a, const CellJob& b) { return a.cell < b.cell; });
        builtSize = jobs.size();
        builtSum = sum;
        built = true;
    }
    // The entries of the cell key: first and end position.
    std::pair<size_t, size_t> At(int64_t key) const
    {
        const auto first = std::lower_bound(entries.begin(), entries.end(), key,
                                            [](const CellJob& entry, int64_t cell) { return entry.cell < cell; });
        auto last = first;
        while (last != entries.end() && last->cell == key)
            ++last;
        return {static_cast<size_t>(first - entries.begin()), static_cast<size_t>(last - entries.begin())};
    }
    void Set(size_t at, uint8_t state)
    {
        entries[at].state = state;
        touched.push_back(at);
    }
    void ClearStates()
    {
        for (size_t at : touched)
            entries[at].state = 0;
        touched.clear();
    }
};

GroupIndex& SharedGroupIndex()
{
    static GroupIndex index;
    return index;
}

void ClearRemovalOrder(CharTask& job)
{
    if (ItemEntity* entity = job.GetEntity())
        entity->SetRemovalOrdered(false);
}

// The world's cell notices reach the job manager in use.
class JobManagerCellHooks final : public IWorldJobHooks
{
public:
    void OnCellFlagsCleared(const CellPos& cell, uint16_t bits) override
    {
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->OnCellFlagsCleared(cell, bits);
    }
    void OnCellChanged(const CellPos& cell) override
    {
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->OnCellChanged(cell);
    }
    void CancelJobsAt(const CellPos& cell, uint32_t mask) override
    {
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->CancelTasksAt(cell, mask);
    }
    void OnBlockRemoved(const CellPos& cell, int32_t blockType) override
    {
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->OnBlockRemoved(cell, blockType);
    }
    void RemoveEntityJob(const ItemEntity* entity) override
    {
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->RemoveTask(jobs->FindEntityTask(entity));
    }
    bool HasEnemyAtCell(const CellPos& cell) const override
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        return jobs && jobs->FindEnemiesAtCell(cell);
    }
};
JobManagerCellHooks s_jobManagerCellHooks;
const bool s_jobManagerCellHooksInstalled = (IWorldJobHooks::Install(&s_jobManagerCellHooks), true);

bool PathPasses(const PathContainer& path, const CellPos& cell)
{
    for (const Ref<PathPoint>& point : path.GetPoints())
        if (point && point->Cell() == vec2i(cell.x, cell.y))
            return true;
    return false;
}
} // namespace

int32_t AIManager::RemoveTask(CharTask* task)
{
    if (!task)
        return -1;
    World* world = CurrentWorld;
    int32_t result = -1;
    if (task->Matches(CharTask::kDig))
    {
        if (world && world->IsInside(task->cell))
        {
            world->ClearCellFlags(task->cell.x, task->cell.y, kDigMarkFlags);
            world->CompleteCellMark(task->cell, 0);
        }
    }
    else if (task->Matches(CharTask::kBuild | CharTask::kReplace))
        result = task->placeResource;
    task->SetActive(false);
    task->valid = 0;
    ClearRemovalOrder(*task);
    CancelTaskPathRequests(task);
    Ref<CharTask> keep(task);
    const auto it =
        std::find_if(m_tasks.begin(), m_tasks.end(), [&](const Ref<CharTask>& t) { return t.Get() == task; });
    if (it != m_tasks.end())
    {
        *it = m_tasks.back();
        m_tasks.pop_back();
    }
    if (task->worker)
        AbortJobOf(task->worker);
    if (result != -1)
        SendGlobalEvent(HashString("RefreshResourceCount"), result);
    return result;
}

bool AIManager::CancelTasksAt(const CellPos& cell, uint32_t mask)
{
    bool removed = false;
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        CharTask* task = m_tasks[i].Get();
        if (!task->Matches(mask) || task->cell != cell)
            continue;
        Ref<CharTask> keep(task);
        if (task->worker)
            AbortJobOf(task->worker);
        ClearRemovalOrder(*task);
        RemoveTask(task);
        removed = true;
        // The last job moved into this slot: look at it next.
        --i;
    }
    return removed;
}

void AIManager::HoldTask(CharTask* task, int32_t reason)
{
    if (!task || !task->active)
        return;
    Ref<CharTask> keep(task);
    const float lifetime = Config::Instance()->invalidtasklifetime;
    std::vector<Ref<CharTask>> held{keep};
    for (const Ref<CharTask>& other : m_tasks)
        if (other.Get() != task && other->cell == task->cell)
            held.push_back(other);
    for (const Ref<CharTask>& job : held)
    {
        job->SetActive(false);
        job->holdTime = lifetime;
        if (Worker* worker = job->worker)
        {
            job->worker = nullptr;
            AbortJobOf(worker);
        }
    }
    UpdateJobGroup(task);
    World* world = CurrentWorld;
    if (!task->Matches(CharTask::kDig) || task->keepMarker != 0 || !world || !world->IsInside(task->cell))
        return;
    world->SetCellFlags(task->cell.x, task->cell.y, CharTask::kHoldMark);
    if (reason >= 1 && reason <= 4)
        world->SetCellExtraFlags(task->cell.x, task->cell.y, kHoldReasonBits[reason]);
    world->BlinkCell(task->cell, 1);
}

void AIManager::UpdateJobGroup(CharTask* job, std::vector<const CharTask*>* letGo)
{
    if (!job)
        return;
    const World* world = CurrentWorld;
    GroupIndex& index = SharedGroupIndex();
    std::vector<CharTask*>& group = index.group;
    group.assign(1, job);
    // A dig job on a closed cell stands alone.
    if (GroupMember(world, *job))
    {
        // The group grows through the jobs on the four cells beside each member. The jobs are
        // looked up by cell in a sorted index, so that a call costs at most one sort of the list
        // rather than a walk of the whole list for every member (a large marked area took
        // seconds to mark and to dig, cell by cell).
        index.Refresh(m_tasks);
        index.touched.clear();
        for (auto [at, end] = index.At(GroupIndex::Key(job->cell.x, job->cell.y)); at < end; ++at)
            if (index.entries[at].job == job)
                index.Set(at, 1);
        for (size_t next = 0; next < group.size(); ++next)
        {
            const int64_t x = group[next]->cell.x;
            const int64_t y = group[next]->cell.y;
            const std::array<std::array<int64_t, 2>, 4> beside{{{x, y - 1}, {x - 1, y}, {x + 1, y}, {x, y + 1}}};
            for (const auto& [bx, by] : beside)
            {
                if (bx < INT32_MIN || bx > INT32_MAX || by < INT32_MIN || by > INT32_MAX)
                    continue;
                for (auto [at, end] = index.At(GroupIndex::Key(bx, by)); at < end; ++at)
                {
                    GroupIndex::CellJob& entry = index.entries[at];
                    if (entry.state != 0)
                        continue;
                    index.Set(at, GroupMember(world, *entry.job) ? 1 : 2);
                    if (entry.state == 1)
                        group.push_back(entry.job);
                }
            }
        }
        index.ClearStates();
    }
    const bool alive = std::any_of(group.begin(), group.end(), [](const CharTask* member) { return member->active; });
    World* writable = CurrentWorld;
    const float lifetime = Config::Instance()->invalidtasklifetime;
    for (CharTask* member : group)
    {
        if (!alive)
        {
            member->keepMarker = 0;
            if (letGo)
                letGo->push_back(member);
            continue;
        }
        if (writable && writable->IsInside(member->cell))
            writable->ClearCellFlags(member->cell.x, member->cell.y, CharTask::kHoldMark);
        member->keepMarker = 1;
        member->holdTime = lifetime;
    }
}

void AIManager::ClearNewTaskMarks()
{
    m_dragInProgress = false;
    World* world = CurrentWorld;
    // Indexed: a hold never removes a job, but a dwarf's abort may reach back into the list.
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        Ref<CharTask> task = m_tasks[i];
        task->SetNewMark(false);
        if (!world || !task->Matches(CharTask::kDig))
            continue;
        const int32_t code =
            world->GetJobReadiness(task->cell, task->layer, task->removeBlock, task->GetEntity() != nullptr);
        if (code < World::kJobReady)
            HoldTask(task.Get(), code);
    }
}

void AIManager::OnCellChanged(const CellPos& cell)
{
    const World* world = CurrentWorld;
    for (const Ref<CharTask>& task : m_tasks)
        if (task->Matches(CharTask::kBuild | CharTask::kReplace) &&
            std::any_of(task->paths.begin(), task->paths.end(),
                        [&](const Ref<PathContainer>& path) { return path && PathPasses(*path, cell); }))
            task->paths.clear();
    // The group updates below neither add, remove nor move a job: the list is looked at once, by
    // the first of them (the cells of a dug area wake many jobs, each summing the whole list).
    GroupIndex& index = SharedGroupIndex();
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        Ref<CharTask> task = m_tasks[i];
        if (JobDistance(task->cell, cell) > kWakeDistance)
            continue;
        if (task->Matches(CharTask::kDig) && !(world && OpenForGroup(*world, task->cell)))
            continue;
        if (!task->active)
            task->paths.clear();
        task->active = 1;
        UpdateJobGroup(task.Get());
        index.listUnchanged = true;
    }
    index.listUnchanged = false;
}

void AIManager::OnBlockRemoved(const CellPos& cell, int32_t blockType)
{
    World* world = CurrentWorld;
    const BlockType* type = world ? world->GetBlockType(blockType) : nullptr;
    if (!type)
        return;
    // Stand-in for the block definitions' workplace flag: a device, or a block of a workplace
    // property that the crafting queue waits for.
    const auto served = std::find_if(m_voduvOrders.begin(), m_voduvOrders.end(), [&](const VoduvOrder& order) {
        return order.workplace > 0 && order.workplace < kWorkplacePropertyLimit && type->HasProperty(order.workplace);
    });
    if (!type->HasProperty(Prop_device) && served == m_voduvOrders.end())
        return;
    CancelTasksAt(cell, CharTask::kCraft);
    if (served == m_voduvOrders.end())
        return;
    const int32_t property = served->workplace;
    // The workplaces that remain: the placed entities of the property, the destroyed one aside.
    for (const ItemEntity* workplace : world->CollectItemEntities(property))
    {
        const vec2i at = workplace->GetCellPos();
        if (at != vec2i(cell.x, cell.y))
            return;
    }
    std::map<int32_t, int32_t> dropped;
    std::erase_if(m_voduvOrders, [&](const VoduvOrder& order) {
        if (order.workplace != property)
            return false;
        ++dropped[order.resource];
        return true;
    });
    for (const auto& [resource, count] : dropped)
        RefundVoduv(resource, count);
}

void AIManager::RefundVoduv(int32_t resource, int32_t count)
{
    World* world = CurrentWorld;
    VoduvResource* product = world ? world->GetResource(resource) : nullptr;
    Recipe* recipe = product ? product->GetRecipe() : nullptr;
    if (!recipe)
        return;
    if (recipe->produceCount < 1)
        recipe->produceCount = 1;
    std::vector<int32_t> seen;
    for (const Recipe::Ingredient& ingredient : recipe->ingredients)
    {
        if (std::find(seen.begin(), seen.end(), ingredient.resource) != seen.end())
            continue;
        seen.push_back(ingredient.resource);
        const int64_t entries =
            std::count_if(recipe->ingredients.begin(), recipe->ingredients.end(),
                          [&](const Recipe::Ingredient& other) { return other.resource == ingredient.resource; });
        const int64_t units = static_cast<int64_t>(count) * entries / recipe->produceCount;
        world->ChangeResourceStock(ingredient.resource, static_cast<int32_t>(std::min<int64_t>(units, INT32_MAX)),
                                   true);
    }
}

void AIManager::ClearAllTasks()
{
    for (size_t i = 0; i < m_workers.size(); ++i)
        AbortJobOf(m_workers[i]);
    m_tasks.clear();
    CancelAllPathRequests();
}

std::vector<uint8_t> AIManager::CellRevealedMessage(const CellPos& cell)
{
    std::vector<uint8_t> bytes{kCellRevealedMessage};
    for (const int32_t value : {cell.x, cell.y})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    return bytes;
}

void AIManager::OnCellFlagsCleared(const CellPos& cell, uint16_t flags)
{
    if (!(flags & CellFlags::kHidden))
        return;
    // Stand-in: the little dragons of lava cells and the quest manager's watched cells come with
    // their subsystems.
    if (GameSession::IsNetworkGame() && !NetworkHelper::HasAuthority())
    {
        const std::vector<uint8_t> message = CellRevealedMessage(cell);
        NetworkHelper::SendMessage(message.data(), message.size(), true);
    }
}

void AIManager::UpdateRespawnCountdown()
{
    const float countdown = m_record.respawnCountdown;
    if (countdown <= 0.0f && m_shownCountdown != -1)
    {
        m_shownCountdown = -1;
        if (IJobHints* hints = IJobHints::Get())
            hints->ShowRespawnCountdown(-1);
    }
    const int32_t whole = static_cast<int32_t>(countdown);
    if (countdown > 0.0f && whole != m_shownCountdown)
    {
        m_shownCountdown = whole;
        if (IJobHints* hints = IJobHints::Get())
            hints->ShowRespawnCountdown(whole);
    }
}

void AIManager::SetLightState(int32_t x, int32_t y, bool lit)
{
    World* world = CurrentWorld;
    const BlockType* block = world ? world->GetFrontBlock(x, y) : nullptr;
    if (!block || !(block->HasProperty(Prop_light) || block->HasProperty(Prop_switch)) || block->HasProperty(Prop_door))
        return;
    std::vector<StaticLight>& lights = world->GetStaticLights();
    if (!lit)
    {
        TaskManager::Instance()->AddTask(new BurnLightTask(vec2i(x, y)));
        world->SetCellFlags(x, y, BurnLightTask::kLightOffFlag);
        const auto it = std::find_if(lights.begin(), lights.end(),
                                     [&](const StaticLight& light) { return light.x == x && light.y == y; });
        if (it != lights.end())
        {
            *it = lights.back();
            lights.pop_back();
        }
    }
    else
    {
        world->ClearCellFlags(x, y, BurnLightTask::kLightOffFlag);
        if (block->HasProperty(Prop_light))
        {
            // The world's light record of a light block (radius, colour and position), at full
            // intensity.
            world->AddBlockLight(CellPos{x, y}, *block);
            world->GetStaticLights().back().intensity = 1.0f;
        }
    }
    world->RebuildStaticLightsTree();
}

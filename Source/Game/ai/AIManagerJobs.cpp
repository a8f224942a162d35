// Jobs leaving the list, jobs on hold and their groups, and the world's hooks into the job list.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/BurnLightTask.h"
#include "Source/Game/ai/CellRevealHooks.h"
#include "Source/Game/ai/IJobHints.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/ai/PathCellAnswers.h"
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
#include <span>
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

// The group being grown by a group update, kept for its capacity.
std::vector<CharTask*>& GroupScratch()
{
    static std::vector<CharTask*> group;
    return group;
}

// The jobs a changed cell wakes, kept for its capacity.
std::vector<CharTask*>& WakeScratch()
{
    static std::vector<CharTask*> woken;
    return woken;
}

// Puts jobs of the list in the list's order.
void InListOrder(CharTask** first, CharTask** last)
{
    std::sort(first, last, [](const CharTask* a, const CharTask* b) { return a->listIndex < b->listIndex; });
}

void ClearRemovalOrder(CharTask& job)
{
    if (ItemEntity* entity = job.GetEntity())
        entity->SetRemovalOrdered(false);
}

// A hidden cell came in sight: a revealed lava cell founds the little dragons.
void NoteCellRevealed(const CellPos& cell)
{
    if (CellRevealHooks::lavaRevealed)
        if (const IGameWorld* world = IGameWorld::Of(CurrentWorld);
            world && world->IsInside(cell.x, cell.y) && world->FrontBlockHasProperty(cell.x, cell.y, Prop_lava))
            CellRevealHooks::lavaRevealed(cell);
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
    void OnCellRevealed(const CellPos& cell) override { NoteCellRevealed(cell); }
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
    size_t at = task->listIndex;
    if (at >= m_tasks.size() || m_tasks[at].Get() != task)
        at = static_cast<size_t>(
            std::find_if(m_tasks.begin(), m_tasks.end(), [&](const Ref<CharTask>& t) { return t.Get() == task; }) -
            m_tasks.begin());
    UnlistJobAt(at);
    if (task->worker)
        AsTaskWorker(task->worker)->AbortJob();
    if (result != -1)
        SendGlobalEvent(EventName("RefreshResourceCount"), result);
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
            AsTaskWorker(task->worker)->AbortJob();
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
    // The dwarves that let go and the marks below change what the cell tests answer.
    const ForgetCellAnswers forget;
    TaskCells().EndRenewal();
    const float lifetime = Config::Instance()->invalidtasklifetime;
    const CellJobs held(TaskCells(), m_tasks, task);
    for (const Ref<CharTask>& job : held.Jobs())
    {
        job->SetActive(false);
        job->holdTime = lifetime;
        if (ITaskWorker* worker = AsTaskWorker(job->worker))
        {
            job->worker = nullptr;
            worker->AbortJob();
        }
    }
    UpdateJobGroup(task);
    // The hold marks written below are not a renewal's.
    TaskCells().EndRenewal();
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
    World* world = CurrentWorld;
    const float lifetime = Config::Instance()->invalidtasklifetime;
    JobCellIndex& cells = TaskCells();
    const JobCellIndex::RenewalState state{world, world ? world->GetItemEntities().size() : 0, lifetime};
    // An upkeep lets groups go and a network game changes cells unseen: both walk the whole group.
    const uint32_t open = (letGo || GameSession::IsNetworkGame()) ? 0 : cells.OpenRenewalFor(job, state);
    std::vector<CharTask*>& group = GroupScratch();
    group.assign(1, job);
    // Whether the group takes in a group the open renewal showed alive (its members are renewed
    // and one of them is active).
    bool joinsRenewed = false;
    // Outside an open renewal, a group walked since the list and the cells last changed has the
    // same members: only their states are read again below.
    const bool kept = !letGo && open == 0 && !GameSession::IsNetworkGame() && m_groupWalks.IsOpen();
    const GroupWalkMemory::Basis basis{cells.Changes(), world, state.entities};
    const auto listed = [this](const CharTask* member) { return IsListed(member); };
    // A dig job on a closed cell stands alone.
    if (GroupMember(world, *job) && !(kept && m_groupWalks.Recall(*job, basis, listed, group)))
    {
        // The group grows through the jobs on the four cells beside each member, found by cell,
        // so that a call costs the size of the group, not of the list (a large marked area took
        // seconds to mark and to dig, cell by cell). Each job is looked at once per call.
        const uint32_t visit = cells.NextVisit();
        job->groupVisit = visit;
        job->groupWalk = visit;
        for (size_t next = 0; next < group.size(); ++next)
        {
            const int64_t x = group[next]->cell.x;
            const int64_t y = group[next]->cell.y;
            const std::array<std::array<int64_t, 2>, 4> beside{{{x, y - 1}, {x - 1, y}, {x + 1, y}, {x, y + 1}}};
            for (const auto& [bx, by] : beside)
                cells.ForEachAt(bx, by, [&](CharTask& other) {
                    if (other.groupVisit == visit)
                        return;
                    other.groupVisit = visit;
                    if (!GroupMember(world, other))
                        return;
                    if (open != 0 && other.renewal == open)
                    {
                        // Its whole group is renewed already: the walk stops at it.
                        joinsRenewed = true;
                        return;
                    }
                    other.groupWalk = visit;
                    group.push_back(&other);
                });
        }
        if (kept)
            m_groupWalks.Keep(visit, group, basis);
    }
    const bool alive =
        joinsRenewed || std::any_of(group.begin(), group.end(), [](const CharTask* member) { return member->active; });
    const uint32_t mark = alive ? (open != 0 ? open : cells.NextRenewal()) : 0;
    for (CharTask* member : group)
    {
        if (!alive)
        {
            member->keepMarker = 0;
            if (letGo)
            {
                letGo->push_back(member);
                member->letGoRound = m_upkeepRound;
            }
            continue;
        }
        if (world && world->IsInside(member->cell))
            world->ClearCellFlags(member->cell.x, member->cell.y, CharTask::kHoldMark);
        member->keepMarker = 1;
        member->holdTime = lifetime;
        member->renewal = mark;
    }
    // Clearing the hold marks may have ended it; a group let go keeps an open renewal as it was.
    if (letGo)
        cells.EndRenewal();
    else if (alive || open != 0)
        cells.OpenRenewal(alive ? mark : open, state);
}

void AIManager::ClearNewTaskMarks()
{
    m_dragInProgress = false;
    World* world = CurrentWorld;
    // Indexed: a hold never removes a job, but a dwarf's abort may reach back into the list.
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        Ref<CharTask> task = m_tasks[i];
        if (task->IsNewMark())
            ++m_jobListStamp;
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
    // The jobs near the cell, found by cell and woken in the list's order. The group updates
    // neither add, remove nor move a job, nor change the cells: a woken job that the group of
    // an earlier one took in has its group shown alive already (the earlier job is active), so
    // its own update would set the same again and is left out.
    std::vector<CharTask*>& woken = WakeScratch();
    woken.clear();
    JobCellIndex& cells = TaskCells();
    // The changed cell may split or join groups.
    cells.EndRenewal();
    m_groupWalks.Forget();
    const uint32_t firstWalk = cells.LastVisit() + 1;
    for (int64_t dy = -2; dy <= 2; ++dy)
        for (int64_t dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= kWakeDistance)
                cells.ForEachAt(cell.x + dx, cell.y + dy, [&](CharTask& task) { woken.push_back(&task); });
    InListOrder(woken.data(), woken.data() + woken.size());
    for (CharTask* job : woken)
    {
        Ref<CharTask> task(job);
        if (task->Matches(CharTask::kDig) && !(world && OpenForGroup(*world, task->cell)))
            continue;
        if (!task->active)
        {
            task->paths.clear();
            ++m_jobListStamp;
        }
        task->active = 1;
        if (task->groupWalk >= firstWalk)
            continue;
        UpdateJobGroup(task.Get());
    }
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
    for (size_t i = 0; i < m_taskWorkers.size(); ++i)
        m_taskWorkers[i]->AbortJob();
    m_tasks.clear();
    ++m_jobListStamp;
    m_taskCells.Clear();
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
    // A cell opened (a lock or the hidden mark gone) may join groups; the renewal's own hold
    // marks do not.
    if (flags & ~(CellFlags::kJob | CellFlags::kMarked | CellFlags::kOrdered))
    {
        TaskCells().EndRenewal();
        m_groupWalks.Forget();
    }
    if (!(flags & CellFlags::kHidden))
        return;
    // The world keeps no watched cells (whose reveal would tell the quests), so the reveal goes to
    // the lava hook alone.
    NoteCellRevealed(cell);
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

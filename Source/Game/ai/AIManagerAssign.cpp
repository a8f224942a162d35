// The job manager's assignment pass: who of the free dwarves is offered which job or dropped
// item, ordered by distance and skill, and handed out one piece of work per dwarf.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/ColonyDebugLog.h"
#include "Source/Game/ai/ITaskCarrier.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/ai/JobReachMemo.h"
#include "Source/Game/ai/PathCellAnswers.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

namespace
{
// Jobs that never change hands once assigned: build, fishing, replace and the two craft kinds.
constexpr uint32_t kKeptJobs = 0x8192;
constexpr uint32_t kCraftJobs = CharTask::kCraft | CharTask::kCraftStarted;
// Collect candidates are a little worse than a job at the same distance.
constexpr int32_t kItemKeyPenalty = 5;
constexpr float kCollectRefusal = 5.0f;
constexpr float kHostileRefusal = 4.0f;
// Below this idle countdown a dwarf with jobs leaves the drops to enough imps.
constexpr float kImpsCoverIdleSeconds = 3.0f;
// The squared cells around a drop within which a living monster keeps the dwarves away.
constexpr int64_t kHostileReach = 4;
// Seconds a free dwarf stands idle without a job before the debug log says why.
constexpr float kIdleReasonDelay = 2.0f;
// The kinds of reason the debug log notes for a dwarf and for a drop (the high bits of a reason).
constexpr uint64_t kIdleReason = 1ull << 40;
constexpr uint64_t kDropWaits = 1;
constexpr uint64_t kDropAtCap = 2;
constexpr uint64_t kDropNearMonster = 3;
constexpr uint64_t kDropPackMissing = 4;
constexpr uint64_t kDropNoCollectWeight = 5;

int32_t SquaredCells(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return static_cast<int32_t>(std::min<int64_t>(dx * dx + dy * dy, INT32_MAX));
}

CellPos CellOf(const GameObject& object)
{
    const vec2i& at = object.GetTransform()->GetCell();
    return CellPos{at.x, at.y};
}

// The smallest squared distance from the dwarf to a portal; -1 without portals.
int32_t NearestPortal(const ITaskWorker& dwarf, const std::vector<CellPos>& portals)
{
    int32_t best = -1;
    for (const CellPos& portal : portals)
    {
        const int32_t d = dwarf.TaskDistance(portal);
        if (best < 0 || d < best)
            best = d;
    }
    return best;
}

// The dwarf's squared distance to the cell, lowered through the portals: from the dwarf to its
// nearest portal, then twice the portal's distance to the cell.
int32_t DistanceThroughPortals(const ITaskWorker& dwarf, const CellPos& cell, int32_t nearestPortal,
                               const std::vector<CellPos>& portals)
{
    int64_t d = dwarf.TaskDistance(cell);
    for (const CellPos& portal : portals)
        d = std::min<int64_t>(d, nearestPortal + 2 * static_cast<int64_t>(SquaredCells(portal, cell)));
    return static_cast<int32_t>(d);
}

bool IsFreeDwarf(ITaskWorker& dwarf)
{
    const AI* creature = dwarf.TaskCreature();
    if (!creature || creature->IsUnavailable() || creature->IsHeld())
        return false;
    const int32_t activity = creature->GetActivity();
    if (activity == Activities::kActivityFleeing || activity == Activities::kActivityFight)
        return false;
    if (dwarf.IsOnNeedErrand())
        return true;
    const int32_t state = creature->GetState();
    return activity != Activities::kActivityBuild && state != Activities::kStateDigging &&
           state != Activities::kStateBuilding && state != AI::kStateWaitingForPath;
}

bool IsEligible(const CharTask& job)
{
    if (!job.active || job.dropped || job.newInSelection)
        return false;
    return job.type != CharTask::kServeDevice || job.serviceValue >= 1;
}

// The preset's category weights, read once per dwarf rather than once per job and drop.
using Weights = std::array<float, TaskPreset::kWeightCount>;

float WeightOf(const Weights& weights, int32_t k)
{
    return k >= 0 && static_cast<size_t>(k) < weights.size() ? weights[static_cast<size_t>(k)] : 0.0f;
}

// The first category i whose largest cost R[i] lets a job of weight wk in at the cost, scaled by
// the reach weight; -1 when none does.
int32_t ReachingCategory(const std::array<int32_t, 9>& largest, const Weights& weights, float reach, int32_t k,
                         float cost)
{
    const float wk = WeightOf(weights, k);
    for (int32_t i = 0; i < 8; ++i)
    {
        const float gap = weights[static_cast<size_t>(i)] - wk;
        if (largest[static_cast<size_t>(i)] > 0 && gap > 0.0f &&
            static_cast<float>(largest[static_cast<size_t>(i)]) * reach >= cost * 10.0f * gap)
            return i;
    }
    return -1;
}

// Bit k (k in 0..7) set when some cost lets a job of category k in through another category,
// that is when ReachingCategory can answer other than -1 for k: a category i with a largest cost
// and a weight above k's (the same float comparison).
uint32_t ReachableCategories(const std::array<int32_t, 9>& largest, const Weights& weights)
{
    uint32_t mask = 0;
    for (int32_t k = 0; k < 8; ++k)
    {
        const float wk = WeightOf(weights, k);
        for (int32_t i = 0; i < 8; ++i)
            if (largest[static_cast<size_t>(i)] > 0 && weights[static_cast<size_t>(i)] - wk > 0.0f)
            {
                mask |= 1u << k;
                break;
            }
    }
    return mask;
}

// ReachingCategory for one category k and a fixed preset, largest costs and reach weight, as the
// drops of one dwarf ask it: the categories that can let a job in at all are found once, each
// with its left side of the test (the same float operations in the same order, so the same
// answers).
class CategoryReach
{
public:
    CategoryReach(const std::array<int32_t, 9>& largest, const Weights& weights, float reach, int32_t k)
    {
        const float wk = WeightOf(weights, k);
        for (int32_t i = 0; i < 8; ++i)
        {
            const float gap = weights[static_cast<size_t>(i)] - wk;
            if (largest[static_cast<size_t>(i)] > 0 && gap > 0.0f)
                m_entries[m_count++] = {i, static_cast<float>(largest[static_cast<size_t>(i)]) * reach, gap};
        }
    }
    // Whether some cost lets a job in through another category.
    bool Any() const { return m_count > 0; }
    // ReachingCategory(largest, weights, reach, k, cost).
    int32_t First(float cost) const
    {
        for (int32_t n = 0; n < m_count; ++n)
            if (m_entries[n].limit >= cost * 10.0f * m_entries[n].gap)
                return m_entries[n].category;
        return -1;
    }

private:
    struct Entry
    {
        int32_t category;
        float limit;
        float gap;
    };
    std::array<Entry, 8> m_entries{};
    int32_t m_count = 0;
};

uint64_t Biased(int32_t value) { return static_cast<uint64_t>(static_cast<uint32_t>(value) ^ 0x80000000u); }

bool ItemValid(const DynamicEntity& item)
{
    // A drop that stands is valid. The drops keep no mark of whether the second layer has
    // announced them yet (their creation goes out with the frame's batch), so none waits for it.
    return !item.IsDestroyed();
}
} // namespace

int32_t AIManager::GetTaskSkill(const CharTask& job)
{
    switch (job.type)
    {
    case CharTask::kDig:
    {
        const World* world = CurrentWorld;
        const BlockType* block = world ? world->GetBlockType(job.removeBlock) : nullptr;
        return block && block->HasPropertyOrBase(Prop_tree) ? 203 : 204;
    }
    case CharTask::kFishing: return 205;
    case CharTask::kCraft:
        switch (job.workplace)
        {
        case Prop_kitchen: return 208;
        case Prop_lab:
        case Prop_library: return 211;
        case Prop_workshop: return 398;
        case Prop_smithy: return 209;
        case Prop_workbench: return 210;
        case Prop_millstone: return 212;
        default: return 0;
        }
    default: return 0;
    }
}

bool AIManager::CheckSkillReservation(ITaskWorker* dwarf, CharTask* job)
{
    if (!dwarf || !job)
        return true;
    // A dig job's skill (tree felling or digging) is never reserved: its block is not looked up.
    if (job->type == CharTask::kDig)
        return true;
    const int32_t skill = GetTaskSkill(*job);
    if (skill == 0 || skill == 203 || skill == 204)
        return true;
    if (job->type == CharTask::kCraft)
    {
        if (job->worker)
            if (const AI* assignee = AsTaskWorker(job->worker)->TaskCreature(); assignee && assignee->GetState() == 43)
                return false;
        const auto queued = std::count_if(m_voduvOrders.begin(), m_voduvOrders.end(),
                                          [&](const VoduvOrder& order) { return order.workplace == job->workplace; });
        if (queued < Config::Instance()->skilltaskmincount)
            return true;
    }
    if (dwarf->HasTaskSkill(skill))
        return true;
    for (ITaskWorker* specialist : m_taskWorkers)
    {
        const AI* creature = specialist->TaskCreature();
        if (!creature || !specialist->HasTaskSkill(skill))
            continue;
        CharTask* reserved = specialist->GetReservedTask();
        if ((reserved && reserved != job) || creature->GetState() == 5 || creature->GetActivity() == 16)
            continue;
        const CharTask* current = specialist->GetCurrentTask();
        if (current && specialist->HasTaskSkill(GetTaskSkill(*current)))
            continue;
        specialist->SetReservedTask(job);
        return false;
    }
    return true;
}

void AIManager::MakeCandidate(ITaskWorker* dwarf, CharTask* job, bool carried, int32_t distance, const CellPos& storage,
                              int32_t skillBonus)
{
    const int32_t key =
        static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(distance) + skillBonus, INT32_MIN, INT32_MAX));
    const CellPos cell = job ? job->cell : CellPos{0, 0};
    const auto seed = static_cast<uint32_t>(m_jobSeeds.size());
    m_jobSeeds.push_back({job, cell, storage, skillBonus, static_cast<uint8_t>(carried ? 1 : 0)});
    AddCandidateSeed(dwarf, kJobSeed | seed, key, cell, job && job->type == CharTask::kDig);
}

void AIManager::AddCandidateSeed(ITaskWorker* dwarf, uint32_t source, int32_t key, const CellPos& cell, bool dig)
{
    const auto index = static_cast<uint32_t>(m_candidateSeeds.size());
    const auto biased = static_cast<uint32_t>(Biased(key));
    m_candidateSeeds.push_back({dwarf, source, key});
    m_sortEntries.push_back({biased, index});
    m_seedRows.push_back(cell.y);
    if (dig)
        m_digEntries.push_back({cell.y, cell.x, index, biased, index});
}

CharTask* AIManager::FindBuildTaskForCarried(ITaskWorker& worker) const
{
    ITaskWorker* dwarf = &worker;
    if (!dwarf->CarriesAnything())
        return nullptr;
    const int64_t reach = Config::Instance()->givemetaskdistance;
    for (const Ref<CharTask>& task : m_tasks)
    {
        if (!task->active || !task->Matches(CharTask::kBuild | CharTask::kReplace))
            continue;
        const int32_t own = dwarf->TaskDistance(task->cell);
        if (own > reach * reach || !dwarf->HoldsResource(task->placeResource))
            continue;
        const ITaskWorker* assigned = task->worker ? AsTaskWorker(task->worker) : nullptr;
        if (assigned && assigned != dwarf)
        {
            const AI* assignee = assigned->TaskCreature();
            const vec2i cell(task->cell.x, task->cell.y);
            if (assignee && assignee->CellDistanceSquared(cell) <= own)
                continue;
        }
        else if (assigned == dwarf)
            continue;
        return task.Get();
    }
    return nullptr;
}

bool AIManager::FadeAtCap(DynamicEntity& item, int32_t cap)
{
    const VoduvResource* resource = VoduvResource::Get(item.GetResource());
    if (!resource || resource->GetStockCount() < cap)
        return false;
    item.SetCollectState(3);
    item.SetLifeTime(1.0f, 1.0f);
    return true;
}

void AIManager::GatherOpenJobs()
{
    m_openJobs.clear();
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        const CharTask& job = *m_tasks[i];
        if (job.active && !job.dropped && !job.newInSelection)
            m_openJobs.push_back(static_cast<uint32_t>(i));
    }
    m_openJobsStamp = m_jobListStamp;
}

template <class Visit>
void AIManager::ForEachOfferedJob(bool everyJob, Visit&& visit)
{
    // As a walk of the whole list would: the jobs listed when it starts, in list order.
    const size_t end = m_tasks.size();
    size_t next = 0;
    if (!everyJob && m_openJobsStamp == m_jobListStamp)
    {
        for (const uint32_t position : m_openJobs)
        {
            if (m_openJobsStamp != m_jobListStamp || position >= m_tasks.size())
                break;
            next = static_cast<size_t>(position) + 1;
            visit(*m_tasks[position]);
        }
        if (m_openJobsStamp == m_jobListStamp)
            return;
    }
    // Something may have opened a job: the rest of the list, every job.
    for (size_t i = next; i < end && i < m_tasks.size(); ++i)
        visit(*m_tasks[i]);
}

void AIManager::CollectDwarfCandidates(ITaskWorker* dwarf, int32_t category, const std::vector<CellPos>& storages)
{
    ITaskWorker& worker = *dwarf;
    const TaskPresets& presets = m_presets;
    const float reach = presets.Weight(TaskPresets::kDistanceToTarget);
    const Weights& weights = presets.GetCurrent().weights;
    std::array<int32_t, 9> largest{};
    m_chosenJobs.clear();
    // The portals stand still through the pass; the dwarf's nearest one is found once.
    const int32_t nearestPortal = NearestPortalDistance(worker, m_portalCells);
    // Each job counts once, at the first test that passes it over (the debug log's tally).
    IdleTally* tally = ColonyDebugLog::IsEnabled() ? TallyOf(dwarf) : nullptr;
    const auto count = [tally](int32_t IdleTally::*field) {
        if (tally)
            ++(tally->*field);
    };
    // The debug log's tally counts the closed jobs too: it walks them all.
    const bool everyJob = tally != nullptr;
    ForEachOfferedJob(everyJob, [&](CharTask& job) {
        if (!IsEligible(job))
        {
            count(&IdleTally::notOpen);
            return;
        }
        if (job.type != CharTask::kExtinguish && job.category != category)
        {
            count(&IdleTally::otherKind);
            return;
        }
        if (!worker.CanTakeTask(&job))
        {
            count(&IdleTally::refused);
            return;
        }
        if (!CheckSkillReservation(dwarf, &job))
        {
            count(&IdleTally::reserved);
            return;
        }
        if (!EvaluateJobCost(worker, job, storages, m_portalCells, nearestPortal))
        {
            count(&IdleTally::noWay);
            return;
        }
        if (job.category >= 0 && job.category < 9)
            largest[static_cast<size_t>(job.category)] = std::max(largest[static_cast<size_t>(job.category)], job.cost);
        m_chosenJobs.push_back(&job);
    });
    // The categories whose jobs some chosen category can let in at any cost: a job of another
    // category is let in by none at all (a dwarf drawn for a kind of work without jobs, or
    // whose jobs outweigh the rest) and its cost is not worked out. Only a job reached by
    // distance is passed over so: working out a storage job's cost may put it on hold or ask for
    // the dwarf's storage paths, which the pass does whether it lets the job in or not.
    const uint32_t reachable = reach > 0.0f ? ReachableCategories(largest, weights) : 0u;
    if (reach > 0.0f)
        ForEachOfferedJob(everyJob, [&](CharTask& job) {
            if (!IsEligible(job) || job.category == category || job.category < 0 || job.category > 7 ||
                ((reachable & (1u << job.category)) == 0 && job.Matches(CharTask::kDistanceMask)) ||
                !EvaluateJobCost(worker, job, storages, m_portalCells, nearestPortal))
                return;
            const float gapCost = static_cast<float>(job.cost);
            const int32_t i = ReachingCategory(largest, weights, reach, job.category, gapCost);
            if (i < 0)
                return;
            job.cost = static_cast<int32_t>(gapCost * 10.0f * (WeightOf(weights, i) - WeightOf(weights, job.category)));
            // Of the jobs of another category, only extinguish jobs can be chosen already.
            if (worker.CanTakeTask(&job) && CheckSkillReservation(dwarf, &job) &&
                (job.type != CharTask::kExtinguish ||
                 std::find(m_chosenJobs.begin(), m_chosenJobs.end(), &job) == m_chosenJobs.end()))
                m_chosenJobs.push_back(&job);
        });
    ShuffleList(m_chosenJobs);
    ShuffleList(m_chosenJobs);
    if (tally)
        tally->offered = static_cast<int32_t>(m_chosenJobs.size());
    // The dwarf's skills and the block types stay as they are through its candidates: the skill of
    // the last dig job's block and the bonus of the last skill are asked again only when they change
    // (most chosen jobs are digs in one kind of block).
    int32_t lastBlock = -1;
    int32_t lastDigSkill = 0;
    int32_t lastSkill = -1;
    int32_t lastBonus = 0;
    for (CharTask* job : m_chosenJobs)
    {
        int32_t skill = 0;
        if (job->type == CharTask::kDig && lastBlock >= 0 && job->removeBlock == lastBlock)
            skill = lastDigSkill;
        else
        {
            skill = GetTaskSkill(*job);
            if (job->type == CharTask::kDig && job->removeBlock >= 0)
            {
                lastBlock = job->removeBlock;
                lastDigSkill = skill;
            }
        }
        if (skill != lastSkill)
        {
            const int32_t f = static_cast<int32_t>(worker.GetTaskSkillEfficiency(skill) * 100.0f);
            lastSkill = skill;
            lastBonus = -((2 * f) * (2 * f));
        }
        const int32_t bonus = lastBonus;
        if (job->Matches(CharTask::kDistanceMask))
            MakeCandidate(dwarf, job, false, job->cost, CellPos{0, 0}, bonus);
        else if (job->Matches(CharTask::kStorageMask))
        {
            // A client of the second network layer builds its missing shared warehouse without a
            // fetch, as a dwarf does with the material in hand.
            if (PlacesMissingHomeObject(*job) || worker.HoldsResource(job->placeResource))
                MakeCandidate(dwarf, job, true, job->cost, CellPos{0, 0}, 0);
            else
                MakeCandidate(dwarf, job, false, job->cost, job->collectCell, 0);
        }
    }
    CollectDroppedForDwarf(dwarf, category, largest);
}

void AIManager::ReadDropViews(World& world)
{
    // Nothing the candidate steps do lands, readies, destroys or moves an item, changes a stock
    // or a dwarf's current job: these answers hold for the whole pass.
    m_dropViews.clear();
    m_dropsNeedUpkeep = false;
    CollectHostileCells(m_hostileCells);
    const int32_t cap = GameSettings::GetMaxResourcesCount();
    for (const Ref<DynamicEntity>& entry : world.GetDroppedEntities())
    {
        DynamicEntity& item = *entry;
        // An item that no dwarf could reach waits out its timer first.
        if (!item.IsLanded() || !item.IsReady() || !ItemValid(item) || item.IsWaitTimerRunning())
            continue;
        DropView view{entry.Get(),
                      VoduvResource::Get(item.GetResource()),
                      CellOf(item),
                      item.GetCollectState(),
                      item.HasOverflowMark(),
                      !item.scratch.empty(),
                      item.GetFreshTime() > 0.0f,
                      false,
                      false,
                      false,
                      false,
                      0};
        view.atCap = view.resource && view.resource->GetStockCount() >= cap;
        // A living monster within 2 cells keeps the dwarves away.
        view.hostileNear = std::any_of(m_hostileCells.begin(), m_hostileCells.end(), [&](const CellPos& at) {
            const int64_t dx = static_cast<int64_t>(at.x) - view.cell.x;
            const int64_t dy = static_cast<int64_t>(at.y) - view.cell.y;
            return dx * dx + dy * dy <= kHostileReach;
        });
        if (view.resource && view.resource->linkedResource >= 0)
        {
            const VoduvResource* linked = VoduvResource::Get(view.resource->linkedResource);
            int32_t busy = 0;
            for (const ITaskWorker* carrier : m_taskWorkers)
            {
                const CharTask* job = carrier->GetCurrentTask();
                const AI* body = carrier->TaskCreature();
                const VoduvResource* carried = job ? VoduvResource::Get(job->placeResource) : nullptr;
                if (job && body && job->type == CharTask::kCollect &&
                    body->GetActivity() == Activities::kActivityCollect &&
                    body->GetState() != AI::kStateWaitingForPath && carried &&
                    carried->linkedResource == view.resource->linkedResource)
                    ++busy;
            }
            view.linkedBlocked = !linked || busy >= linked->GetStockCount();
        }
        if (ColonyDebugLog::IsEnabled())
            LogUncollectedDrop(item, view);
        m_dropsNeedUpkeep = m_dropsNeedUpkeep || view.overflow || view.atCap;
        // Valuable drops are collected a little sooner.
        view.valueBonus = view.resource ? std::min(std::max(3 * view.resource->shopCost, 0), 15) : 0;
        view.plain = view.collectState == 0 && !view.overflow && !view.hasExcluded && !view.fresh && !view.atCap &&
                     !view.linkedBlocked && !view.hostileNear &&
                     !(view.resource && view.resource->application == VoduvResource::kAppEquip);
        m_dropViews.push_back(view);
    }
    // An item that no dwarf could reach waits out its timer: no dwarf may collect it meanwhile.
    if (ColonyDebugLog::IsEnabled())
        for (const Ref<DynamicEntity>& entry : world.GetDroppedEntities())
            if (entry->IsLanded() && entry->IsReady() && ItemValid(*entry) && entry->IsWaitTimerRunning() &&
                ColonyDebugLog::Changed(ColonyDebugLog::kDrop, entry->GetTransform()->GetId(), kDropWaits))
            {
                const CellPos cell = CellOf(*entry);
                ColonyDebugLog::Write("the dropped item at (" + std::to_string(cell.x) + ", " + std::to_string(cell.y) +
                                      ") waits: no dwarf found a way to it, none is sent until its wait ends");
            }
}

void AIManager::LogUncollectedDrop(const DynamicEntity& item, const DropView& view)
{
    const int64_t id = item.GetTransform()->GetId();
    uint64_t reason = 0;
    const char* why = "";
    if (view.atCap)
        reason = kDropAtCap, why = "its resource's stock is at the cap, so it fades";
    else if (view.hostileNear)
        reason = kDropNearMonster, why = "a monster is within two cells of it";
    else if (view.linkedBlocked)
        reason = kDropPackMissing, why = "the stock has no free unit of its pack resource";
    else if (m_presets.Weight(TaskPresets::kCollectCategory) == 0.0f)
        reason = kDropNoCollectWeight, why = "the priorities give collecting the weight 0";
    if (reason == 0)
    {
        ColonyDebugLog::Clear(ColonyDebugLog::kDrop, id);
        return;
    }
    if (ColonyDebugLog::Changed(ColonyDebugLog::kDrop, id, reason))
        ColonyDebugLog::Write("no dwarf may collect the dropped item at (" + std::to_string(view.cell.x) + ", " +
                              std::to_string(view.cell.y) + "): " + why);
}

AIManager::IdleTally* AIManager::TallyOf(const ITaskWorker* dwarf)
{
    const auto it = std::find(m_freeDwarves.begin(), m_freeDwarves.end(), dwarf);
    if (it == m_freeDwarves.end())
        return nullptr;
    const auto index = static_cast<size_t>(it - m_freeDwarves.begin());
    return index < m_idleTallies.size() ? &m_idleTallies[index] : nullptr;
}

void AIManager::LogIdleDwarves()
{
    for (size_t i = 0; i < m_freeDwarves.size() && i < m_idleTallies.size(); ++i)
    {
        const ITaskWorker* dwarf = m_freeDwarves[i];
        const AI* creature = dwarf->TaskCreature();
        const int64_t id = creature ? creature->GetTransform()->GetId() : 0;
        if (!creature || std::find(m_usedDwarves.begin(), m_usedDwarves.end(), dwarf) != m_usedDwarves.end() ||
            creature->GetActivity() != AI::kActivityNone || creature->GetState() != AI::kStateStanding)
        {
            if (creature)
                ColonyDebugLog::Clear(ColonyDebugLog::kDwarf, id);
            continue;
        }
        const IdleTally& t = m_idleTallies[i];
        if (t.jobs == 0 || creature->GetStandingTime() < kIdleReasonDelay)
            continue;
        // The reason is which of the counts are not 0: a count that only changes writes nothing.
        const int32_t counts[] = {t.undrawn, t.notOpen, t.otherKind, t.refused, t.reserved,
                                  t.noWay,   t.offered, t.full,      t.streak,  t.nearer};
        uint64_t reason = kIdleReason;
        for (size_t b = 0; b < std::size(counts); ++b)
            reason |= counts[b] > 0 ? 1ull << b : 0;
        if (!ColonyDebugLog::Changed(ColonyDebugLog::kDwarf, id, reason))
            continue;
        const vec2i at = creature->GetOccupiedCell();
        std::string line = "dwarf " + std::to_string(id) + " at (" + std::to_string(at.x) + ", " +
                           std::to_string(at.y) + ") stands idle and takes none of the " + std::to_string(t.jobs) +
                           " jobs:";
        const auto add = [&line](int32_t n, const char* what) {
            if (n > 0)
                line += " " + std::to_string(n) + " " + what + ";";
        };
        add(t.undrawn, "passed over: no kind of work has a weight in the priorities");
        add(t.notOpen, "on hold or still being marked");
        add(t.otherKind, "of another kind than the one drawn for it");
        add(t.refused, "refused by it (out of reach, avoided, or its way failed before)");
        add(t.reserved, "kept for a dwarf with the skill");
        add(t.noWay, "without a way from a storage yet");
        add(t.offered, "offered to it");
        add(t.full, "not given: its hands are full and it goes to unload first");
        add(t.streak, "not given: it dug its streak of digs in a row");
        add(t.nearer, "not given: a nearer dwarf has it");
        ColonyDebugLog::Write(line);
    }
    m_idleTallies.clear();
}

void AIManager::CollectDroppedForDwarf(ITaskWorker* dwarf, int32_t category, const std::array<int32_t, 9>& largest)
{
    World* world = CurrentWorld;
    ITaskWorker& worker = *dwarf;
    const AI* creature = worker.TaskCreature();
    const TaskPresets& presets = m_presets;
    const float w2 = presets.Weight(TaskPresets::kCollectCategory);
    const float reach = presets.Weight(TaskPresets::kDistanceToTarget);
    const Weights& weights = presets.GetCurrent().weights;
    if (!world || !creature || !worker.CanCollectMoreUnits() || creature->GetActivity() == Activities::kActivityDig ||
        w2 == 0.0f || worker.IsCategoryDisabled(TaskPresets::kCollectCategory))
        return;
    // As many imps as free dwarves carry the drops while this dwarf has jobs and has not idled
    // long.
    if (!m_chosenJobs.empty() && creature->GetIdleTimer() < kImpsCoverIdleSeconds)
    {
        size_t imps = 0;
        for (const ITaskCarrier* carrier : ITaskCarrier::List())
            imps += carrier && carrier->IsImpCarrier() ? 1 : 0;
        if (imps >= m_freeDwarves.size())
            return;
    }
    const int32_t nearestPortal = NearestPortal(worker, m_portalCells);
    const int64_t collectReach = Config::Instance()->itemscollectdistance;
    const bool siege = IsSiegeMode();
    const bool busy = worker.IsBusyForCollecting();
    const CategoryReach reaching(largest, weights, reach, TaskPresets::kCollectCategory);
    // A dwarf drawn for another kind of work is offered drops only through a category that lets
    // them in; without one, the drops' own upkeep below (overflow marks, fading at the cap) is
    // all the loop does for it.
    const bool offered = category == TaskPresets::kCollectCategory || (reach > 0.0f && reaching.Any());
    if (!offered && !m_dropsNeedUpkeep)
        return;
    // A dwarf without collect notes is not asked about each cell; a note made in this loop
    // (below) makes it ask again, as a later drop on the same cell must be passed over.
    bool mayBeExcluded = worker.MayExcludeCollect();
    const auto exclude = [&](const CellPos& cell, float seconds) {
        worker.ExcludeCollect(cell, seconds);
        mayBeExcluded = true;
    };
    for (size_t v = 0; v < m_dropViews.size(); ++v)
    {
        DropView& view = m_dropViews[v];
        const CellPos cell = view.cell;
        // A plain drop skips the tests of the flags it does not have.
        if (!view.plain)
        {
            // An earlier dwarf's step may have faded the item.
            if (view.collectState != 0)
                continue;
            DynamicEntity& item = *view.item;
            if (view.overflow)
            {
                if (m_previousCandidates >= kOverflowReturnBelow || m_overflowBudget <= 0)
                    continue;
                item.SetOverflowMark(false);
                view.overflow = false;
                --m_overflowBudget;
            }
            if (view.fresh && worker.TaskDistance(cell) > 2)
                continue;
            // The dwarves that must not collect the item, by their object id.
            if (view.hasExcluded && std::find(item.scratch.begin(), item.scratch.end(),
                                              creature->GetTransform()->GetId()) != item.scratch.end())
                continue;
            if (view.atCap)
            {
                item.SetCollectState(3);
                view.collectState = 3;
                item.SetLifeTime(1.0f, 1.0f);
                continue;
            }
        }
        if (!offered || (mayBeExcluded && worker.IsCollectExcluded(cell)))
            continue;
        int32_t d = DistanceThroughPortals(worker, cell, nearestPortal, m_portalCells);
        if (d == 0)
            d = 1;
        if (category != TaskPresets::kCollectCategory)
        {
            if (reach <= 0.0f)
                continue;
            const int32_t i = reaching.First(static_cast<float>(d));
            if (i < 0)
                continue;
            d = static_cast<int32_t>((WeightOf(weights, i) - w2) * 10.0f * static_cast<float>(d));
        }
        if (siege && !IsShelterCell(cell))
        {
            exclude(cell, kCollectRefusal);
            continue;
        }
        if (busy)
        {
            exclude(cell, kCollectRefusal);
            continue;
        }
        if (!view.plain)
        {
            if (view.hostileNear)
            {
                exclude(cell, kHostileRefusal);
                continue;
            }
            const VoduvResource* resource = view.resource;
            if (resource && resource->application == VoduvResource::kAppEquip && d > collectReach * collectReach)
                continue;
            if (view.linkedBlocked)
                continue;
        }
        int32_t key = d + kItemKeyPenalty;
        key -= view.valueBonus;
        AddCandidateSeed(dwarf, static_cast<uint32_t>(v), key, cell, false);
    }
}

void AIManager::DropTaskCandidatesOf(const ITaskWorker* dwarf)
{
    for (TaskCandidate& candidate : m_taskCandidates)
        if (candidate.dwarf == dwarf)
        {
            candidate.dwarf = nullptr;
            candidate.valid = 0;
        }
}

void AIManager::CollectCandidates()
{
    m_previousCandidates = m_taskCandidates.size();
    // The lists keep their capacity from run to run: the pass allocates nothing once it has
    // grown. The published list is empty while the pass runs; its records wait to be overwritten
    // by the new ones (SortCandidates), or go when the pass ends early.
    m_formerCandidates.swap(m_taskCandidates);
    m_taskCandidates.clear();
    m_candidateSeeds.clear();
    m_jobSeeds.clear();
    m_sortEntries.clear();
    m_seedRows.clear();
    m_digEntries.clear();
    m_overflowBudget = kOverflowReturnBudget;
    World* world = CurrentWorld;
    if (!world)
    {
        m_formerCandidates.clear();
        return;
    }

    // The storages: every warehouse whose cell is not hidden.
    CollectStorageCells(*world, m_storageCells);
    CreateCraftingJobs();
    // The waiting resource packs call their cargo imps; the imps and the pet imps are offered
    // their items before the dwarves (AIManagerCarriers.cpp). Not built: the pass offers the
    // yetis nothing.
    HLK_CargoController::Get().CallCarriers();

    m_freeDwarves.clear();
    for (ITaskWorker* dwarf : m_taskWorkers)
        if (IsFreeDwarf(*dwarf))
            m_freeDwarves.push_back(dwarf);
    m_idleTallies.clear();
    if (ColonyDebugLog::IsEnabled())
        m_idleTallies.assign(m_freeDwarves.size(), IdleTally{static_cast<int32_t>(m_tasks.size())});
    if (m_freeDwarves.empty())
    {
        m_formerCandidates.clear();
        return;
    }

    m_presentCategories.clear();
    for (const Ref<CharTask>& task : m_tasks)
    {
        const int32_t category = task->UpdateCategory();
        if (std::find(m_presentCategories.begin(), m_presentCategories.end(), category) == m_presentCategories.end())
            m_presentCategories.push_back(category);
    }
    if (!world->GetDroppedEntities().empty() && std::find(m_presentCategories.begin(), m_presentCategories.end(),
                                                          TaskPresets::kCollectCategory) == m_presentCategories.end())
        m_presentCategories.push_back(TaskPresets::kCollectCategory);

    m_portalCells.clear();
    if (const ITaskPortals* portals = ITaskPortals::Get())
        portals->CollectPortalCells(m_portalCells);
    ReadDropViews(*world);
    // The dwarves' tests put the jobs nobody reaches on hold, often many of one large group; the
    // steps below change no cell, so each group is walked once.
    const GroupWalkMemory::Scope keptWalks(m_groupWalks);
    // Nor does a job's reach change from dwarf to dwarf: each job's is found once, until a hold
    // changes the cells.
    const JobReachMemo::Scope keptReach(world);
    // Gathered for every pass: jobs open between passes as their holds run out.
    GatherOpenJobs();
    for (ITaskWorker* dwarf : m_freeDwarves)
    {
        if (m_openJobsStamp != m_jobListStamp)
            GatherOpenJobs();
        const int32_t category = m_presets.PickCategory(m_presentCategories);
        if (category < 0)
        {
            if (IdleTally* tally = ColonyDebugLog::IsEnabled() ? TallyOf(dwarf) : nullptr)
                tally->undrawn = tally->jobs;
            continue;
        }
        // The dwarf's cell tests (whether it can stand beside each job's cell) keep their answers
        // for its jobs: neighbouring jobs ask the same cells. A job put on hold meanwhile drops
        // them (HoldTask).
        const PathCellAnswers::Scope answers(dwarf->TaskCreature(), world);
        CollectDwarfCandidates(dwarf, category, m_storageCells);
    }

    SortCandidates();
}

void AIManager::AssignTasks()
{
    OfferDropsToCarriers();
    CollectCandidates();
    m_usedDwarves.clear();
    m_takenBuildJobs.clear();
    const int32_t digLimit = Config::Instance()->maxinseqdigcount;
    int32_t index = 0;
    const bool tallying = ColonyDebugLog::IsEnabled();
    const auto countLetGo = [this, tallying](const ITaskWorker* dwarf, int32_t IdleTally::*field) {
        if (!tallying)
            return;
        if (IdleTally* tally = TallyOf(dwarf))
            ++(tally->*field);
    };
    // Indexed: a dwarf taking a job may add or remove jobs, never candidates.
    for (size_t n = 0; n < m_taskCandidates.size(); ++n)
    {
        TaskCandidate& candidate = m_taskCandidates[n];
        if (index > kOverflowIndex && candidate.item && !candidate.item->worker)
            candidate.item->SetOverflowMark(true);
        ++index;
        if (!candidate.valid || !candidate.dwarf)
            continue;
        ITaskWorker& dwarf = *candidate.dwarf;
        const AI* creature = dwarf.TaskCreature();
        if (!creature || creature->GetState() != AI::kStateStanding ||
            std::find(m_usedDwarves.begin(), m_usedDwarves.end(), candidate.dwarf) != m_usedDwarves.end())
            continue;
        CharTask* job = candidate.task.Get();
        if (job)
        {
            if (job->dropped)
                continue;
            // The order's other craft jobs (its group) go: only craft jobs, so that a craft job
            // without a group never takes the plain jobs (group 0) with it.
            if (job->Matches(kCraftJobs))
                for (size_t i = 0; i < m_tasks.size(); ++i)
                    if (m_tasks[i].Get() != job && m_tasks[i]->Matches(kCraftJobs) &&
                        m_tasks[i]->objectId == job->objectId)
                    {
                        m_tasks[i]->dropped = 1;
                        m_tasks[i]->valid = 0;
                        UnlistJobAt(i);
                        --i;
                    }
            if (job->worker)
            {
                if (job->Matches(kKeptJobs) || AsTaskWorker(job->worker) == candidate.dwarf)
                {
                    countLetGo(candidate.dwarf, &IdleTally::nearer);
                    continue;
                }
                const AI* assignee = AsTaskWorker(job->worker)->TaskCreature();
                if (!assignee || assignee->GetState() == Activities::kStateBuilding ||
                    assignee->CellDistanceSquared(vec2i(candidate.cell.x, candidate.cell.y)) <=
                        2 * static_cast<int64_t>(candidate.key))
                {
                    countLetGo(candidate.dwarf, &IdleTally::nearer);
                    continue;
                }
            }
            if (job->type == CharTask::kDig && dwarf.CountTrailingDigs(digLimit) >= digLimit)
            {
                countLetGo(candidate.dwarf, &IdleTally::streak);
                continue;
            }
        }
        else if (candidate.item && candidate.item->worker)
        {
            const ITaskWorker* collector = AsTaskWorker(candidate.item->worker);
            const AI* body = collector->TaskCreature();
            if (collector == candidate.dwarf || !body || body->GetState() == Activities::kStateDigging ||
                body->GetState() == Activities::kStateBuilding ||
                body->CellDistanceSquared(vec2i(candidate.cell.x, candidate.cell.y)) <=
                    2 * static_cast<int64_t>(candidate.key))
                continue;
        }
        if (!dwarf.CanCarryMoreUnits() && dwarf.GetUnloadDelay() <= 0.0f)
        {
            countLetGo(candidate.dwarf, &IdleTally::full);
            if (!dwarf.TakeBuildTaskForCarriedUnits())
                dwarf.GoUnloadCarried(false);
            continue;
        }
        if (job && job->Matches(CharTask::kBuild | CharTask::kReplace) &&
            std::find(m_takenBuildJobs.begin(), m_takenBuildJobs.end(), job) != m_takenBuildJobs.end())
            continue;
        dwarf.TakeCandidate(candidate);
        m_usedDwarves.push_back(candidate.dwarf);
        if (job && job->Matches(CharTask::kBuild | CharTask::kReplace))
            m_takenBuildJobs.push_back(job);
    }
    if (tallying)
        LogIdleDwarves();
}

// The job manager's frame: the zero-weight notice, the once-a-second job upkeep, the assignment
// pass every 0.15 s and what follows it for each dwarf.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/ai/IJobCreatures.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/UpdateTrace.h"

#include <algorithm>

namespace
{
AIManager::NoticeHook s_noticeHook = nullptr;
AIManager::PondFishHook s_pondFishHook = nullptr;

constexpr float kIdleBeforeUnload = 0.7f;
// The least squared cell distance of the first hunter's prey.
constexpr int64_t kFirstPreyDistance = 400;
} // namespace

void AIManager::SetNoticeHook(NoticeHook hook) { s_noticeHook = hook; }
void AIManager::SetPondFishHook(PondFishHook hook) { s_pondFishHook = hook; }

void AIManager::UpdateWithoutAssignment(float dt)
{
    m_assignmentEnabled = false;
    m_storageRefreshEnabled = false;
    Update(dt);
    m_assignmentEnabled = true;
    m_storageRefreshEnabled = true;
}

void AIManager::Update(float dt)
{
    UpdateTrace::Record("AIManager", dt);
    // The dwarves change cells and jobs unseen in the frame: no group renewal outlives it or
    // opens in it.
    const JobCellIndex::RenewalPause pause(TaskCells());
    m_noticeTimer -= dt;
    if (m_noticeTimer <= 0.0f)
    {
        m_noticeTimer = kNoticeInterval;
        if (m_presets.HasZeroWeight())
        {
            if (s_noticeHook)
                s_noticeHook(kZeroWeightNotice, CellPos{0, 0});
        }
    }
    if (!CurrentWorld)
        return;
    m_assignmentTimer -= dt;
    m_storageTimer -= dt;
    if (IsSiegeMode())
        m_siegeHintCooldown -= dt;
    if (m_storageRefreshEnabled && m_storageTimer <= 0.0f)
    {
        m_storageTimer = kUpkeepInterval;
        UpkeepTasks();
    }
    if (m_assignmentEnabled && m_assignmentTimer <= 0.0f)
        RunAssignmentStep();
    UpdateWorkers(dt);
    UpdateRemoteWorkers(dt);
    m_workerPathRequests.Update();
    m_taskPathRequests.Update();
}

void AIManager::UpdateWorkers(float dt)
{
    // By index: an update may add a dwarf (it is updated in this pass too) or remove one (the
    // destructor takes it out of the list, and the next one moves into its slot).
    for (size_t i = 0; i < m_taskWorkers.size(); ++i)
    {
        ITaskWorker* worker = m_taskWorkers[i];
        AI* dwarf = worker->TaskCreature();
        // Only dwarves the object manager has woken and started, that are active and not gone.
        if (!dwarf || !dwarf->IsUpdatedByOwner() || !dwarf->IsAwoken() || !dwarf->IsStarted() || dwarf->IsDestroyed() ||
            !dwarf->IsActiveInHierarchy() || !dwarf->IsUpdatable())
            continue;
        dwarf->Update(dt);
        if (i < m_taskWorkers.size() && m_taskWorkers[i] != worker)
            --i;
    }
}

void AIManager::UpkeepTasks()
{
    World* world = CurrentWorld;
    if (!world)
        return;
    // The upkeep counts hold times down and puts jobs on hold: no group renewal outlives it.
    const JobCellIndex::RenewalPause pause(TaskCells());
    const float lifetime = Config::Instance()->invalidtasklifetime;
    m_groupsLetGo.clear();
    ++m_upkeepRound;
    // The storages of this upkeep's path requests (a client of the second network layer has its
    // home object alone).
    CollectStorageCells(*world, m_upkeepStorages);
    RefreshTemplateAbilities();
    // By index: a removal moves another job into the slot, which is looked at next.
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        Ref<CharTask> keep = m_tasks[i];
        CharTask& job = *keep;
        if (job.worker)
            if (const AI* assignee = AsTaskWorker(job.worker)->TaskCreature();
                !assignee || assignee->GetState() == AI::kStateStanding || assignee->GetState() == AI::kStateDead ||
                assignee->GetState() == AI::kStateWaitingForPath)
                job.worker = nullptr;
        if (job.newInSelection)
            continue;
        const bool inside = world->IsInside(job.cell);
        if (!job.active)
        {
            if (inside)
            {
                if (job.keepMarker)
                    world->ClearCellFlags(job.cell.x, job.cell.y, CharTask::kHoldMark);
                else
                    world->SetCellFlags(job.cell.x, job.cell.y, CharTask::kHoldMark);
            }
            if (job.holdTime <= 0.0f)
            {
                job.holdTime = lifetime;
                // Removing members never brings a group let go back: such a job keeps its mark.
                if (job.letGoRound != m_upkeepRound)
                    UpdateJobGroup(&job, &m_groupsLetGo);
                if (!job.keepMarker)
                {
                    RemoveTask(&job);
                    if (i < m_tasks.size() && m_tasks[i] != keep)
                        --i;
                    continue;
                }
            }
            else
                job.holdTime -= kUpkeepInterval;
            job.paths.clear();
            continue;
        }
        if (job.waitingForResource)
        {
            job.holdTime -= kUpkeepInterval;
            if (job.holdTime <= 0.0f)
            {
                job.waitingForResource = 0;
                if (!IsResourceObtainable(job.placeResource))
                {
                    HoldTask(&job, 0);
                    job.paths.clear();
                    continue;
                }
            }
        }
        bool remove = false;
        switch (job.type)
        {
        case CharTask::kExtinguish:
        {
            const FireManager* fire = FireManager::InstanceIfExists();
            remove = !fire || !fire->IsBurning(job.cell);
            break;
        }
        case CharTask::kDig:
        {
            const int32_t readiness =
                world->GetJobReadiness(job.cell, job.layer, job.removeBlock, job.GetEntity() != nullptr);
            if (readiness < World::kJobReady)
                HoldTask(&job, readiness);
            else if (const BlockType* block = world->GetBlockType(job.removeBlock);
                     block && block->HasProperty(Prop_water))
                remove = !Water::HasWater(*world, job.cell, 1);
            break;
        }
        case CharTask::kBuild:
            if (!CanStartBuild(job))
            {
                ITaskWorker* assignee = AsTaskWorker(job.worker);
                HoldTask(&job, 0);
                if (assignee)
                    assignee->AbortJob();
            }
            else if (!IsResourceObtainable(job.placeResource))
            {
                job.holdTime = lifetime;
                job.waitingForResource = 1;
            }
            break;
        case CharTask::kBurnLight: remove = !inside || !world->FrontBlockHasPropertyAt(job.cell, Prop_light); break;
        case CharTask::kFishing:
        {
            BlockWaterPond pond;
            pond.Build(job.cell, 2);
            // A pond without cells keeps its job; one with cells keeps it while a fish is in it.
            remove = !pond.GetCells().empty() && !(s_pondFishHook && s_pondFishHook(pond));
            break;
        }
        default: break;
        }
        if (remove)
        {
            RemoveTask(&job);
            if (i < m_tasks.size() && m_tasks[i] != keep)
                --i;
            continue;
        }
        RequestTaskStoragePaths(job, m_upkeepStorages);
        if (!job.active)
            job.paths.clear();
    }
}

void AIManager::UpdateHunters()
{
    IJobCreatures* creatures = IJobCreatures::Get();
    if (!creatures)
        return;
    int64_t atLeast = kFirstPreyDistance;
    for (const ITaskWorker* dwarf : m_taskWorkers)
    {
        const AI* body = dwarf->TaskCreature();
        const float hunter = dwarf->GetHunterValue();
        if (!body || hunter == 0.0f)
            continue;
        // The hunters after this one look no nearer than its prey.
        if (const int64_t found = creatures->MarkNearestPrey(body->GetCell(), atLeast, hunter / 100.0f); found >= 0)
            atLeast = found;
    }
}

void AIManager::RunAssignmentStep()
{
    m_assignmentTimer = kAssignmentInterval;
    UpdateHunters();
    AssignTasks();
    // The dwarves as they were before the pass, by index.
    const size_t count = m_taskWorkers.size();
    const Config* config = Config::Instance();
    for (size_t i = 0; i < count && i < m_taskWorkers.size(); ++i)
    {
        ITaskWorker& dwarf = *m_taskWorkers[i];
        AI* creature = dwarf.TaskCreature();
        if (!creature || creature->IsUnavailable())
            continue;
        const vec2i cell = creature->GetOccupiedCell();
        CheckAmbush(CellPos{cell.x, cell.y});
        if (creature->IsHeld())
            continue;
        const int32_t state = creature->GetState();
        if (state == AI::kStateStanding)
            ReleaseWorker(&dwarf);
        if (state == AI::kStateStanding || state == AI::kStateWaitingForPath)
        {
            const int32_t activity = creature->GetActivity();
            if ((!dwarf.CanCarryMoreUnits() || dwarf.CarriesAnything()) &&
                creature->GetStandingTime() > kIdleBeforeUnload && activity != Activities::kActivityUnload &&
                activity != Activities::kActivityFight && activity != Activities::kActivityWalkToJob)
                if (!dwarf.TakeBuildTaskForCarriedUnits())
                    dwarf.GoUnloadCarried(false);
        }
        if (creature->GetState() == AI::kStateStanding)
            continue;
        // A dwarf too long on one path, or on one point of it, is stopped (in water its time counts
        // slower). A limit the configuration does not set (0) stops nobody.
        const float scale = creature->IsInLiquid() ? config->waterslowdown : 1.0f;
        const auto over = [scale](float seconds, int32_t limit) {
            return limit > 0 && seconds * scale > static_cast<float>(limit);
        };
        if (over(creature->GetTimeMoving(), config->workerruntotaltimelimit) ||
            over(creature->GetTimeAtPathPoint(), config->workerrunperpointtimelimit))
        {
            creature->SetActivity(AI::kActivityNone);
            creature->ChangeState(AI::kStatePathBroken);
            creature->SetTargetCell(AI::kNoCell);
            ReleaseWorker(&dwarf);
        }
    }
}

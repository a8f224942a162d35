// The dwarf's side of the job road: taking an assignment and turning it into path goals, aborting
// a job, the overrides of the state, activity and cell changes that carry the dwarf's side
// effects, the small job starters (a build for what it carries, a table delivery, pastimes) and
// the table that hands each frame to the routine of the current activity.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/KeptList.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>

namespace
{
vec2i TaskVec(const CellPos& c) { return vec2i(c.x, c.y); }
CellPos TaskCell(const vec2i& v) { return CellPos{v.x, v.y}; }

uint8_t ArrivalOfKind(int32_t kind)
{
    switch (kind)
    {
    case Worker::kGoalOn: return PathContainer::kOnGoal;
    case Worker::kGoalBeside: return PathContainer::kBesideGoal;
    default: return PathContainer::kOnGoal | PathContainer::kBesideGoal;
    }
}

// The job types whose free cell is only reached, not stood on.
constexpr uint32_t kReachWhenFree = CharTask::kCraft | CharTask::kShear | CharTask::kCatch | CharTask::kFree |
                                    CharTask::kInstanceWork | 0x2000 | CharTask::kCraftStarted | CharTask::kTakeToTable;
// The job types with one goal at the job's cell.
constexpr uint32_t kSingleGoal =
    CharTask::kDig | CharTask::kCollect | CharTask::kBurnLight | 0x20 | 0x40 | kReachWhenFree | CharTask::kExtinguish;

// One row of the activity table: the activity, whether its routine waits for the path's arrival,
// and the routine. A row without a routine is the slot of a routine still to come: it takes the
// frame and does nothing.
struct ActivityRow
{
    int32_t activity;
    bool needsArrival;
    void (Worker::*routine)(float);
};
} // namespace

void Worker::AddPlannerGoal(const CellPos& from, const CellPos& goal, int32_t kind)
{
    PathMan* planner = m_record.assignment && m_record.assignment->planner ? m_record.assignment->planner.Get()
                                                                           : m_record.pathPlanner.Get();
    planner->AddPath<PathMaker>(nullptr, TaskVec(from), TaskVec(goal), ArrivalOfKind(kind), kind);
}

// Takes the job system's offer: the assignment, the goals by job type and the path search.
// False (nothing started) while riding or climbing, for a dig job without a tool, for a build
// job that first makes the dwarf step out of the cell, and for a type without goals.
bool Worker::TakeTask(const AIManager::Candidate& candidate)
{
    if (m_record.moveMode != 0)
        return false;
    PurgeAttackerMemory();
    SetMayTakeJobs(true);

    Ref<ExPair> pair(new ExPair());
    pair->dwarf = this;
    pair->task = candidate.task;
    pair->target = candidate.target;
    pair->goal = candidate.goal;
    pair->word = candidate.cost;
    pair->flags = candidate.hasResources ? 1 : 0;
    pair->secondGoal = candidate.secondGoal;
    pair->planner = m_record.pathPlanner;
    m_record.assignment = pair;

    CharTask* job = candidate.task.Get();
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (job && job->GetType() == CharTask::kDig && !HasToolFor(*job))
    {
        SetActivity(kActivityNone);
        CharTask::ListWorkerOnce(job->refusedBy, this);
        AIManager* manager = AIManager::Instance();
        if (static_cast<int32_t>(job->refusedBy.size()) >= manager->CountLivingWorkers())
        {
            job->refusedBy.clear();
            manager->PostponeTask(job, 0);
        }
        return false;
    }

    SetState(kStateWaitingForPath);
    SetActivity(kActivityWalkToJob);
    m_record.pathPlanner->Clear();

    const CellPos here = TaskCell(GetOccupiedCell());
    if (!job)
    {
        if (!candidate.target)
            return false;
        AddPlannerGoal(here, candidate.goal, kGoalOn);
        return m_record.pathPlanner->Count() > 0;
    }
    const uint32_t type = job->GetType();
    const CellPos cell = job->GetCell();
    // Goals are checked against the grid: a job outside it gives no search.
    if (!world || !world->IsInside(cell))
        return false;
    if (type & (CharTask::kDig | CharTask::kBuild | CharTask::kReplace | CharTask::kCraft | CharTask::kCraftStarted))
        SetWaterImmune(HasDivingHelmetAccess());

    if (type & (CharTask::kBuild | CharTask::kReplace | CharTask::kServeDevice))
    {
        const BlockType* block = world->GetBlockTypeOfResource(job->placeResource);
        const bool backWallOnly =
            world->GetFrontBlockIndex(cell.x, cell.y) < 0 && world->GetBackBlockIndex(cell.x, cell.y) >= 0;
        // A solid front block on a cell without a back wall goes in without the cell being
        // cleared first: its builder works from beside the cell, never from inside it.
        const bool placedUncleared = block && !(type & CharTask::kReplace) && !job->IsBackLayer() && !block->through &&
                                     !block->HasPropertyOrBase(Prop_crash_back) &&
                                     world->GetBackBlockIndex(cell.x, cell.y) < 0;
        const bool standsOn = block && world->GetStockCount(job->placeResource) >= 1 && !placedUncleared &&
                              ((type & CharTask::kReplace) || block->through || (!backWallOnly && !block->ontop));
        const int32_t kind = (type & CharTask::kServeDevice) ? kGoalReach : standsOn ? kGoalOn : kGoalBeside;
        if (!candidate.hasResources && world->IsInside(candidate.secondGoal))
        {
            AddPlannerGoal(here, candidate.secondGoal, kGoalReach);
            AddPlannerGoal(candidate.secondGoal, cell, kind);
        }
        else if (kind == kGoalBeside && here == cell)
        {
            StepOutOfCell();
            return false;
        }
        else
            AddPlannerGoal(here, cell, kind);
    }
    else if (type & kSingleGoal)
    {
        const BlockType* front = world->GetFrontBlock(cell.x, cell.y);
        const bool free = !world->IsCellBlockedAt(cell.x, cell.y) && !(front && front->HasProperty(Prop_collide));
        const int32_t kind = !free ? kGoalBeside : (type & kReachWhenFree) ? kGoalReach : kGoalOn;
        AddPlannerGoal(here, cell, kind);
    }
    else if (type & CharTask::kFishing)
        m_creatureJobs.PlanFishingGoals(here, cell);
    // Other types plan nothing.
    return m_record.pathPlanner->Count() > 0;
}

// Takes a listed build job that the carried resources serve; false without one.
bool Worker::TakeBuildTaskForCarried()
{
    CharTask* job = AIManager::Instance()->FindBuildTaskForCarried(*this);
    if (!job)
        return false;
    m_record.task = Ref<CharTask>(job);
    job->worker = this;
    AIManager::Candidate candidate;
    candidate.worker = this;
    candidate.task = m_record.task;
    candidate.goal = job->GetCell();
    candidate.hasResources = true;
    TakeTask(candidate);
    return true;
}

// Ends the current job and everything the dwarf did for it; nothing while riding a lift.
void Worker::AbortTask()
{
    if (GetState() == kStateTimedIdle && m_record.moveMode == 5)
        return;
    m_record.aborting = 1;
    if (GetState() == kStateClimbing)
        m_record.fallFlags[m_record.moveMode == 13 ? 2 : 1] = 1;
    if (Effecter* effects = Effecter::InstanceIfExists(); effects && m_record.workEffect != -1)
        effects->Stop(m_record.workEffect);
    m_record.workEffect = -1;

    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    AIManager* manager = AIManager::Instance();
    const CellPos pathGoal = TaskCell(GetPathGoal());
    const int32_t state = GetState();
    const int32_t activity = GetActivity();
    if (state == kStateFishing)
        m_record.hookedFish = nullptr;
    else if (state == kStateWorking)
    {
        manager->UnassignTasksAt(m_record.task ? m_record.task->GetCell() : pathGoal);
        if (m_record.interruptedTask)
        {
            GetStateStack().RestoreStates();
            m_record.interruptedTask = nullptr;
        }
    }
    else if (state == kStateTimedWork)
    {
        const vec2i& at = GetOccupiedCell();
        if (world && world->IsInside(at.x, at.y))
            world->ClearCellFlags(at.x, at.y, CellFlags::kAlternate);
    }
    else if (activity == kActivityBuild || activity == kActivityRefill)
    {
        manager->UnassignTasksAt(pathGoal);
        if (activity == kActivityBuild && IsSteered() && m_record.task)
        {
            const auto it = std::find(m_record.carried.begin(), m_record.carried.end(), m_record.task->placeResource);
            if (it != m_record.carried.end())
            {
                const int32_t resource = *it;
                *it = m_record.carried.back();
                m_record.carried.pop_back();
                if (VoduvResource* item = VoduvResource::Get(resource))
                    item->ChangeStock(1, true);
            }
        }
    }
    else if (activity == kActivityEatItem)
        ReleaseClaimedItem();
    else if (activity == kActivityFish)
    {
        // The hooked fish swims free again.
        if (AI* fish = GetHookedFish())
            fish->SetState(kStateStanding);
    }
    // A fight against an animal or a slug leaves nothing to clear here: the attackable interface
    // keeps no target value of the dwarf's.
    if (GetState() == kStateSleeping)
        WakeUp();

    if (m_record.task)
        m_record.task->worker = nullptr;
    StopWorkSound();
    SetActivity(kActivityNone);

    const float size = static_cast<float>(world ? world->GetCellSize() : 60);
    const float standX = (static_cast<float>(GetOccupiedCell().x) + 0.5f) * size;
    const int32_t now = GetState();
    if (IsSteered() || now == kStateHanging || now == kStateClimbing ||
        std::abs(GetExactPosition().x - standX) <= 10.0f)
        SetState(kStateStanding);
    else
        ChangeState(kStateStanding);

    m_record.releasedTask = nullptr;
    SetVelocity(vec2f(0.0f, GetVelocity().y));
    ReleaseTask();
    SetMoveMode(kMoveNone);
    m_frame.solidCell = true;
    if (!(m_record.headgear >= 0 && VoduvResource::HasProperty(m_record.headgear, Prop_diver_helm) &&
          GetWaterLevel() >= 3))
        SetWaterImmune(false);
    m_record.aborting = 0;
}

// Takes the resource to a table that is neither hidden nor blocked for the dwarf, chosen at
// random; nothing without one.
void Worker::TakeTableTask(int32_t resource)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    BlocksManager* blocks = BlocksManager::InstanceIfExists();
    if (!world || !blocks)
        return;
    std::vector<CellPos> tables;
    for (const Ref<BlockInstance>& instance : blocks->GetInstances())
    {
        const CellPos cell = instance->GetCell();
        if (!BlockTypeHasProperty(instance->GetBlockType(), Prop_table) || !world->IsInside(cell) ||
            world->IsCellHidden(cell))
            continue;
        if (world->IsCellBlockedAt(cell.x, cell.y))
            continue;
        tables.push_back(cell);
    }
    if (tables.empty())
        return;
    const CellPos cell = tables[static_cast<size_t>(Random::Int(static_cast<int>(tables.size())))];
    AIManager::Candidate candidate;
    candidate.worker = this;
    candidate.task = Ref<CharTask>(new CharTask(cell.x, cell.y, CharTask::kTakeToTable));
    candidate.task->placeResource = resource;
    candidate.goal = cell;
    candidate.hasResources = true;
    TakeTask(candidate);
}

void Worker::StopWorkSound() { m_record.workSound = 0; }

// Sets the order flag and starts the pastime of the kind (0 to 7, RunPastime).
void Worker::StartPastime(int32_t kind)
{
    m_record.orderFlag = 1;
    RunPastime(kind);
}

// Steps aside out of the dwarf's cell to the nearer enterable neighbour (activity 41); false
// when no neighbour can be entered. Stand-in until the danger routines' own form comes.
bool Worker::StepOutOfCell()
{
    const vec2i at = GetOccupiedCell();
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (!world)
        return false;
    const float size = static_cast<float>(world->GetCellSize());
    const float middle = (static_cast<float>(at.x) + 0.5f) * size;
    // The nearer side first.
    const int32_t first = GetExactPosition().x < middle ? -1 : 1;
    for (int32_t side : {first, -first})
    {
        const vec2i cell(at.x + side, at.y);
        if (!world->IsInside(cell.x, cell.y) || !CanEnterCell(cell.x, cell.y, true, true))
            continue;
        CancelRequests();
        SetActivity(kActivityStepAside);
        // The two cells in a borrowed kept list: a dwarf steps aside in any frame of play.
        KeptList<std::vector<vec2i>> kept;
        std::vector<vec2i>& points = kept.Get();
        points.push_back(at);
        points.push_back(cell);
        SetPath(points, cell, kArriveOnGoal, true);
        SetState(kStateWalking);
        return true;
    }
    return false;
}

void Worker::SetState(int32_t code)
{
    const int32_t current = GetState();
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (code == kStateSleeping && world)
    {
        const float size = static_cast<float>(world->GetCellSize());
        SetExactPosition(vec2f((static_cast<float>(GetOccupiedCell().x) + 0.5f) * size, GetExactPosition().y));
    }
    if (code == kStateStanding)
        m_record.orderFlag = 0;
    if (code == kStateWalking)
        m_record.fallFlags[1] = 0;
    if (current == kStateTimedWork && world)
    {
        const vec2i& at = GetOccupiedCell();
        if (world->IsInside(at.x, at.y))
            world->ClearCellFlags(at.x, at.y, CellFlags::kAlternate);
    }
    if (code != kStateClimbing)
        m_frame.solidCell = true;
    if (current == kStateClimbing && code != kStateClimbing && GetVelocity().y != 0.0f)
        m_record.fallFlags[m_record.moveMode == 0 ? 1 : 2] = 1;
    if (code != current)
    {
        if (code == kStateStanding || code == kStateSleeping || current == kStateStanding || current == kStateSleeping)
        {
            static const HashString s_infoChange("DwarfsInfoChange");
            SendGlobalEvent(s_infoChange);
        }
        if (code == kStateSleeping)
            m_record.sleepHitCountdown = 2.0f;
        m_record.stanceFlags[1] = code == kStateAttacking ? 1 : 0;
        m_frame.stateTime = 0.0f;
    }
    Battle::SetState(code);
}

void Worker::SetActivity(int32_t code)
{
    if (code == kActivityNone && code != GetActivity() && !m_record.aborting)
        AbortTask();
    if (code != GetActivity())
        m_frame.activityTime = 0.0f;
    Battle::SetActivity(code);
}

void Worker::SetCell(int32_t x, int32_t y)
{
    Battle::SetCell(x, y);
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    // A dwarf put into a solid cell breaks its block rather than staying stuck inside it.
    if (m_frame.solidCell && world && world->IsInside(x, y) && world->IsCellBlockedAt(x, y))
        world->CrashBlock(x, y, -1, 0, 0, false, true);
}

// Whether the path has arrived at its goal.
bool Worker::IsPathArrived() const
{
    const PathContainer* path = GetPath();
    return GetState() == kStateArrived || (path && path->found && path->IsArrivedAt(GetOccupiedCell()));
}

bool Worker::UpdateTimedInline(float dt)
{
    const int32_t activity = GetActivity();
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (GetState() == kStateArrived)
    {
        const vec2i at = GetOccupiedCell();
        if (!m_record.task || !m_record.task->valid || TaskVec(m_record.task->GetCell()) != GetPathGoal() ||
            TaskVec(m_record.task->GetCell()) != at)
        {
            AbortTask();
            return true;
        }
        m_record.workTime = m_record.workTimeTotal = activity == kActivityUpgrade          ? 30.0f
                                                     : activity == kActivityDeliverToTable ? 10.0f
                                                                                           : 5.0f;
        SetState(kStateTimedWork);
        return true;
    }
    if (GetState() != kStateTimedWork)
        return true;
    m_record.workTime -= dt;
    if (m_record.workTime > 0.0f)
        return true;
    // Upgrading furniture, laying tables and putting fires out come with their own routines;
    // the timed work ends here.
    (void)world;
    StopWorkSound();
    ReleaseTask();
    SetActivity(kActivityNone);
    SetState(kStateStanding);
    return true;
}

// Runs the routine of the current activity (the first row of the table that applies); the
// activity of the row that took the frame, or -1 when none did. Rows of routines not built yet
// take the frame and do nothing.
int32_t Worker::DispatchActivity(float dt)
{
    // Rows with an empty routine stay empty until that routine is built.
    // clang-format off
    static constexpr ActivityRow kAfterArrival[] = {
        {kActivityShear, true, &Worker::DoShearTask},
        {kActivityCatch, true, &Worker::DoCatchTask},
        {kActivityFree, true, &Worker::DoReleaseTask},
        {kActivityFetchShared, true, &Worker::DoFetchSharedTask},
        {kActivityRefill, true, &Worker::DoRefillTask},
    };
    static constexpr ActivityRow kLater[] = {
        {kActivityFish, true, &Worker::DoFishingTask},
        {kActivityCollect, true, &Worker::DoCollectTask},
        {kActivityGoToWarehouse, false, &Worker::DoHaulTask},
        {kActivityUnload, false, &Worker::DoHaulTask},
        {kActivityFetchForBuild, false, &Worker::DoHaulTask},
        {kActivityBuild, true, &Worker::DoBuildTask},
        {kActivitySleep, false, &Worker::DoGoToBedTask},
        {kActivityEatItem, false, &Worker::DoEatTask},
        {kActivityDrinkItem, false, &Worker::DoEatTask},
    };
    // clang-format on
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    const bool arrived = IsPathArrived();
    if ((activity == kActivityDig && arrived) || state == kStateWorking)
    {
        DoDigTask(dt);
        return kActivityDig;
    }
    if (arrived)
    {
        for (const ActivityRow& row : kAfterArrival)
            if (row.activity == activity)
            {
                if (row.routine)
                    (this->*row.routine)(dt);
                return activity;
            }
        if (activity == kActivityUpgrade || activity == kActivityDeliverToTable || activity == kActivityExtinguish)
        {
            UpdateTimedInline(dt);
            return activity;
        }
    }
    if (activity == kActivityCraft && (arrived || state == kStateTimedWork))
    {
        DoVoduvAtWorkplace(dt);
        return kActivityCraft;
    }
    if (state == kStateTimedWork)
        return kActivityCraft;
    if (activity == kActivityLightLamp && arrived)
    {
        if (state == kStateArrived && m_record.task)
        {
            if (GetPathGoal() == GetOccupiedCell())
            {
                // A lamp with a switch is lit again; its timed task sees the light on and ends.
                const vec2i goal = GetPathGoal();
                World* world = GetWorld() ? GetWorld() : CurrentWorld;
                if (world && world->FrontBlockHasPropertyAt(CellPos{goal.x, goal.y}, Prop_switch))
                    AIManager::Instance()->SetLightState(goal.x, goal.y, true);
                AIManager::Instance()->RemoveTask(m_record.task.Get());
                ReleaseTask();
                SetActivity(kActivityNone);
                SetState(kStateStanding);
            }
        }
        return activity;
    }
    for (const ActivityRow& row : kLater)
        if (row.activity == activity && (!row.needsArrival || arrived))
        {
            if (row.routine)
                (this->*row.routine)(dt);
            return activity;
        }
    if (activity == kActivityFight && state == kStateWaitingForPath && AllDone())
    {
        SetState(kStateStanding);
        return activity;
    }
    if (activity == kActivityStepAside && state == kStateArrived)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return activity;
    }
    return -1;
}

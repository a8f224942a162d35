// The start of a taken job once its path searches ended (the work activity with its path, or the
// failure to find a way), the building and catching routines, the first step of each activity and the walk
// orders of the player's clicks and horns.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/ColonyDebugLog.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/IArguments.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
vec2i StartVec(const CellPos& c) { return vec2i(c.x, c.y); }

// The activity a job type starts once the dwarf has its path; 0 for a type without one.
int32_t ActivityOfJob(uint32_t type)
{
    switch (type)
    {
    case CharTask::kDig: return Worker::kActivityDig;
    case CharTask::kBuild:
    case CharTask::kReplace:
    case CharTask::kServeDevice: return Worker::kActivityBuild;
    case CharTask::kBurnLight: return Worker::kActivityLightLamp;
    case CharTask::kFishing: return Worker::kActivityFish;
    case CharTask::kCraft:
    case CharTask::kCraftStarted: return Worker::kActivityCraft;
    case CharTask::kShear: return Worker::kActivityShear;
    case CharTask::kCatch: return Worker::kActivityCatch;
    case CharTask::kFree: return Worker::kActivityFree;
    case CharTask::kInstanceWork: return Worker::kActivityUpgrade;
    case 0x2000: return Worker::kActivityFetchShared;
    case CharTask::kExtinguish: return Worker::kActivityExtinguish;
    case CharTask::kTakeToTable: return Worker::kActivityDeliverToTable;
    default: return 0;
    }
}

// A dwarf starting a craft makes its group's product: the group's other crafts go.
void TakeCraftGroup(CharTask& job)
{
    if (job.objectId == 0)
    {
        CoreServices::Log(CoreServices::kWarning, "ERROR: Crafting task has empty group guid.");
        return;
    }
    AIManager* manager = AIManager::Instance();
    const std::vector<Ref<CharTask>>& jobs = manager->GetTasks();
    // Indexed from the end: each removal changes the list.
    for (size_t i = jobs.size(); i-- > 0;)
    {
        if (i >= jobs.size())
            continue;
        CharTask* other = jobs[i].Get();
        if (other != &job && other->GetType() == CharTask::kCraft && other->objectId == job.objectId)
            manager->RemoveTask(other);
    }
}

bool SearchFound(const PathStruct* search)
{
    return search && search->done && search->container && search->container->found;
}
} // namespace

void Worker::RecordActivity(int32_t activity)
{
    // The history holds at most 21 entries: room for them all is taken at once.
    if (m_record.activityHistory.capacity() < 21)
        m_record.activityHistory.reserve(21);
    if (m_record.activityHistory.size() > 20)
        m_record.activityHistory.erase(m_record.activityHistory.begin(), m_record.activityHistory.begin() + 10);
    m_record.activityHistory.push_back(activity);
}

void Worker::ArrivalTurn()
{
    if (!IsAtGoal())
        return;
    const int32_t goalColumn = GetPathGoal().x;
    const int32_t column = GetOccupiedCell().x;
    if (goalColumn < column)
        EnterState19(kStatePathBroken);
    else if (goalColumn > column)
        EnterState20(kStatePathBroken);
    else
        ChangeState(kStatePathBroken);
}

// Plans the first step of the activity just set; false for activity 15 when a build job
// was taken instead, true otherwise.
bool Worker::StartActivity()
{
    PurgeAttackerMemory();
    m_record.pathPlanner->Clear();
    const int32_t activity = GetActivity();
    const bool hasPoints = GetPath() && !GetPath()->GetPoints().empty();
    switch (activity)
    {
    case kActivityDig:
    case kActivityBuild:
    case kActivityCollect:
    case kActivityLightLamp:
    case kActivityRefill:
    case kActivityFish:
    case kActivityCraft:
    case kActivityShear:
    case kActivityCatch:
    case kActivityFree:
    case kActivityUpgrade:
    case kActivityFetchShared:
    case kActivityExtinguish:
    case 57:
    case kActivityDeliverToTable:
        if (activity == kActivityFish)
            m_creatureJobs.StartFishing();
        RecordActivity(activity);
        if (hasPoints)
        {
            SetState(kStateWalking);
            // The digger walks with the tool for its job in hand (none without a job).
            if (activity == kActivityDig)
                SetHeldTool(-1);
        }
        ArrivalTurn();
        return true;
    case kActivityGoToWarehouse:
    {
        RecordActivity(activity);
        // The nearest totem; without one (or without a way to search) the warehouse walk follows
        // in this same start.
        World* world = GetWorld() ? GetWorld() : CurrentWorld;
        const vec2i at = GetOccupiedCell();
        const ItemEntity* nearest = nullptr;
        int64_t best = 0;
        for (const ItemEntity* totem : world ? world->CollectItemEntities(Prop_totem) : std::vector<ItemEntity*>())
        {
            const vec2i cell = totem->GetCellPos();
            const int64_t dx = cell.x - at.x;
            const int64_t dy = cell.y - at.y;
            if (!nearest || dx * dx + dy * dy < best)
            {
                nearest = totem;
                best = dx * dx + dy * dy;
            }
        }
        if (nearest)
        {
            CancelRequests();
            Ref<PathMaker> maker(new PathMaker(this, new PathContainer()));
            if (PathInstance* request = AddRequest(maker.Get(), at, nearest->GetCellPos(), PathContainer::kOnGoal))
            {
                request->requester = this;
                request->onFinishedFn = [this](bool found, PathMaker& search) { OnHaulPathFound(found, search); };
                SetState(kStateWaitingForPath);
                return true;
            }
        }
        SetActivity(kActivityUnload);
    }
        [[fallthrough]];
    case kActivityUnload:
        if (TryBuildWithCarried(false))
            return false;
        RecordActivity(kActivityUnload);
        if (StartWarehouseWalk())
            return true;
        // No warehouse to walk to: the order waits.
        LogNoWay(kNoWayToWarehouse, CellPos{-1, -1}, "a warehouse: the colony has none it may use");
        m_record.cooldowns[0] = Config::Instance()->doagaintime;
        SetActivity(kActivityNone);
        return true;
    case kActivitySleep: return StartSleeping();
    case kActivityEatItem: return StartEating();
    case kActivityFetchForBuild:
        RecordActivity(activity);
        if (IsAtGoal())
            ChangeState(kStatePathBroken);
        else
            SetState(kStateWalking);
        return true;
    case kActivityDrinkItem: return StartDrinking();
    default: return true;
    }
}

// The build job for the carried resources, at most once a second unless forced.
bool Worker::TryBuildWithCarried(bool forced)
{
    if (m_record.buildWithCarriedCooldown > 0.0f && !forced)
        return false;
    m_record.buildWithCarriedCooldown = 1.0f;
    return TakeBuildTaskForCarried();
}

// Aborts the job and goes to the warehouse (activity 14).
bool Worker::CommandWarehouse(bool forced)
{
    if (IsSteered() || (m_record.cooldowns[0] > 0.0f && !forced))
        return false;
    AbortTask();
    Battle::SetActivity(kActivityGoToWarehouse);
    StartActivity();
    return true;
}

// Aborts the job and goes to sleep (activity 16); refused while already going to sleep; a
// riding dwarf only remembers the wish to sleep.
bool Worker::CommandSleep(bool forced)
{
    if (IsSteered() || GetActivity() == kActivitySleep)
        return false;
    if ((m_record.cooldowns[1] > 0.0f || m_record.restCountdowns[1] > 0.0f) && !forced)
        return false;
    if (const LimitationBehaviour* limits = LimitationBehaviour::Find(this); limits && limits->noSleep)
    {
        m_record.cooldowns[1] = 60.0f;
        return false;
    }
    m_record.shelterFlags[3] = 0;
    if (forced)
        for (const char* key : {"SpeechNoBed", "SpeechNoHouse", "SpeechNoValidHouse"})
            ForgetSpeechTime(key);
    if (GetState() == kStateTimedIdle && m_record.moveMode != 0)
    {
        m_record.shelterFlags[3] = 1;
        return true;
    }
    AbortTask();
    Battle::SetActivity(kActivitySleep);
    SetState(kStateStanding);
    StartActivity();
    return true;
}

// The job system's order to bring the carried resources to a warehouse (activity 15).
bool Worker::CommandUnload(bool forced)
{
    if (IsSteered() || m_record.weakAnimation || (m_record.cooldowns[0] > 0.0f && !forced))
        return false;
    AbortTask();
    Battle::SetActivity(kActivityUnload);
    SetMayTakeJobs(true);
    m_record.workFlags[3] = 0;
    StartActivity();
    return true;
}

// Activity 39: walks to the cell; the callback (owned from now on) runs on arrival.
void Worker::WalkTo(const CellPos& cell, IContainer* callback)
{
    SetActivity(kActivityWalkTo);
    CancelRequests();
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathMaker(this, container.Get()));
    if (PathInstance* request = AddRequest(maker.Get(), GetOccupiedCell(), StartVec(cell), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) { OnWalkPathFound(found, search); };
    }
    m_record.arrivalCallback.reset(callback);
    SetState(kStateWaitingForPath);
}

// Arrival of a click or horn walk: the click flags and target are cleared and the dwarf idles.
void Worker::OnClickWalkArrived()
{
    m_record.clickFlags = {0, 0, 0};
    m_record.clickTarget = CellPos{0, 0};
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}

// Every frame: hands a taken job whose path searches ended to its work activity, or records
// the failure; ends the click walks.
void Worker::UpdateJobStart()
{
    // The "thinking" wish shows only while a job's or a click walk's search runs.
    if (GetActivity() != kActivityWalkToJob && !m_record.clickFlags[1])
        if (Wish* thinking = GetNeedWish("thinking"))
            RemoveWish(thinking);
    if (!AllDone())
        return;
    AIManager* manager = AIManager::Instance();
    const int32_t activity = GetActivity();
    if (activity == kActivityWalkTo)
    {
        if (GetState() == kStateWaitingForPath)
        {
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
        else if (GetState() == kStateArrived)
        {
            if (m_record.arrivalCallback)
                m_record.arrivalCallback->Invoke(ArgumentPack<>());
            if (GetState() == kStateArrived)
            {
                SetActivity(kActivityNone);
                SetState(kStateStanding);
            }
            const vec2i at = GetOccupiedCell();
            // Another creature at the cell, not the dwarf itself (it is in the registry too).
            if (manager->FindEnemiesAtCell(CellPos{at.x, at.y}, this))
                StepOutOfCell();
        }
        return;
    }
    if (activity != kActivityWalkToJob)
        return;
    if (GetState() != kStateWaitingForPath || !m_record.assignment)
    {
        SetActivity(kActivityNone);
        return;
    }
    Ref<ExPair> pair = m_record.assignment;
    Ref<CharTask> job = pair->task;
    PathMan* planner = pair->planner ? pair->planner.Get() : m_record.pathPlanner.Get();
    if (planner->Count() > 0)
    {
        if ((job && !job->valid) ||
            (!job && !pair->target && (!m_carry.collectTarget || m_carry.collectTarget->IsDestroyed())))
        {
            AbortTask();
            AddWish(GetNeedWish("thinking"), 0, false, -1);
            return;
        }
        if (!planner->StepAll())
            return;
        ReleaseTask();
        int32_t next = 0;
        PathStruct* chosen = nullptr;
        if (!job)
        {
            if (SearchFound(planner->First()) && m_carry.collectTarget && CanCollectMore())
            {
                ClaimCollectTarget(planner->First()->container.Get());
                return;
            }
            if (SearchFound(planner->First()))
            {
                chosen = planner->First();
                next = kActivityCollect;
            }
        }
        else if (job->GetType() == CharTask::kFishing)
        {
            PathStruct* a = planner->At(0);
            PathStruct* b = planner->At(1);
            chosen = SearchFound(a) && SearchFound(b) ? (b->container->length < a->container->length ? b : a)
                     : SearchFound(a)                 ? a
                     : SearchFound(b)                 ? b
                                                      : nullptr;
            if (chosen)
                next = kActivityFish;
        }
        else if (SearchFound(planner->First()) || (planner->Count() == 2 && SearchFound(planner->At(1))))
        {
            Worker* other = job->worker;
            if (other && other != this && other->GetState() != kStateWorking && other->GetState() != kStateCrafting)
            {
                const int64_t p = other->GetRemainingPathPoints();
                const PathStruct* mine = SearchFound(planner->First()) ? planner->First() : planner->At(1);
                const int64_t length = mine->container->length;
                const ExPair* theirs = other->GetAssignment();
                const int64_t theirCost = theirs ? theirs->word : 0;
                if (p > 7 && (p - 7) * (p - 7) + theirCost > length * length + pair->word)
                {
                    other->AbortTask();
                    job->worker = nullptr;
                }
            }
            if (job->worker && job->worker != this)
            {
                CharTask::ListWorkerOnce(job->waitingWorkers, this);
                SetActivity(kActivityNone);
                SetState(kStateStanding);
                return;
            }
            const uint32_t type = job->GetType();
            const bool build = (type & (CharTask::kBuild | CharTask::kReplace | CharTask::kServeDevice)) != 0;
            const bool atHand = (pair->flags & 1) != 0;
            if (build && planner->Count() == 2 && SearchFound(planner->At(1)) && !atHand)
            {
                // The walk to the storage first; the storage's way on to the job is kept for the
                // arrival there.
                chosen = SearchFound(planner->First()) ? planner->First() : planner->At(1);
                m_carry.onwardPath = planner->At(1)->container;
                next = kActivityFetchForBuild;
                m_record.resourcesToFetch.push_back(job->placeResource);
            }
            else if (SearchFound(planner->First()))
            {
                chosen = planner->First();
                next = ActivityOfJob(type);
            }
            if (next == kActivityCraft)
                TakeCraftGroup(*job);
        }
        if (next != 0 && chosen)
        {
            ColonyDebugLog::Clear(ColonyDebugLog::kDwarfWalk, GetTransform()->GetId());
            SetPath(chosen->container.Get());
            Battle::SetActivity(next);
            if (job)
            {
                manager->WithdrawFromOthers(job.Get(), this);
                if (!m_record.task)
                    m_record.task = job;
                if (job->GetType() != CharTask::kServeDevice)
                    job->worker = this;
            }
            StartActivity();
            return;
        }
    }
    // No search reached the job.
    SetActivity(kActivityNone);
    if (job)
    {
        LogNoWay(kNoWayToJob, job->GetCell(), "its job");
        CharTask::ListWorkerOnce(job->refusedBy, this);
        job->started = 1;
        if (job->GetType() != CharTask::kBuild && job->GetType() != CharTask::kBurnLight)
            SetState(kStateWalking);
        if (static_cast<int32_t>(job->refusedBy.size()) >= manager->CountLivingWorkers())
        {
            job->refusedBy.clear();
            manager->PostponeTask(job.Get(), 0);
            if (ColonyDebugLog::IsEnabled())
                ColonyDebugLog::Write("no dwarf finds a way to the job at (" + std::to_string(job->GetCell().x) + ", " +
                                      std::to_string(job->GetCell().y) + "): it waits " +
                                      std::to_string(static_cast<int32_t>(Config::Instance()->invalidtasklifetime)) +
                                      " s on hold");
            if (!job->quiet)
            {
                Say("SpeechPathNotFound");
                if (IWorkerEvents* events = IWorkerEvents::Get())
                    events->AddEvent(IWorkerEvents::kJobUnreachableEvent, StartVec(job->GetCell()));
            }
        }
    }
    else if (DynamicEntity* item = m_carry.collectTarget.Get(); item && !item->IsDestroyed())
        OnCollectTargetUnreachable(*item);
}

// The building routine of activity 3.
void Worker::DoBuildTask(float dt)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (!m_record.task || !world)
    {
        AbortTask();
        return;
    }
    AIManager* manager = AIManager::Instance();
    const CellPos cell = m_record.task->GetCell();
    const BlockType* type = world->GetBlockTypeOfResource(m_record.task->placeResource);
    const bool frontWithoutBack = !m_record.task->IsBackLayer() && world->GetBackBlockIndex(cell.x, cell.y) < 0;
    const bool letsThrough = type && (type->through || frontWithoutBack || type->HasPropertyOrBase(Prop_crash_back));
    // Whether the builder's own body reaches into the job cell.
    auto builderInCell = [&]() {
        const float size = static_cast<float>(world->GetCellSize());
        const float cx = (static_cast<float>(cell.x) + 0.5f) * size;
        const float cy = (static_cast<float>(cell.y) + 0.5f) * size;
        const float half = 0.35f * size;
        const vec2f at = GetExactPosition();
        const float w = static_cast<float>(GetWidth()) * 0.5f;
        const float h = static_cast<float>(GetHeight());
        const bool overlaps = at.x + w > cx - half && at.x - w < cx + half && at.y > cy - half && at.y - h < cy + half;
        return GetOccupiedCell() == StartVec(cell) || overlaps;
    };
    const int32_t state = GetState();
    if (state == kStateArrived)
    {
        if (m_record.task->GetType() == CharTask::kReplace)
        {
            Battle::SetActivity(kActivityDig);
            return;
        }
        SetState(kStatePreparing);
        return;
    }
    if (state == kStatePreparing)
    {
        if (!letsThrough && manager->ClearCellForBuild(cell, this))
            return;
        if (IsAtGoal() && HoldsResource(m_record.task->placeResource))
        {
            m_frame.buildTimeLeft = std::max(type ? static_cast<float>(type->build) : 0.0f, 0.7f);
            const int32_t column = GetOccupiedCell().x;
            if (cell.x < column)
                EnterState19(kStateCrafting);
            else if (cell.x > column)
                EnterState20(kStateCrafting);
            else
                SetState(kStateCrafting);
            return;
        }
        SetState(kStateStanding);
        return;
    }
    if (state == kStateCrafting)
    {
        m_frame.buildTimeLeft -= dt;
        if (m_frame.buildTimeLeft > 0.0f)
            return;
        StopWorkSound();
        if (!letsThrough)
        {
            if (manager->ClearCellForBuild(cell, IsSteered() ? nullptr : this) && !IsSteered())
                return;
            if (IsSteered() && manager->FindIdleDwarfAt(cell, this))
            {
                ReleaseTask();
                SetActivity(kActivityNone);
                SetState(kStateStanding);
                return;
            }
            if (builderInCell())
            {
                StepOutOfCell();
                return;
            }
        }
        // A solid block placed without clearing its cell never closes over its own builder.
        else if (!type->through && !type->HasPropertyOrBase(Prop_crash_back) && builderInCell())
        {
            StepOutOfCell();
            return;
        }
        SendGlobalEvent(EventName("Worker_BuildComplete"), Arguments2<int32_t, int32_t>(cell.x, cell.y));
        if (m_record.task->GetType() == CharTask::kReplace && type && type->HasPropertyOrBase(Prop_can_replace))
            manager->CompleteBuild(this, cell);
        else
            manager->FinishBuild(this, cell);
        ReleaseTask();
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    if (state == kStateStanding)
        SetActivity(kActivityNone);
}

// The catching routine of activity 50: at the job cell the creature of the job, standing there
// alive in its catchable state, is caught and leaves the creature registry; the dwarf plays
// its catching animation, then the job ends. Anything else ends the job without a catch.
void Worker::DoCatchTask(float dt)
{
    (void)dt;
    // The state a creature can be caught in.
    constexpr int32_t kCatchableState = 2;
    AIManager* manager = AIManager::Instance();
    if (GetState() == kStateArrived)
    {
        if (!m_record.task || !m_record.task->valid)
        {
            AbortTask();
            return;
        }
        // The walk to the job's cell may end beside it (the creature stands in it): the creature
        // is then caught on the job's cell.
        const vec2i jobCell = StartVec(m_record.task->GetCell());
        const bool onJobCell = jobCell == GetOccupiedCell();
        const bool besideJobCell = jobCell == GetPathGoal() && WorkerCreatureJobs::StoppedBesideGoal(*this);
        if (onJobCell || besideJobCell)
        {
            const vec2i at = onJobCell ? GetOccupiedCell() : jobCell;
            m_record.carriedCreature = m_record.task->objectId;
            AI* creature = WorkerCreatureJobs::FindTargetCreature(m_record.carriedCreature);
            auto* entry = dynamic_cast<IEnemyBase*>(creature);
            if (creature && entry && s_catchHook && creature->GetOccupiedCell() == at && entry->IsAlive() &&
                creature->GetState() == kCatchableState)
            {
                s_catchHook(*creature);
                creature->SetState(kStateStanding);
                SetState(kStateCatching);
                // A caught creature leaves the registry; one left free keeps its place there, so
                // that it can still be ordered, fought and found.
                if (EnemyManager* registry = EnemyManager::InstanceIfExists())
                    registry->RemoveActive(entry);
            }
        }
        if (GetState() != kStateCatching)
        {
            Ref<CharTask> job = m_record.task;
            manager->RemoveTask(job.Get());
            ReleaseTask();
            m_record.carriedCreature = 0;
            AbortTask();
        }
        return;
    }
    if (GetState() == kStateCatching)
    {
        const IAnimation* catching = GetCurrentAnimation();
        if (catching && !catching->IsFinished())
            return;
        Ref<CharTask> job = m_record.task;
        manager->RemoveTask(job.Get());
        ReleaseTask();
        // The dwarf keeps the creature and is free for the next job (it would stay in the catch
        // for good otherwise).
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
}

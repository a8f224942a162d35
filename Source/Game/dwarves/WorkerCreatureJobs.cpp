// Freeing a captive (activity 51): the dwarf walks to the captive, follows it when it moved, works
// at it for 10 seconds and lets it go: the captive loses its order mark and hears "you_free" with
// the player index of its liberator. Also the lookup of a job's creature and the world of the jobs.
#include "Source/Game/dwarves/WorkerCreatureJobs.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/dwarves/WorkerRecord.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/HashString.h"
#include "core/SimpleVariant.h"

namespace
{
// The store statistic of freed prisoners.
constexpr int32_t kReleaseStatLiberator = 0;

bool IsHeldCaptiveForRelease(const IEnemyBase& captive)
{
    return captive.IsMarked() && captive.GetSide() == WorkerTypes::kSideCaptive;
}

} // namespace

// A walk that may end next to its goal ended there, one step short of the goal cell.
bool WorkerCreatureJobs::StoppedBesideGoal(const AI& body)
{
    const vec2i goal = body.GetPathGoal();
    const vec2i here = body.GetOccupiedCell();
    const int32_t dx = goal.x - here.x;
    const int32_t dy = goal.y - here.y;
    return (body.GetPathArrival() & AI::kArriveBesideGoal) && dx * dx + dy * dy <= 2;
}

AI* WorkerCreatureJobs::FindTargetCreature(uint64_t id)
{
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (id == 0 || !enemies)
        return nullptr;
    IEnemyBase* entry = enemies->FindByIdRef(id);
    // Only a creature: a dwarf or a building with the id is no captive or animal.
    auto* creature = dynamic_cast<AI*>(entry);
    if (!creature || dynamic_cast<IDwarf*>(entry))
        return nullptr;
    return creature;
}

World* WorkerCreatureJobs::JobWorld() const
{
    World* own = m_host->Body().GetWorld();
    return own ? own : CurrentWorld;
}

bool WorkerCreatureJobs::CountDownWork(float dt)
{
    if (m_host->Body().GetState() != kStateTimedWork)
        return false;
    WorkerRecord& record = m_host->Record();
    record.workTime -= dt;
    return !(record.workTime > 0.0f);
}

void WorkerCreatureJobs::EndCreatureWork(bool releaseJob)
{
    AI& body = m_host->Body();
    WorkerRecord& record = m_host->Record();
    FadeOutTaskSound(1.0f);
    m_host->StopWorkSound();
    Ref<CharTask> job = record.task;
    AIManager::Instance()->RemoveTask(job.Get());
    if (releaseJob)
        m_host->ReleaseTask();
    record.shornOrCaptive = 0;
    body.SetActivity(kActivityNone);
    body.SetState(kStateStanding);
}

IEnemyBase* WorkerCreatureJobs::ArrivalTarget(AI*& creature, bool besideCounts)
{
    AI& body = m_host->Body();
    WorkerRecord& record = m_host->Record();
    creature = nullptr;
    if (!record.task || !record.task->valid)
    {
        m_host->AbortTask();
        return nullptr;
    }
    if (!(body.GetPathGoal() == body.GetOccupiedCell()) && !(besideCounts && StoppedBesideGoal(body)))
        return nullptr;
    record.shornOrCaptive = record.task->objectId;
    creature = FindTargetCreature(record.shornOrCaptive);
    return dynamic_cast<IEnemyBase*>(creature);
}

void WorkerCreatureJobs::DropCreatureJob()
{
    WorkerRecord& record = m_host->Record();
    Ref<CharTask> job = record.task;
    AIManager::Instance()->RemoveTask(job.Get());
    m_host->ReleaseTask();
    record.shornOrCaptive = 0;
    m_host->AbortTask();
}

// Freeing captives. The routine of activity 51: at the captive (followed
// when it moved), 10 s of work, then the captive is unmarked and told "you_free" with the
// dwarf's player index; a prisoner (type 1062) counts for "stat_ach_liberator".
void WorkerCreatureJobs::DoReleaseTask(float dt)
{
    if (m_host->Body().GetState() == kStateArrived)
    {
        ArriveAtCaptive();
        return;
    }
    if (!CountDownWork(dt))
        return;
    WorkerRecord& record = m_host->Record();
    if (AI* captive = FindTargetCreature(record.shornOrCaptive))
    {
        if (auto* enemy = dynamic_cast<IEnemyBase*>(captive))
        {
            enemy->SetMark(false, IEnemyBase::kMarkTarget);
            captive->OnMessage(String("you_free"), SimpleVariant(m_host->GetOwnerPlayerIndex()));
            if (enemy->IsType(kTypePrisoner))
                StoreAchievements::AddStat(kReleaseStatLiberator, "stat_ach_liberator", 1);
        }
    }
    EndCreatureWork(true);
}

void WorkerCreatureJobs::ArriveAtCaptive()
{
    AI& body = m_host->Body();
    WorkerRecord& record = m_host->Record();
    AI* captive = nullptr;
    // The walk to a captive on a free cell may end beside that cell (the captive stands in it):
    // the dwarf is then at the captive when the captive stands on the goal; counting only the
    // dwarf's own cell ended every such walk without freeing anyone.
    if (IEnemyBase* enemy = ArrivalTarget(captive, true))
    {
        const vec2i& there = captive->GetOccupiedCell();
        if (!IsHeldCaptiveForRelease(*enemy))
            enemy->SetMark(false, IEnemyBase::kMarkTarget);
        else if (!(there == body.GetOccupiedCell()) && !(there == body.GetPathGoal()))
        {
            // The captive moved while the dwarf walked: the job follows it.
            const vec2i& at = captive->GetOccupiedCell();
            AIManager::Instance()->MoveTask(record.task.Get(), CellPos{at.x, at.y});
            m_host->OnStuck();
            return;
        }
        else
        {
            record.workTime = record.workTimeTotal = kReleaseTime;
            body.SetState(kStateTimedWork);
            const IGameWorld* world = IGameWorld::Of(JobWorld());
            if (world)
                record.task->placeResource = world->FindResourceIndex(HashString("release_process"));
        }
    }
    if (body.GetState() != kStateTimedWork)
        DropCreatureJob();
}

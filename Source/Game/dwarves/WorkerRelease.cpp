// Freeing a captive (activity 51): the dwarf walks to the captive, follows it when it moved, works
// at it for 10 seconds and lets it go: the captive loses its order mark and hears "you_free" with
// the player index of its liberator.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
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
    return captive.IsMarked() && captive.GetSide() == Worker::kSideCaptive;
}
} // namespace

// The target creature of a shear or release job by its network id; null when gone.
AI* Worker::FindTargetCreature(uint64_t id) const
{
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (id == 0 || !enemies)
        return nullptr;
    IEnemyBase* entry = enemies->FindByIdRef(id);
    // Only a creature: a dwarf or a building with the id is no captive or animal.
    auto* creature = dynamic_cast<AI*>(entry);
    if (!creature || dynamic_cast<Worker*>(entry))
        return nullptr;
    return creature;
}

// Freeing captives. The routine of activity 51: at the captive (followed
// when it moved), 10 s of work, then the captive is unmarked and told "you_free" with the
// dwarf's player index; a prisoner (type 1062) counts for "stat_ach_liberator".
void Worker::DoReleaseTask(float dt)
{
    if (GetState() == kStateArrived)
    {
        ArriveAtCaptive();
        return;
    }
    if (GetState() != kStateTimedWork)
        return;
    m_record.workTime -= dt;
    if (m_record.workTime > 0.0f)
        return;
    if (AI* captive = FindTargetCreature(m_record.shornOrCaptive))
    {
        if (auto* enemy = dynamic_cast<IEnemyBase*>(captive))
        {
            enemy->SetMark(false, IEnemyBase::kMarkTarget);
            captive->OnMessage(String("you_free"), SimpleVariant(GetOwnerPlayerIndex()));
            if (enemy->IsType(kTypePrisoner))
                StoreAchievements::AddStat(kReleaseStatLiberator, "stat_ach_liberator", 1);
        }
    }
    FadeOutTaskSound(1.0f);
    StopWorkSound();
    Ref<CharTask> job = m_record.task;
    AIManager::Instance()->RemoveTask(job.Get());
    ReleaseTask();
    m_record.shornOrCaptive = 0;
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}

void Worker::ArriveAtCaptive()
{
    if (!m_record.task || !m_record.task->valid)
        AbortTask();
    else if (GetPathGoal() == GetOccupiedCell())
    {
        m_record.shornOrCaptive = m_record.task->objectId;
        AI* captive = FindTargetCreature(m_record.shornOrCaptive);
        auto* enemy = dynamic_cast<IEnemyBase*>(captive);
        if (enemy && !IsHeldCaptiveForRelease(*enemy))
            enemy->SetMark(false, IEnemyBase::kMarkTarget);
        else if (enemy && !(captive->GetOccupiedCell() == GetOccupiedCell()))
        {
            // The captive moved while the dwarf walked: the job follows it.
            const vec2i& at = captive->GetOccupiedCell();
            AIManager::Instance()->MoveTask(m_record.task.Get(), CellPos{at.x, at.y});
            OnStuck();
            return;
        }
        else if (enemy)
        {
            m_record.workTime = m_record.workTimeTotal = kReleaseTime;
            SetState(kStateTimedWork);
            const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
            if (world)
                m_record.task->placeResource = world->FindResourceIndex(HashString("release_process"));
        }
    }
    if (GetState() == kStateTimedWork)
        return;
    Ref<CharTask> job = m_record.task;
    AIManager::Instance()->RemoveTask(job.Get());
    ReleaseTask();
    m_record.shornOrCaptive = 0;
    AbortTask();
}

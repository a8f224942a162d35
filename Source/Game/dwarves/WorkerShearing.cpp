// Shearing a woolly animal (activity 49): next to a marked animal that is ready, the dwarf works
// 20 seconds with the sound "haircut"; then the animal's wool is gone and its shearing drops fall
// at the dwarf's feet.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"

#include <vector>

namespace
{
// The drop list comes from a task service hook. Without the hook the list is empty, which
// ArriveAtAnimal takes as nothing to shear.
std::vector<Worker::CreatureDrop> ShearDropsOf(AI& animal)
{
    std::vector<Worker::CreatureDrop> drops;
    if (Worker::GetTaskServices().collectShearDrops)
        Worker::GetTaskServices().collectShearDrops(animal, drops);
    return drops;
}
} // namespace

// Fades the current sound over the given time when the sound system exists. The reference is
// cleared either way, so a second call does nothing.
void Worker::FadeOutTaskSound(float fade)
{
    if (auto* sound = static_cast<SoundInstance*>(m_frame.taskSound.Get()))
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->FadeOutInstance(sound, fade);
    m_frame.taskSound = nullptr;
}

// Replaces the held reference without fading the old sound, so a caller that wants a soft end
// calls FadeOutTaskSound first.
void Worker::PlayTaskSound(const char* name)
{
    m_frame.taskSound = nullptr;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        m_frame.taskSound =
            Ref<ReferenceCount>(sounds->Play(String(name), GetExactPosition(), vec2f(0.0f, 0.0f)).Get());
}

// Shearing. The routine of activity 49: next to a marked woolly animal
// that is ready, 20 s with the sound "haircut", then its shearing drops at the dwarf's feet.
void Worker::DoShearTask(float dt)
{
    if (GetState() == kStateArrived)
    {
        ArriveAtAnimal();
        return;
    }
    if (GetState() != kStateTimedWork)
        return;
    // ArriveAtAnimal sets workTime to kShearTime; each frame takes dt off it, and the code below
    // runs once it reaches zero or less.
    m_record.workTime -= dt;
    if (m_record.workTime > 0.0f)
        return;
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    // Looked up again by id, since the animal may have gone during the work; the job then ends
    // without drops.
    AI* animal = FindTargetCreature(m_record.shornOrCaptive);
    const TaskServices& services = GetTaskServices();
    // The wool has to be taken successfully before the mark is cleared and anything drops.
    if (animal && services.takeWool && services.takeWool(*animal))
    {
        if (auto* enemy = dynamic_cast<IEnemyBase*>(animal))
            enemy->SetMark(false, IEnemyBase::kMarkTarget);
        const vec2f at = GetExactPosition();
        for (const CreatureDrop& drop : ShearDropsOf(*animal))
        {
            // The chance is a percentage, rolled separately for each drop: with chance 25, a roll
            // of 0.30 gives 30 and is skipped, while 0.20 gives 20 and drops.
            const float r = Random::Float();
            if (r * 100.0f > static_cast<float>(drop.chance))
                continue;
            const int32_t count = Random::Range(drop.minCount, drop.maxCount);
            std::vector<DynamicEntity*> dropped;
            if (world && count > 0)
                world->DropResources(dropped, drop.resource, count, at.x, at.y, 0);
        }
    }
    FadeOutTaskSound(1.0f);
    StopWorkSound();
    Ref<CharTask> job = m_record.task;
    AIManager::Instance()->RemoveTask(job.Get());
    m_record.shornOrCaptive = 0;
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}

void Worker::ArriveAtAnimal()
{
    if (!m_record.task || !m_record.task->valid)
        AbortTask();
    else if (GetPathGoal() == GetOccupiedCell())
    {
        // Kept in the record so that DoShearTask can find the same animal when the time is up.
        m_record.shornOrCaptive = m_record.task->objectId;
        AI* animal = FindTargetCreature(m_record.shornOrCaptive);
        auto* enemy = dynamic_cast<IEnemyBase*>(animal);
        const TaskServices& services = GetTaskServices();
        if (enemy)
        {
            // The animal must share the dwarf's cell; one that has wandered off is unmarked, not
            // followed as a captive is.
            const bool ready = animal->GetOccupiedCell() == GetOccupiedCell() && enemy->IsMarked() &&
                               enemy->IsAlive() && services.isReadyToShear && services.isReadyToShear(*animal);
            if (!ready)
                enemy->SetMark(false, IEnemyBase::kMarkTarget);
            else
            {
                m_record.workTime = m_record.workTimeTotal = kShearTime;
                const std::vector<CreatureDrop> drops = ShearDropsOf(*animal);
                // With no drops the state stays unchanged, so the job is ended below.
                if (!drops.empty())
                {
                    m_record.task->placeResource = drops.front().resource;
                    SetState(kStateTimedWork);
                    FadeOutTaskSound(1.0f);
                    StopWorkSound();
                    PlayTaskSound("haircut");
                }
            }
        }
    }
    // The state tells whether work began; otherwise the job is removed here.
    if (GetState() == kStateTimedWork)
        return;
    // This reference keeps the task alive while the manager and the dwarf let go of it.
    Ref<CharTask> job = m_record.task;
    AIManager::Instance()->RemoveTask(job.Get());
    ReleaseTask();
    m_record.shornOrCaptive = 0;
    AbortTask();
}

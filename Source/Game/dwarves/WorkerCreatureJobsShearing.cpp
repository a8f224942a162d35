// Shearing a woolly animal (activity 49): next to a marked animal that is ready, the dwarf works
// 20 seconds with the sound "haircut"; then the animal's wool is gone and its shearing drops fall
// at the dwarf's feet. Also the sound of the task.
#include "Source/Game/dwarves/WorkerCreatureJobs.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/WorkerRecord.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"

#include <vector>

namespace
{
std::vector<WorkerTypes::CreatureDrop> ShearDropsOf(AI& animal)
{
    std::vector<WorkerTypes::CreatureDrop> drops;
    if (WorkerCreatureJobs::GetTaskServices().collectShearDrops)
        WorkerCreatureJobs::GetTaskServices().collectShearDrops(animal, drops);
    return drops;
}
} // namespace

void WorkerCreatureJobs::FadeOutTaskSound(float fade)
{
    if (auto* sound = static_cast<SoundInstance*>(m_taskSound.Get()))
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->FadeOutInstance(sound, fade);
    m_taskSound = nullptr;
}

void WorkerCreatureJobs::PlayTaskSound(const char* name)
{
    m_taskSound = nullptr;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        m_taskSound =
            Ref<ReferenceCount>(sounds->Play(String(name), m_host->Body().GetExactPosition(), vec2f(0.0f, 0.0f)).Get());
}

// Shearing. The routine of activity 49: next to a marked woolly animal
// that is ready, 20 s with the sound "haircut", then its shearing drops at the dwarf's feet.
void WorkerCreatureJobs::DoShearTask(float dt)
{
    AI& body = m_host->Body();
    if (body.GetState() == kStateArrived)
    {
        ArriveAtAnimal();
        return;
    }
    if (!CountDownWork(dt))
        return;
    WorkerRecord& record = m_host->Record();
    World* world = JobWorld();
    AI* animal = FindTargetCreature(record.shornOrCaptive);
    const TaskServices& services = GetTaskServices();
    if (animal && services.takeWool && services.takeWool(*animal))
    {
        if (auto* enemy = dynamic_cast<IEnemyBase*>(animal))
            enemy->SetMark(false, IEnemyBase::kMarkTarget);
        const vec2f at = body.GetExactPosition();
        for (const CreatureDrop& drop : ShearDropsOf(*animal))
        {
            const float r = Random::Float();
            if (r * 100.0f > static_cast<float>(drop.chance))
                continue;
            const int32_t count = Random::Range(drop.minCount, drop.maxCount);
            std::vector<DynamicEntity*> dropped;
            if (world && count > 0)
                world->DropResources(dropped, drop.resource, count, at.x, at.y, 0);
        }
    }
    EndCreatureWork(false);
}

void WorkerCreatureJobs::ArriveAtAnimal()
{
    AI& body = m_host->Body();
    WorkerRecord& record = m_host->Record();
    AI* animal = nullptr;
    // The walk to the animal may end beside its cell (the animal stands in it): the dwarf is then
    // at the animal when the animal stands on the goal.
    if (IEnemyBase* enemy = ArrivalTarget(animal, true))
    {
        const TaskServices& services = GetTaskServices();
        const vec2i& there = animal->GetOccupiedCell();
        const bool atAnimal = there == body.GetOccupiedCell() || there == body.GetPathGoal();
        const bool ready = atAnimal && enemy->IsMarked() && enemy->IsAlive() && services.isReadyToShear &&
                           services.isReadyToShear(*animal);
        if (!ready)
            enemy->SetMark(false, IEnemyBase::kMarkTarget);
        else
        {
            record.workTime = record.workTimeTotal = kShearTime;
            const std::vector<CreatureDrop> drops = ShearDropsOf(*animal);
            if (!drops.empty())
            {
                record.task->placeResource = drops.front().resource;
                body.SetState(kStateTimedWork);
                FadeOutTaskSound(1.0f);
                m_host->StopWorkSound();
                PlayTaskSound("haircut");
            }
        }
    }
    if (body.GetState() != kStateTimedWork)
        DropCreatureJob();
}

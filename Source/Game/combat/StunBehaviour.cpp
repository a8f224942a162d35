// The stun wave: one creature every 100 milliseconds.
#include "Source/Game/combat/StunBehaviour.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/EnemySensorBehaviour.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Tarnex/portable/Portable.h"
#include "core/Random.h"

#include <chrono>

// Collects its targets once and then works through them step by step. Start fills the list and
// schedules a task; the task calls StunNext and repeats until the list is empty, so an empty
// search schedules nothing. Creatures can disappear between two steps, which is why each one is
// looked up again when its turn comes.
REGISTER_GAME_BEHAVIOUR(StunBehaviour)

void StunBehaviour::Start()
{
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    auto* sensor = owner->GetComponent<EnemySensorBehaviour>();
    if (!sensor)
    {
        sensor = new EnemySensorBehaviour();
        owner->AddComponent(sensor);
    }
    const String& text = GetParam(HashString("chance"));
    m_chance = text.empty() ? 0.0f : EngStrToFloat(text.c_str());
    // A value that is no number counts as always.
    if (m_chance == 0.0f || !(m_chance == m_chance))
        m_chance = 1.0f;
    sensor->FindEnemiesNear(m_pendingTargets, kCreatureLayers);
    if (m_pendingTargets.empty())
        return;
    GetScheduler().Schedule([] { return std::chrono::milliseconds(kStepMs); },
                            [this](tsc::TaskContext context) {
                                StunNext();
                                if (!m_pendingTargets.empty())
                                    context.Repeat();
                            });
}

void StunBehaviour::StunNext()
{
    if (m_pendingTargets.empty())
        return;
    IEnemyBase* target = m_pendingTargets.back();
    // A chance of 1 needs no draw. Otherwise a draw up to the chance stuns: with 0.25, a draw of
    // 0.2 does and 0.3 does not.
    if (m_chance == 1.0f || !(Random::Float() > m_chance))
    {
        const EnemyManager* registry = EnemyManager::InstanceIfExists();
        // The registry has to be asked before the cast, because dynamic_cast reads the object
        // itself.
        if (registry && registry->IsActive(target))
            if (auto* creature = dynamic_cast<AI*>(target))
                creature->Stun();
    }
    // Taken off whether stunned or not, so each entry gets one try.
    m_pendingTargets.pop_back();
}

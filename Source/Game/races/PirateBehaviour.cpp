// The pirate's logic: the patrol points it takes from its spawner.
#include "Source/Game/races/PirateBehaviour.h"

#include "Source/Game/creatures/PirateSpawner.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "core/Random.h"

REGISTER_GAME_BEHAVIOUR(PirateBehaviour)

void PirateBehaviour::Start()
{
    BaseLogicBehaviour::Start();
    const Transform* parent = GetTransform() ? GetTransform()->GetParent() : nullptr;
    const GameObject* holder = parent ? parent->GetOwner() : nullptr;
    const PirateSpawner* spawner = holder ? holder->GetComponent<PirateSpawner>() : nullptr;
    if (!spawner)
        return;
    m_patrolPoints = spawner->GetPatrolPoints();
    ShuffleList(m_patrolPoints);
    ShuffleList(m_patrolPoints);
}

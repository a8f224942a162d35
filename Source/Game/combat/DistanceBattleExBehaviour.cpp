// The distance attack that launches its configured behaviours at the target.
#include "Source/Game/combat/DistanceBattleExBehaviour.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/objects/GameBehaviourFactory.h"

REGISTER_GAME_BEHAVIOUR(DistanceBattleExBehaviour)

void DistanceBattleExBehaviour::Awake() { ReadAttackBehaviours(m_attackBehaviours); }

void DistanceBattleExBehaviour::OnAttackHit()
{
    Battle* mob = GetMob();
    IEnemyBase* target = mob ? mob->GetAttackTarget() : nullptr;
    // Neither the state nor the target's life is asked: a strike begun is launched.
    if (!target || m_attackBehaviours.GetDescriptors().empty())
        return;
    LaunchAttackBehaviours(*mob, *target, m_attackBehaviours);
}

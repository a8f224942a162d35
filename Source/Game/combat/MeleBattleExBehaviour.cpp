// The melee attack that launches its configured behaviours at the target on each strike.
#include "Source/Game/combat/MeleBattleExBehaviour.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/objects/GameBehaviourFactory.h"

REGISTER_GAME_BEHAVIOUR(MeleBattleExBehaviour)

void MeleBattleExBehaviour::Awake() { ReadAttackBehaviours(m_attackBehaviours); }

void MeleBattleExBehaviour::Update(float dt)
{
    MeleBattleBehaviour::Update(dt);
    Battle* mob = GetMob();
    // A walk ordered to a cell waits for a search of its own, which the go-to handling takes up
    // and ends; cutting it here left a wave's mob standing at its portal.
    if (mob && mob->GetState() == Battle::kStateWaitingForPath && mob->GetRequests().empty() &&
        mob->GetActivity() != Battle::kActivityGoTo)
        mob->SetState(Battle::kStateStanding);
}

void MeleBattleExBehaviour::OnAttackHit()
{
    Battle* mob = GetMob();
    if (!mob || mob->GetState() != Battle::kStateAttacking || m_attackBehaviours.GetDescriptors().empty())
        return;
    IEnemyBase* target = mob->GetAttackTarget();
    if (!target || !target->IsAlive())
        return;
    LaunchAttackBehaviours(*mob, *target, m_attackBehaviours);
}

// The melee attack: the approach along a monster path and the strike.
#include "Source/Game/combat/MeleBattleBehaviour.h"

#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathMonster.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/objects/GameBehaviourFactory.h"

// Runs a melee attack from the approach to the strike, with the mob from GetMob holding the
// activity, state, target and path that the steps share. StartAttack only calls Approach, which
// queues a path search and leaves the mob waiting. The search answers later through OnPathFound,
// which starts the walk, accepts a target already close by, or gives it up. OnAttackHit comes
// separately and relies on the state the mob is in at that moment.
REGISTER_GAME_BEHAVIOUR(MeleBattleBehaviour)

namespace
{
// The monster path search of an attack makes no region restarts: one pass instead of three.
constexpr int32_t kAttackPasses = 1;
} // namespace

void MeleBattleBehaviour::StartAttack() { Approach(); }

void MeleBattleBehaviour::Approach()
{
    Battle* mob = GetMob();
    if (!mob)
        return;
    // 1, 2.
    mob->ResetMovementTimers();
    mob->SetActivity(Battle::kActivityAttack);
    // The activity is read back because the mob may not have taken it; the approach then ends
    // before the path or the requests are touched.
    if (mob->GetActivity() != Battle::kActivityAttack)
        return;
    // 3, 4.
    IEnemyBase* target = mob->GetAttackTarget();
    if (!target)
        return;
    const vec2i goal = target->GetCell();
    mob->GetPath()->SetGoal(goal, PathContainer::kOnGoal);
    // 5 to 7.
    if (!mob->CanEnterCell(goal.x, goal.y, false, true))
    {
        mob->IgnoreTarget(target, Battle::kDefaultKeepTime);
        mob->SetAttackTarget(nullptr);
        mob->SetActivity(Battle::kActivityNone);
        return;
    }
    // Older requests go before the new one is added; in the other order the new search would be
    // cancelled too.
    mob->CancelRequests();
    Ref<PathMaker> maker(new PathMonster(mob, mob->GetPath()));
    maker->SetMaxPasses(kAttackPasses);
    maker->SetTimeLimit(kSearchSeconds);
    if (PathInstance* request = mob->AddRequest(maker.Get(), mob->GetCell(), goal, PathContainer::kOnGoal))
    {
        request->requester = mob;
        request->onFinishedFn = [this](bool found, PathMaker& search) { OnPathFound(found, search); };
    }
    mob->SetState(Battle::kStateWaitingForPath);
}

void MeleBattleBehaviour::OnPathFound(bool found, PathMaker& maker)
{
    (void)maker;
    Battle* mob = GetMob();
    if (!mob)
        return;
    mob->SetActivity(Battle::kActivityAttack);
    if (found)
    {
        mob->SetPath(mob->GetPath());
        mob->SetPathIndex(0);
        mob->ResetMovementTimers();
        mob->SetState(Battle::kStateWalking);
        return;
    }
    IEnemyBase* target = mob->GetAttackTarget();
    const float cell = 60.0f;
    // Squared distances spare a root: a target 50 units away gives 2500 against 3600 and counts as
    // reached, while one at exactly 60 does not.
    if (target && target->DistanceSqTo(mob->GetPosition()) < cell * cell)
    {
        mob->SetState(Battle::kStateArrived);
        return;
    }
    mob->IgnoreTarget(target, kNoPathKeepTime);
    mob->SetAttackTarget(nullptr);
    mob->SetState(Battle::kStateStanding);
    mob->SetActivity(Battle::kActivityNone);
}

void MeleBattleBehaviour::OnAttackHit()
{
    Battle* mob = GetMob();
    if (!mob || mob->GetState() != Battle::kStateAttacking)
        return;
    IEnemyBase* target = mob->GetAttackTarget();
    if (target && target->IsAlive())
        target->ApplyDamage(mob, mob->GetAttackDamage(), 0);
}

// The creature's chase of its attack target: a path request to the target's cell, and the
// refresh of the path while the creature walks to it.
#include "Source/Game/creatures/Creature.h"

#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/WorldTypes.h"

bool Creature::CellOfTarget(const IEnemyBase* target, vec2i& cell)
{
    const GameObject* owner = target ? target->GetGameObject() : nullptr;
    if (!owner)
        return false;
    // A creature knows its cell; another object's cell is its place's.
    if (const auto* body = dynamic_cast<const AI*>(owner))
        cell = body->GetCell();
    else
        cell = owner->GetTransform()->GetCell();
    return true;
}

Ref<PathMaker> Creature::CreatePathMaker() { return Ref<PathMaker>(new PathMaker(this, GetPath())); }

void Creature::ChaseTarget()
{
    const bool taken = GetActivity() != kActivityLocked;
    SetActivity(kActivityAttack);
    SetPathIndex(0);
    IEnemyBase* target = GetAttackTarget();
    if (!taken || !target)
        return;
    vec2i goal;
    if (!CellOfTarget(target, goal))
        return;
    GetPath()->SetGoal(goal, PathContainer::kOnGoal);
    if (!CanEnterCell(goal.x, goal.y, false, false))
    {
        // A target out of reach is left until it moves.
        RememberAttacker(target, kKeepUntilMoved);
        ClearTarget();
        SetActivity(kActivityNone);
        return;
    }
    CancelRequests();
    Ref<PathMaker> maker = CreatePathMaker();
    maker->SetTimeLimit(kChaseSearchSeconds);
    if (PathInstance* request = AddRequest(maker.Get(), GetCell(), goal, PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            (void)search;
            OnChasePath(found);
        };
    }
    SetState(kStateWaitingForPath);
}

void Creature::OnChasePath(bool found)
{
    SetActivity(kActivityAttack);
    if (found)
    {
        // The search filled the creature's own path: walk it from its start.
        SetPath(GetPath());
        SetPathIndex(0);
        SetState(kStateWalking);
        return;
    }
    IEnemyBase* target = GetAttackTarget();
    const GameObject* owner = target ? target->GetGameObject() : nullptr;
    if (owner)
    {
        // Next to the target there is no need of a path.
        const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
        const float size = world ? static_cast<float>(world->GetCellSize()) : 0.0f;
        const vec2f at = owner->GetTransform()->GetPosition();
        const vec2f own = GetPosition();
        const float dx = at.x - own.x;
        const float dy = at.y - own.y;
        if (dx * dx + dy * dy < size * size)
        {
            SetState(kStateArrived);
            return;
        }
    }
    RememberAttacker(target, kKeepUntilMoved);
    ClearTarget();
    SetState(kStateStanding);
    SetActivity(kActivityNone);
}

void Creature::RefreshChase()
{
    IEnemyBase* target = GetAttackTarget();
    if (GetActivity() != kActivityAttack || GetState() != kStateWalking || !target || IsBattlePaused())
    {
        ChaseTarget();
        return;
    }
    vec2i goal;
    if (!CellOfTarget(target, goal))
    {
        ChaseTarget();
        return;
    }
    CancelRequests();
    // The new path is searched apart, so that the creature walks the old one meanwhile.
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathMaker(this, container.Get()));
    if (PathInstance* request = AddRequest(maker.Get(), GetCell(), goal, PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            if (!found)
            {
                ChaseTarget();
                return;
            }
            SetPath(search.GetContainer());
            if (GetState() != kStateWalking && GetState() != kStateClimbing)
                SetState(kStateWalking);
        };
    }
}

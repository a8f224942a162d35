// The chicken's dashes, feathers, escape and achievement, and its row of the creature factory.
#include "Source/Game/races/Chicken.h"

#include "Source/Game/ai/PathChicken.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"

#include <vector>

namespace
{
// Registers the species "chicken" and runs its behaviour on top of Animal. Update drives a loop: a
// standing chicken queues a dash through StartDash, the finished path search comes back through
// OnRunPathDone and sets it walking, and the arrival leads to a peck or a short pause before
// standing again. The feather timer and the wing sound run beside that loop, also during flight.
// Damage breaks in with an escape, and death feeds the achievement counter.
[[maybe_unused]] const bool s_chickenRow = MonstersManager::RegisterSpecies(
    "chicken", [](const String& kind, World* world) -> Creature* { return new Chicken(world, kind); });
} // namespace

Chicken::Chicken(World* world, const String& kindName) : Animal(kindName, world) { SetTypeCode(kTypeChicken); }

void Chicken::Update(float dt)
{
    // A dead chicken skips its own rules, but Animal::Update at the end still runs for it.
    if (!IsDead() && GetState() != kStateDead)
    {
        UpdateFeathers(dt);
        // While it flees, the chicken keeps the state the escape gave it; a dash or a pause chosen
        // here would cut the flight short.
        if (GetActivity() != kActivityFleeing)
        {
            switch (GetState())
            {
            case kStateEating:
                // The end of a peck: stand with 14 s of standing behind it, so the idle rule shows one
                // of the special idle animations at once.
                SetState(kStateStanding);
                SetStandingTime(kPeckStandingTime);
                SetVelocity(vec2f(0.0f, 0.0f));
                break;
            case kStateStanding:
                if (GetAnimationIndex() == kAnimPeckIdle || GetAnimationIndex() == kAnimPeckIdle2)
                {
                    // A special idle plays to its end before the chicken goes on.
                    const IAnimation* idle = GetCurrentAnimation();
                    // A missing animation counts as finished, so the chicken cannot get stuck
                    // standing.
                    if (!idle || idle->IsFinished())
                        SetState(kStateWalking);
                }
                // A frame without time (a paused game, a placement) decides nothing.
                else if (GetActivity() == kActivityNone && dt > 0.0f)
                    StartDash();
                break;
            case kStateArrived:
                // The end of a dash: peck now and then, else a short pause before the next one.
                if (Random::Int(5) == 3)
                    ChangeState(kStateEating);
                else
                    ResetToIdle(kDashPause, kActivityNone, kStateStanding, false);
                break;
            default: break;
            }
        }
        // A flap of the wings sounds once per wing animation.
        if (IAnimation* playing = GetCurrentAnimation(); playing && playing->GetEvent() == String(kWingEvent))
        {
            // Cleared at once so that the same marker is not heard again on the next frame.
            playing->ClearEvent();
            PlayStepSound();
        }
    }
    // Runs last, so the animal's frame already works with the state chosen above.
    Animal::Update(dt);
}

void Chicken::UpdateFeathers(float dt)
{
    // Outside a pen the timer is left as it is, so a chicken penned again goes on with the time
    // that remained.
    if (!IsPenned())
        return;
    // A draw of 0.25 gives 0.25 x 480 + 240 = 360 seconds.
    if (m_featherTimer == kFeatherOff)
        m_featherTimer = Random::Float() * kFeatherSpan + kFeatherMin;
    if (m_featherTimer <= 0.0f)
        return;
    m_featherTimer -= dt;
    if (m_featherTimer > 0.0f)
        return;
    // Switched off before the drop is tried: when the world or the feather resource is missing,
    // this feather is skipped and the next penned frame draws a new wait.
    m_featherTimer = kFeatherOff;
    World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
    const int32_t feather = world ? world->FindResourceIndex(HashString("feather")) : -1;
    if (feather < 0)
        return;
    std::vector<DynamicEntity*> dropped;
    const vec2f at = GetPosition();
    for (DynamicEntity* item : world->DropResources(dropped, feather, 1, at.x, at.y, 0))
        if (item)
            item->SetMarked(true);
}

int32_t Chicken::StartDash()
{
    if (FindRequest(this))
        return 0;
    const World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
    int32_t side = 0;
    // A chance of 1 goes home without a draw, and a chance of 0 skips the draw as well.
    if (m_runHomeChance > 0.0f && (m_runHomeChance >= 1.0f || Random::Float() <= m_runHomeChance))
    {
        const int32_t home = world ? world->GetHomeCell().x : GetCell().x;
        // With home at column 40 and the chicken at 55 the side is -1. On the home column it is 0,
        // so no dash starts, yet the chance is spent all the same.
        side = home > GetCell().x ? 1 : (home < GetCell().x ? -1 : 0);
        m_runHomeChance = 0.0f;
    }
    else
        side = Random::Int(2) ? 1 : -1;
    // The draw starts at 0, hence the + 1: with a radius of 6, a draw of 3 and side -1 the run is
    // -4 columns.
    const int32_t run = (Random::Int(GetRadius()) + 1) * side;
    if (run == 0)
        return 0;
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathChicken(this, container.Get(), run));
    // The goal cell is just (0, 0) here; how far and which way to run reaches the search through
    // the PathChicken.
    if (PathInstance* request = AddRequest(maker.Get(), GetCell(), vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) { OnRunPathDone(found, search); };
    }
    return run;
}

void Chicken::OnRunPathDone(bool found, PathMaker& search)
{
    (void)found;
    // The found flag is ignored and the points decide: any path that has some is walked, and an
    // empty one leaves the chicken standing, free to try again.
    PathContainer* path = search.GetContainer();
    if (!path || path->GetPoints().empty())
        return;
    SetPath(path);
    StartWalking();
    // With an activity other than kActivityNone, the standing case of Update starts no second
    // dash.
    SetActivity(kActivityMoveByInput);
}

void Chicken::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    // The damage goes first because it may kill; the check after it keeps a dead chicken from
    // running away.
    Creature::ApplyDamage(attacker, damage, kind);
    if (!IsDead() && GetState() != kStateDead)
        Escape(attacker);
}

void Chicken::Die()
{
    Creature::Die();
    // A repeated call still runs the creature's death but adds nothing more to the counter.
    if (m_deathCounted)
        return;
    m_deathCounted = true;
    if (StoreAchievements::AddProgress(kChaserRow, 1) >= kChaserCount)
        StoreAchievements::SetAchievement(kChaserAchievement);
}

// The wyvern boss's frame: its flight along its paths, its targets, the bow shot and the fire
// breath, its animations, steps and drawing.
#include "Source/Game/races/VivernBoss.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Random.h"

#include <cmath>

namespace
{
using State = VivernBoss::State;

// The type codes a dwarf answers (the colony's, another player's and a hero).
constexpr int32_t kVivernDwarfTypes[] = {1, 35874, 41};
// Units between the sight-line tests of the enemy search.
constexpr float kVivernSightStep = 10.0f;
// The rider's arrow: its drawn size and arc, its hit chance.
constexpr float kVivernArrowSize = 40.0f;
constexpr float kVivernArrowArc = -0.02f;
constexpr float kVivernArrowHitChance = 0.9f;
// The camera shake of a step: frequency, amplitude, seconds.
constexpr float kVivernStepShake[3] = {5.0f, 2.0f, 0.3f};
// A squared distance to the path point below which the boss hovers (units).
constexpr int32_t kVivernHoverDistanceSq = 25;

// Exactly zero gives 0, so a facing taken from this can also be 0, neither left nor right.
int32_t VivernSign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// Squared distance in cells. Callers compare it with a squared radius or with another squared
// distance, so no square root is needed.
int64_t VivernSquaredCells(const vec2i& a, const vec2i& b)
{
    // One operand is widened before the subtraction, so neither the difference nor its square can
    // overflow 32 bits.
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Accepts null and answers false for it, so callers can pass the current target unchecked.
bool IsVivernTarget(const IEnemyBase* target) { return target && target->IsAlive() && !target->IsOutOfPlay(); }
} // namespace

// ---- The frame ----

void VivernBoss::SetCellFromPosition()
{
    // Read before the cell changes and written back at the end, so setting the cell cannot shift
    // the boss off its smooth flight position.
    const vec2f at = GetExactPosition();
    // The size is cut to whole units. The check below also keeps a size under 1 from becoming a
    // division by zero.
    const int32_t size = static_cast<int32_t>(CellSize());
    if (size <= 0)
        return;
    // The division drops the remainder: with cells of 40 units, x = 95 falls in cell 2. It rounds
    // toward zero, so x = -5 gives cell 0, not -1.
    const vec2i cell(static_cast<int32_t>(at.x) / size, static_cast<int32_t>(at.y) / size);
    if (!(cell == AI::GetCell()))
        AI::SetCell(cell.x, cell.y);
    SetExactPosition(at);
}

// The order matters: the cell and the timers are brought up to date first, then the tree decides,
// then the base class and the state machine run. Animation events are handled after that, and the
// flight comes last, so it moves by the state this frame ended up in.
void VivernBoss::Update(float dt)
{
    // 1.-2.
    Behaviour::Debugger::Clear();
    SetCellFromPosition();
    // 3.-4.
    m_searchPause -= dt;
    // The pauses are not stopped at zero; they simply run negative, and ApplyDamage reads zero or
    // less as "over".
    m_retargetPause -= dt;
    m_fireBreathCountdown -= dt;
    if (m_fireBreathCountdown <= 0.0f)
    {
        // The breath stays ready until a fire animation has finished. The next countdown starts at
        // once, so it already runs while this breath is still unused.
        m_fireBreathReady = true;
        m_fireBreathCountdown = static_cast<float>(
            Random::Range(static_cast<int>(m_fireBreathInterval.x), static_cast<int>(m_fireBreathInterval.y)));
    }
    // 5.-7.
    if (m_root && GetState() != kStateDead && !IsHeld())
        m_root->Tick(Behaviour::TickContext{dt, nullptr, nullptr});
    Monster::Update(dt);
    SetBaseDrawLayer(kDrawLayer);
    if (m_machine)
        m_machine->Update();
    // 8. Enough dwarves died since the boss came: it leaves.
    if (HasKilledEnough())
        SetVivernState(State::VivernGoAway);
    // 9.
    IAnimation* current = GetCurrentAnimation();
    if (current && current->GetEvent() == "wing_wave")
    {
        // Taken off the animation so that one wing beat gives one sound and is not read again in
        // the next frame.
        current->ClearEvent();
        PlayNamedSound("wing", GetPosition());
    }
    // 10.
    if (GetAttackTarget() && !IsVivernTarget(GetAttackTarget()))
        SetAttackTarget(nullptr);
    // 11.-12.
    if (GetVivernState() == State::VivernAttack)
    {
        // While attacking, the boss faces its target directly, without the distance that
        // ApplyTurnRule asks for.
        if (const IEnemyBase* target = GetAttackTarget())
            m_flightFacing = static_cast<int8_t>(VivernSign(target->GetPosition().x - GetPosition().x));
        current = GetCurrentAnimation();
        if (current && current->GetEvent() == "attack")
        {
            // Cleared before the shot, so one event looses one arrow. ShootBow drops the target,
            // so the check at the end of this block returns the boss to idle in the same frame.
            current->ClearEvent();
            ShootBow();
        }
        current = GetCurrentAnimation();
        if (current && current->GetEvent() == "fire_on")
        {
            current->ClearEvent();
            BreatheFire();
        }
        // The breath is used up when one of the three fire animations ends, not when the flame
        // appears. Until then IsEnemyNear keeps using the breath radius.
        const int32_t index = GetAnimationIndex();
        if ((index == kAnimFireBreath || index == kAnimFireBreathUp || index == kAnimFireBreathDown) && current &&
            current->IsFinished())
            m_fireBreathReady = false;
        // Covers both a target just dropped by a shot and one that died or went out of play during
        // the attack.
        if (!IsVivernTarget(GetAttackTarget()))
        {
            SetAttackTarget(nullptr);
            SetVivernState(State::VivernIdle);
        }
    }
    // 13.-16.
    Fly(dt);
}

// Works in three steps: choose a wanted velocity from the state and the path, ease the real
// velocity toward it, then move the position and both boxes. States that do not fly want zero
// velocity, so the boss glides to a stop instead of halting at once.
void VivernBoss::Fly(float dt)
{
    const State state = GetVivernState();
    const bool flying = state == State::VivernGotoWarehouse || state == State::VivernFollowEnemy ||
                        state == State::VivernGoAway || state == State::VivernPatrol;
    const float size = CellSize();
    // Without a path point to fly to (no path yet, or a search that found none) the boss hovers:
    // the empty point lies off the world's corner, and flying there would take it out of the world.
    if (flying && GetTargetCell() == kNoCell)
        m_wantedVelocity = vec2f(0.0f, 0.0f);
    else if (flying)
    {
        const vec2i next = GetTargetCell();
        // Aims at the middle of the cell: cell 3 with a size of 40 gives 3 x 40 + 20 = 140.
        const vec2f goal(static_cast<float>(next.x) * size + size * 0.5f,
                         static_cast<float>(next.y) * size + size * 0.5f);
        const vec2f d = goal - GetExactPosition();
        const float squared = d.x * d.x + d.y * d.y;
        // The fraction is dropped, so a squared distance of 25.9 still counts as 25 and as having
        // arrived.
        const int32_t n = static_cast<int32_t>(squared);
        const PathContainer* path = GetPath();
        const int32_t points = path ? static_cast<int32_t>(path->GetPoints().size()) : 0;
        if (n > kVivernHoverDistanceSq && dt > 0.0f)
        {
            const float length = std::sqrt(static_cast<float>(n));
            // Caps the speed so that one frame at it cannot pass the point. With a walk speed of
            // 100 and a frame of 0.1 s the step would be 10 units; if 6 are left, the speed
            // becomes 6 / 0.1 = 60. The check on dt above guards this division.
            const float speed = std::min(static_cast<float>(GetWalkSpeed()) * dt, length) / dt;
            const float norm = std::sqrt(squared);
            m_wantedVelocity = norm > 0.0f ? vec2f(d.x / norm * speed, d.y / norm * speed) : vec2f(0.0f, 0.0f);
            ApplyTurnRule(dt);
        }
        else if ((path && next == path->goal) || GetPathIndex() >= points - 1)
        {
            // Reached only at the goal or the last point. Close to a point in between, the wanted
            // velocity of the frame before stays, so the boss does not brake at each one.
            m_turnDistance = kTurnDistance;
            m_wantedVelocity = vec2f(0.0f, 0.0f);
        }
    }
    else
        m_wantedVelocity = vec2f(0.0f, 0.0f);
    // 14. At the end of the path the walk is over: a running go-to succeeds.
    if (GetState() == kStateWalking && IsAtPathEnd() && GetPath() && !GetPath()->GetPoints().empty())
    {
        m_turnDistance = kTurnDistance;
        m_wantedVelocity = vec2f(0.0f, 0.0f);
        AI::SetState(kStateArrived);
    }
    // 15.
    const float e = 2.0f * dt;
    // Blends old and wanted velocity by the frame time. With dt = 0.05 the weight is 0.1, so from
    // rest toward 100 the speed goes 10, 19, 27.1. The weights stay between 0 and 1 for frames of
    // up to half a second.
    m_velocity =
        vec2f(m_velocity.x * (1.0f - e) + m_wantedVelocity.x * e, m_velocity.y * (1.0f - e) + m_wantedVelocity.y * e);
    SetExactPosition(GetExactPosition() + m_velocity * dt);
    // Both boxes must follow each move: path progress, the visibility tests and drawing read the
    // body bounds.
    m_flightBox.SetPosition(GetExactPosition());
    GetMutableBounds().SetPosition(GetExactPosition());
    // 16. Only this flight moves the boss.
    SetFacing(m_flightFacing);
    // The flight keeps its speed in m_velocity, which is not cleared here, so the easing carries
    // on from it in the next frame.
    AI::SetVelocity(vec2f(0.0f, 0.0f));
    SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    SetPushVelocity(vec2f(0.0f, 0.0f));
}

// Keeps the boss from flickering between left and right. It looks at the eased velocity, not the
// wanted one, so the sprite turns only after the body has really flown the other way for a while.
void VivernBoss::ApplyTurnRule(float dt)
{
    const int32_t s = VivernSign(m_velocity.x);
    if (s == m_flightFacing)
    {
        // Flying along the facing refills the allowance, so short sways the other way do not add
        // up to a turn.
        m_turnDistance = kTurnDistance;
        return;
    }
    // Flying at 40 units a second against the facing with frames of 0.1 s takes 4 each time: 10,
    // 6, 2, -2, so the turn comes in the third frame.
    m_turnDistance -= std::fabs(dt * m_velocity.x);
    if (m_turnDistance <= 0.0f)
    {
        m_turnDistance = kTurnedDistance;
        m_flightFacing = static_cast<int8_t>(s);
    }
}

// Tests every point rather than just the next one, so a large body can skip points it already
// covers. The last covered point decides: if points 2 and 3 of six lie in the box, the index ends
// at 4.
void VivernBoss::UpdatePathProgress()
{
    PathContainer* path = GetPath();
    if (!path)
        return;
    const std::vector<Ref<PathPoint>>& points = path->GetPoints();
    const int32_t count = static_cast<int32_t>(points.size());
    const float size = CellSize();
    const BBox& body = GetBounds();
    for (int32_t i = 0; i < count; ++i)
    {
        const PathPoint* point = points[static_cast<size_t>(i)].Get();
        const vec2f centre(static_cast<float>(point->x) * size + size * 0.5f,
                           static_cast<float>(point->y) * size + size * 0.5f);
        if (!body.Contains(centre))
            continue;
        if (i == count - 1)
        {
            // The index stays on the last point instead of going past the end of the list.
            SetPathIndex(i);
            continue;
        }
        const int32_t index = GetPathIndex();
        // The visit is counted on the point the index named until now, which may differ from the
        // covered one. The range check matters because that index may lie outside the list.
        if (index >= 0 && index < count)
            ++points[static_cast<size_t>(index)]->visits;
        SetPathIndex(i + 1);
    }
}

// ---- Targets ----

IEnemyBase* VivernBoss::FindEnemy()
{
    const State state = GetVivernState();
    if (m_stage != 0 || state == State::VivernThrowOff || state == State::VivernGoAway)
    {
        // Clears the old target as well, so a boss that is leaving does not go on with an earlier
        // hunt.
        SetAttackTarget(nullptr);
        return nullptr;
    }
    std::vector<IEnemyBase*> near;
    // The order of this list decides, since the loop stops at the first match; the dwarf found
    // need not be the nearest.
    CollectAttackablesNear(AI::GetCell(), GetRadius(), near);
    const World* world = GetMoveWorld();
    IEnemyBase* found = nullptr;
    for (IEnemyBase* object : near)
    {
        if (object == this || !object->IsAnyTypeInRange(std::begin(kVivernDwarfTypes), std::end(kVivernDwarfTypes)))
            continue;
        if (!IsVivernTarget(object) || object->IsOutOfReach())
            continue;
        // The sight line comes after the simpler checks, so it is traced only for dwarves that
        // passed them. Without a world it is skipped and the dwarf counts as seen.
        if (world && !HasPointLineOfSight(world, GetPosition(), object->GetPosition(), kVivernSightStep))
            continue;
        found = object;
        break;
    }
    if (!found)
        return GetAttackTarget();
    SetAttackTarget(found);
    // For this time ApplyDamage will not switch to another attacker.
    m_retargetPause = kSearchPause;
    return found;
}

bool VivernBoss::IsEnemyNear() const
{
    const IEnemyBase* target = GetAttackTarget();
    if (!target)
        return false;
    // With the default breath radius of 4, a target 3 cells across and 2 down is near (13 <= 16),
    // but one 4 across and 1 down is not (17).
    const int64_t reach = m_fireBreathReady ? m_fireBreathRadius : GetRadius();
    return VivernSquaredCells(AI::GetCell(), target->GetCell()) <= reach * reach;
}

void VivernBoss::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Monster::ApplyDamage(attacker, damage, kind);
    if (!attacker)
        return;
    // The attacker must be strictly closer; at equal distance the present target stays and the
    // search pause is left alone. Without a target any attacker passes this test.
    const vec2i own = AI::GetCell();
    if (const IEnemyBase* target = GetAttackTarget();
        target && VivernSquaredCells(attacker->GetCell(), own) >= VivernSquaredCells(target->GetCell(), own))
        return;
    if (m_retargetPause <= 0.0f)
        SetAttackTarget(attacker);
    // Restarted even when the retarget pause kept the attacker from becoming the target.
    m_searchPause = kSearchPause;
}

int32_t VivernBoss::ChooseAttackAnimation() const
{
    const IEnemyBase* target = GetAttackTarget();
    if (!target)
        return m_fireBreathReady ? kAnimFireBreath : kAnimAction;
    const vec2f d = target->GetPosition() - GetPosition();
    // Absolute values fold all directions into 0 to 90 degrees, so left and right count alike. An
    // offset of 30 across and 40 down gives about 53 and is steep; 40 across and 30 down gives
    // about 37 and is level.
    const float angle = std::atan2(std::fabs(d.y), std::fabs(d.x)) * 180.0f / 3.14159265f;
    if (angle > kSteepAngle)
    {
        // Rows count downward, so a smaller y lies above. A steep target in the boss's own row
        // gets the downward animation.
        if (target->GetCell().y < AI::GetCell().y)
            return m_fireBreathReady ? kAnimFireBreathUp : kAnimActionUp;
        return m_fireBreathReady ? kAnimFireBreathDown : kAnimActionDown;
    }
    return m_fireBreathReady ? kAnimFireBreath : kAnimAction;
}

// ---- Attacks ----

void VivernBoss::ShootBow()
{
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    const int32_t arrow = world ? world->FindResourceIndex(HashString("bow_arrow")) : -1;
    if (arrow >= 0)
    {
        // The bow's bone needs a current animation; without one the arrow starts at the boss's
        // position.
        const vec2f from = GetCurrentAnimation() ? GetBonePoint(String("bow")) : GetPosition();
        Ref<MissileWeapon> missile = MissileWeapon::Fire(this, from, target->GetPosition(), arrow, GetAttackDamage(),
                                                         kVivernArrowSize, kVivernArrowArc);
        if (missile)
        {
            if (Sounds* sounds = Sounds::InstanceIfExists())
                sounds->Play(String("bow"), from, vec2f(0.0f, 0.0f));
            // The hit chance and range are set before Start, so the arrow has them from the
            // beginning of its flight.
            missile->SetHitChance(kVivernArrowHitChance);
            missile->SetShooterRange(static_cast<float>(GetRadius()));
            missile->Start();
            target->CountShot();
        }
    }
    // Every shot is followed by a new approach.
    SetAttackTarget(nullptr);
}

void VivernBoss::BreatheFire()
{
    IEnemyBase* target = GetAttackTarget();
    if (!m_fireBreathAmmo || !target)
        return;
    const vec2f from = GetCurrentAnimation() ? GetBonePoint(String(GetParam("firebreath_bone"))) : GetPosition();
    // Tested before the object is created, so no empty flame object is left in the world.
    if (m_fireBreathAmmo->behaviours.GetDescriptors().empty())
        return;
    auto* flame = new GameObject(true, false);
    flame->SetWorld(GetMoveWorld());
    flame->GetTransform()->SetPosition(from);
    m_fireBreathAmmo->behaviours.InstantiateWithTags(flame, false, {String("on_use")});
    // The object itself is tried first, then its behaviours in order; only the first one that is a
    // tool action is given the aim and the ammunition.
    IToolAction* tool = dynamic_cast<IToolAction*>(flame);
    for (GameBehaviour* behaviour : flame->GetBehaviours())
        if (!tool)
            tool = dynamic_cast<IToolAction*>(behaviour);
    if (tool)
    {
        tool->SetTarget(target->GetPosition());
        tool->SetResource(m_fireBreathAmmo->index);
    }
    PlayNamedSound("fire", GetPosition());
}

// ---- Animations, steps and drawing ----

void VivernBoss::OnAnimationEvent(float dt)
{
    (void)dt;
    const bool inView = IsNearView(1.0f, false);
    IAnimation* current = GetCurrentAnimation();
    for (const Ref<IAnimation>& animation : GetAnimations())
        if (animation)
        {
            // Set on each animation in every call, so they resume as soon as the boss comes back
            // into view.
            animation->SetPaused(!inView);
            if (animation.Get() != current)
                animation->Stop();
        }
    if (current && !current->IsPlaying())
        PlayCurrentAnimation(true);
}

void VivernBoss::OnStepEvent()
{
    // The sound does not depend on the view; only the shake below does.
    PlayStepSound();
    IGameCamera* camera = IGameCamera::Get();
    const Frustum* view = Frustum::InstanceIfExists();
    if (!camera || camera->GetCameraAnimation().IsAnyPlaying() || !view || !view->IsRectVisible(GetBounds()))
        return;
    camera->GetCameraAnimation().AddAnimation(
        new AniShake(kVivernStepShake[0], kVivernStepShake[1], kVivernStepShake[2], 0));
}

void VivernBoss::DrawDebug()
{
    if (const IEnemyBase* target = GetAttackTarget())
        DebugDrawLine(GetPosition(), target->GetPosition());
}

void VivernBoss::Draw(const vec2f& offset)
{
    if (!IsCreatureActive() || IsHeld())
        return;
    if (const Frustum* view = Frustum::InstanceIfExists(); view && !view->IsRectVisible(GetBounds()))
        return;
    if (const Scale* scale = Scale::InstanceIfExists(); scale && scale->IsFarZoom() && GetMiniIcon())
    {
        // At far zoom a dead boss draws nothing at all, since the return below is taken either
        // way.
        if (!IsDead() && GetState() != kStateDead)
            DrawMiniIcon(offset);
        return;
    }
    // Only a negative facing mirrors the picture, so a facing of 0 is drawn like 1.
    if (IAnimation* animation = GetCurrentAnimation())
        animation->Draw(GetPosition() + offset, GetScale() * GetDrawScale(), GetFacing() < 0, 0);
}

// The distance attack: the positioning band, the approach and retreat searches and the shot.
#include "Source/Game/combat/DistanceBattleBehaviour.h"

#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathRetreat.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Holds a mob at shooting distance from its target and fires missiles from there.
// MoveToAttackPosition is the hub: it either puts the mob into the attacking state or requests a
// path search, whose callback ends in OnSearchEnded and starts the walk. Update can cut an
// approach short and OnAttackHit fires, and both then return to the hub. Distances are compared as
// squared cell counts, and the mob itself holds the state, activity, path and pending requests.
REGISTER_GAME_BEHAVIOUR(DistanceBattleBehaviour)

namespace
{
constexpr float kDistanceCellUnits = 60.0f;

// The range tests rely on the order of the AI state values, so a state inserted between their ends
// changes what counts as walking.
bool IsDistanceWalkState(int32_t state)
{
    return state == AI::kStateWalking || (state >= AI::kStateJumpUp && state <= AI::kStateClimbing) ||
           state == AI::kStateFalling || (state >= AI::kStateCentring && state <= AI::kStateToRightSide);
}
} // namespace

// Squared in 64 bits, so a large radius cannot overflow. A radius of 8 gives 36.
int64_t DistanceBattleBehaviour::BandLimit(int32_t radius)
{
    const int64_t reach = static_cast<int64_t>(radius) - 2;
    return reach * reach;
}

// A "size" of 0.5 gives 30; 0.01 gives 0.6, which truncates to 0 and so falls back to 18.
int32_t DistanceBattleBehaviour::MissileSize(int32_t resource)
{
    const VoduvResource* ammo = VoduvResource::Get(resource);
    if (!ammo)
        return kUndefinedAmmoSize;
    const float size = kDistanceCellUnits * ammo->properties.GetFloat(Prop_size, 0.0f, kDefaultAmmoSize);
    // A size of no finite number, or one beyond the integers, draws as a size of 0 does.
    const int32_t whole = std::isfinite(size) && std::fabs(size) < 2.0e9f ? static_cast<int32_t>(size) : 0;
    return whole != 0 ? whole : static_cast<int32_t>(kDistanceCellUnits * kDefaultAmmoSize);
}

// Looks the target up on each call instead of storing a cell, so the answer follows a change of
// target or a move.
vec2i DistanceBattleBehaviour::GetThreatCell() const
{
    Battle* mob = GetMob();
    if (!mob)
        return vec2i(-1, -1);
    IEnemyBase* target = mob->GetAttackTarget();
    return target ? target->GetCell() : mob->GetCell();
}

bool DistanceBattleBehaviour::HasPendingSearch() const
{
    Battle* mob = GetMob();
    return mob && mob->FindRequest(this) != nullptr;
}

void DistanceBattleBehaviour::StartAttack()
{
    Battle* mob = GetMob();
    if (!mob)
        return;
    // Set before positioning, so the mob already counts as fighting while a search is pending;
    // Update shortens an approach only under this activity.
    mob->SetActivity(Battle::kActivityAttack);
    MoveToAttackPosition();
}

void DistanceBattleBehaviour::MoveToAttackPosition()
{
    Battle* mob = GetMob();
    // 1.
    IEnemyBase* target = mob ? mob->GetAttackTarget() : nullptr;
    if (!target)
        return;
    const int64_t band = BandLimit(mob->GetRadius());
    const vec2i goal = target->GetCell();
    // With radius 8 the band is 2 to 36: a target 6 cells away in a straight line (36) can be
    // shot, one 7 away (49) is approached, and a direct neighbour (1) makes the mob retreat. A
    // diagonal neighbour (2) is still in the band.
    const int64_t distance = mob->CellDistanceSquared(goal);
    // 2.
    if (distance >= 2 && distance <= band)
    {
        const vec2i from = mob->GetCell();
        if (HasCellLineOfSight(mob->GetWorld(), CellPos{from.x, from.y}, CellPos{goal.x, goal.y}))
        {
            mob->SetActivity(Battle::kActivityAttack);
            mob->SetState(Battle::kStateAttacking);
            return;
        }
    }
    // Comes after the shooting test, so a mob that already stands well attacks even while a search
    // is pending.
    if (HasPendingSearch())
        return;
    PathInstance* request = nullptr;
    if (distance > band)
    {
        // 3. Too far: a plain search towards the target.
        Ref<PathMaker> maker(new PathMaker(mob, mob->GetPath()));
        request = mob->AddRequest(maker.Get(), mob->GetCell(), goal, 3);
        if (request)
            request->onFinishedFn = [this](bool found, PathMaker& search) { OnApproachFound(found, search); };
        // Lets Update watch this walk and end it early.
        m_approaching = true;
    }
    else
    {
        // 4. Too near, or in the band without a clear line: away from the target.
        const auto limit = static_cast<int32_t>(std::min<int64_t>(band, INT32_MAX));
        // The retreat gets the same bounds, 2 and the band, as the shooting test above, so both
        // agree on what a good distance is. The band is capped before it is narrowed to 32 bits.
        Ref<PathMaker> maker(new PathRetreat(mob, mob->GetPath(), this, 2, limit));
        request = mob->AddRequest(maker.Get(), mob->GetCell(), AI::kNoCell, 1);
        if (request)
            request->onFinishedFn = [this](bool found, PathMaker& search) { OnRetreatFound(found, search); };
    }
    // This tag is what HasPendingSearch looks for; without it each call could queue another
    // search.
    if (request)
        request->requester = this;
}

void DistanceBattleBehaviour::OnSearchEnded(bool found, PathMaker& maker, size_t usablePoints)
{
    Battle* mob = GetMob();
    if (!mob)
        return;
    mob->SetPathMaker(&maker);
    // A failed search may still leave a partial path. One point is enough for an approach, whereas
    // a retreat needs two; with fewer the mob gives up for now. A successful search is not checked
    // for length.
    if (!found && mob->GetPath()->GetPoints().size() < usablePoints)
    {
        // The mob keeps its target; it only stops trying for a while.
        mob->IgnoreTarget(mob->GetAttackTarget(), Battle::kDefaultKeepTime);
        mob->SetActivity(Battle::kActivityNone);
        mob->SetState(Battle::kStateStanding);
        return;
    }
    // The makers were built on the mob's own path, so the result is already in it; the index goes
    // back to 0 to walk it from the start.
    mob->SetPath(mob->GetPath());
    mob->SetPathIndex(0);
    mob->SetActivity(Battle::kActivityAttack);
    mob->SetState(Battle::kStateWalking);
}

void DistanceBattleBehaviour::OnApproachFound(bool found, PathMaker& maker) { OnSearchEnded(found, maker, 1); }

void DistanceBattleBehaviour::OnRetreatFound(bool found, PathMaker& maker) { OnSearchEnded(found, maker, 2); }

void DistanceBattleBehaviour::Update(float dt)
{
    BaseBattleBehaviour::Update(dt);
    Battle* mob = GetMob();
    if (!mob || !m_approaching)
        return;
    IEnemyBase* target = mob->GetAttackTarget();
    const int32_t state = mob->GetState();
    // A mob between kStateJumpUp and kStateLongJump is not interrupted; the test simply runs again
    // on a later update.
    if (!target || mob->GetActivity() != Battle::kActivityAttack || !IsDistanceWalkState(state) ||
        mob->GetPath()->GetPoints().empty() || (state >= AI::kStateJumpUp && state <= AI::kStateLongJump))
        return;
    const int64_t band = BandLimit(mob->GetRadius());
    // Both must be short, the walk left and the direct distance. With radius 8 that means fewer
    // than 6 points and a square below 36, so a target close by but a long way round does not end
    // the approach.
    if (mob->GetRemainingPathPoints() < mob->GetRadius() - 2 && mob->CellDistanceSquared(target->GetCell()) < band)
    {
        // Must precede the positioning, which returns without a new search while one of this
        // behaviour's requests is pending.
        mob->CancelRequests();
        MoveToAttackPosition();
        m_approaching = false;
    }
}

void DistanceBattleBehaviour::OnAttackHit()
{
    Battle* mob = GetMob();
    IEnemyBase* target = mob ? mob->GetAttackTarget() : nullptr;
    if (!target)
        return;
    // 1.
    const String& ammoName = GetParam(HashString("ammo_resource"));
    const IGameWorld* world = IGameWorld::Of(mob->GetWorld());
    // An empty ammunition name or a missing world gives -1. The shot is then skipped, but the mob
    // still positions itself again.
    const int32_t ammo = world && !ammoName.empty() ? world->FindResourceIndex(HashString(ammoName)) : -1;
    if (ammo >= 0)
    {
        // 2.
        vec2f from = mob->GetPosition();
        const String& bone = GetParam(HashString("bone"));
        if (!bone.empty())
            from = from + BoneOffsetOf(*mob, bone);
        // 3 to 6.
        MissileWeapon::Launch launch;
        launch.shooter = mob->GetEnemyBase();
        launch.from = from;
        // The target's position at the moment of firing; nothing here leads a moving target.
        launch.to = target->GetPosition();
        launch.ammunition = ammo;
        launch.damage = mob->GetAttackDamage();
        launch.size = MissileSize(ammo);
        launch.elevation = kMissileArc;
        launch.hitChance = kHitChance;
        launch.fullAccuracyCells = mob->GetRadius();
        const String& sound = GetParam(HashString("shoot_sound"));
        if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !sound.empty())
            sounds->Play(sound, mob->GetPosition(), vec2f(0.0f, 0.0f));
        MissileWeapon::Fire(launch);
        // 7.
        target->CountShot();
    }
    // 8.
    MoveToAttackPosition();
}

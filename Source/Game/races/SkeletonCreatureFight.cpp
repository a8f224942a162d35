// The skeleton's fighting: its target choice, armour against blows, the approach, the strike and the
// archers' shot and stand.
#include "Source/Game/races/SkeletonCreature.h"

#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathRetreat.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engLog.h"
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <tinyxml.h>

namespace
{
// The objects the target search sees: attackables and the colony's buildings.
constexpr uint32_t kSkeletonTargetMask = 10;

// The attackables around a looking skeleton, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_skeletonSight;
} // namespace

// ---- Fighting ----

IEnemyBase* SkeletonCreature::FindTarget()
{
    // Cleared before the first exit, so a search without a quad tree, or one that returns the
    // warehouse early, leaves the count at 0 and not at the last search's number.
    SetCandidateCount(0);
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    const vec2i own = GetCell();
    s_skeletonSight.clear();
    tree->QueryCellRadius(own, static_cast<float>(GetRadius()), s_skeletonSight, kSkeletonTargetMask);
    IEnemyBase* best = nullptr;
    // Distances here are in squared cells and the test below is strict, so a target 100 cells away
    // or more is not chosen, whatever the radius.
    int64_t bestDistance = 10000;
    int32_t candidates = 0;
    const bool assault = IsPortalMarchDone();
    for (QuadTrees::IQuadTreePoint* point : s_skeletonSight)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (!object || object == static_cast<IEnemyBase*>(this) || object->GetSide() != kClanDwarfs)
            continue;
        // Until the portal march is done the main warehouse is left alone, even by a skeleton that
        // attacks devices. Afterwards it may be attacked even by one that does not.
        if (object->IsType(kTypeMainWarehouse) && !assault)
            continue;
        if ((object->IsType(kTypeDevice) || object->IsType(IEnemyBase::kCategoryBuilding)) && !AttacksDevices() &&
            !(assault && object->IsType(kTypeMainWarehouse)))
            continue;
        if (!object->IsAlive() || object->IsOutOfReach())
            continue;
        const vec2i at = object->GetCell();
        if (!HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        // In the assault a visible warehouse wins over nearer enemies and ends the search at once.
        if (assault && object->IsType(kTypeMainWarehouse))
            return object;
        // Counted before the remembered attackers are dropped, so a null result with a count above
        // 0 means that enemies are in sight but each one is being passed over.
        ++candidates;
        if (IsRememberedAttacker(object))
            continue;
        const int64_t distance = CellsSq(at, own);
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    SetCandidateCount(candidates);
    return best;
}

void SkeletonCreature::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    if (attacker)
    {
        // The factor divides the damage: 2 turns a blow of 10 into 5, and 0.5 turns it into 20. A
        // factor of 0 or below leaves the blow as it is, which also avoids a division by zero.
        // Damage without an attacker skips the armour.
        const float factor = GetArmour(kind);
        if (factor > 0.0f && factor != 1.0f)
            damage /= factor;
    }
    Monster::ApplyDamage(attacker, damage, kind);
    // Tested after the base class has taken the damage, since this blow may have finished the
    // skeleton. One that is already attacking keeps its target, unless it is only digging its way
    // there.
    if (!attacker || IsGone() || (GetActivity() == kActivityAttack && GetState() != kStateDigging))
        return;
    // A blow of kind 0 turns the skeleton even on a remembered attacker; other kinds do not bring
    // back one it has given up.
    if (attacker != GetAttackTarget() && (kind == 0 || !IsRememberedAttacker(attacker)))
    {
        SetAttackTarget(attacker);
        ApproachTarget();
    }
}

void SkeletonCreature::ApproachTarget()
{
    StopDig();
    // Set before the movement is chosen, because PositionArcher may put the activity back to none
    // when it finds no way to retreat.
    SetActivity(kActivityAttack);
    if (m_archer)
        PositionArcher();
    else
        ChaseTarget();
}

void SkeletonCreature::Strike()
{
    if (m_archer && GetAttackTarget())
    {
        ShootArrow();
        // The arrow leaves from the present stand; only then is the stand judged again for the
        // next shot.
        PositionArcher();
        return;
    }
    Monster::Strike();
}

void SkeletonCreature::ShootArrow()
{
    IEnemyBase* target = GetAttackTarget();
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!target || !world)
        return;
    const int32_t arrow = world->FindResourceIndex(HashString(kArrowResource));
    // Without the arrow resource no shot is made, and the target's miss count stays as it was.
    if (arrow < 0)
        return;
    MissileWeapon::Launch launch;
    launch.shooter = this;
    launch.from = GetAnimation(GetAnimationIndex()) ? GetBonePoint(String(kBowBone)) : GetPosition();
    launch.to = target->GetPosition();
    launch.ammunition = arrow;
    launch.damage = GetAttack();
    launch.size = 40;
    launch.elevation = -0.02f;
    launch.hitChance = 0.7f;
    launch.fullAccuracyCells = GetRadius();
    MissileWeapon::Fire(launch);
    PlaySoundHere(String(kBowSound));
    // The target counts the shots fired at it since the last one reached it.
    target->SetMissCount(target->GetMissCount() + 1);
}

// Keeps the archer within a band of squared distances. With a radius of 6, a target beyond 36 is
// chased, one from 2 to 36 in line of sight is shot at from the spot, and one at 1 or less, or out
// of sight, makes the archer step back.
void SkeletonCreature::PositionArcher()
{
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    const vec2i own = GetCell();
    const vec2i at = target->GetCell();
    const int64_t d = CellsSq(own, at);
    const int64_t r = GetRadius();
    if (d > 1 && d > r * r)
    {
        m_mayShoot = true;
        // A path request that is still pending is left to finish and not replaced by a new chase.
        if (GetState() != kStateWaitingForPath)
            ChaseTarget();
        return;
    }
    if (d > 1 && HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
    {
        SetActivity(kActivityAttack);
        SetStateRaw(kStateAttacking);
        return;
    }
    // Too near, or no line of sight: step back from the target.
    if (GetState() == kStateWaitingForPath)
        return;
    m_mayShoot = false;
    const auto* threat = dynamic_cast<const IPathThreat*>(target);
    if (!threat)
        return;
    auto* container = new PathContainer();
    Ref<PathRetreat> retreat(new PathRetreat(this, container, threat, 2, static_cast<int32_t>(r * r)));
    bool done = false;
    // The search runs within this call on one iteration budget. Its result is read from the number
    // of points in the container, not from the done flag.
    retreat->Process(done, PathSearchBudget::GetIterationBudget(), own);
    // A path needs a start and at least one further point. Without them the target is remembered,
    // so that FindTarget can pass over it, and the skeleton goes idle instead of trying the same
    // retreat again.
    if (container->points.size() < 2)
    {
        RememberAttacker(target, -1.0f);
        SetActivity(kActivityNone);
        SetStateRaw(kStateStanding);
        return;
    }
    SetPathMaker(retreat.Get());
    SetPath(container);
    SetActivity(kActivityAttack);
    SetPathIndex(0);
    SetState(kStateWalking);
}

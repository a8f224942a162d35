// The heal-target enemy choice.
#include "Source/Game/races/GetCanHealEnemyBehavoiur.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/dwarves/IHealable.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/GridGeometry.h"

// Picks the nearest wounded ally-style target for the mob found on the owner object. A quadtree
// query around the owner's cell supplies raw points, and each one then passes the type lists, the
// life and reach tests, the healing need, the distance and at last the line of sight. The result
// is computed anew on each call; between calls only the point buffer is kept.
REGISTER_GAME_BEHAVIOUR(GetCanHealEnemyBehavoiur)

BaseMob* GetCanHealEnemyBehavoiur::FindMob() const
{
    GameObject* owner = GetOwner();
    if (!owner)
        return nullptr;
    if (auto* mob = dynamic_cast<BaseMob*>(owner))
        return mob;
    for (GameBehaviour* behaviour : owner->GetBehaviours())
        if (auto* mob = dynamic_cast<BaseMob*>(behaviour))
            return mob;
    return nullptr;
}

IEnemyBase* GetCanHealEnemyBehavoiur::GetEnemy(BaseMob* asking)
{
    (void)asking;
    return ChooseEnemy();
}

IEnemyBase* GetCanHealEnemyBehavoiur::ChooseEnemy()
{
    BaseMob* mob = FindMob();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!mob || !tree || !GetTransform())
        return nullptr;
    const vec2i from = GetTransform()->GetCell();
    const vec2f position = GetTransform()->GetPosition();
    const int32_t radius = mob->GetRadius();
    // Widened before the multiplication, so that a large radius cannot overflow 32 bits.
    const int64_t radiusSq = static_cast<int64_t>(radius) * radius;
    const World* world = mob->GetMoveWorld();
    m_found.clear();
    tree->QueryCellRadius(from, static_cast<float>(radius), m_found, kEnemyLayer);
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kSearchBound;
    for (QuadTrees::IQuadTreePoint* point : m_found)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = transform && transform->GetOwner() ? IEnemyBase::Of(transform->GetOwner()) : nullptr;
        if (!object || !object->IsAnyTypeInList(mob->GetTargets()) || object->IsAnyTypeInList(mob->GetTargetsExclude()))
            continue;
        if (!object->IsAlive() || object->IsOutOfReach())
            continue;
        const auto* healable = dynamic_cast<const IHealable*>(object);
        if (!healable || !healable->NeedsHealing())
            continue;
        const int64_t distance = object->CellDistanceSqTo(from);
        // The edge itself is outside: with radius 5 the limit is 25, so a target 3 columns and 4
        // rows away (9 + 16 = 25) is refused.
        if (distance >= radiusSq)
            continue;
        // Without a world the sight test is skipped and the target stays eligible.
        if (world && !HasPointLineOfSight(world, position, object->GetPosition(), kSightStep))
            continue;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = object;
        }
    }
    return best;
}

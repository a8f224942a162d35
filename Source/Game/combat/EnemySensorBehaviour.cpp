// The contact search of the enemy sensor over the object manager's quadtree.
#include "Source/Game/combat/EnemySensorBehaviour.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "core/HashString.h"
#include "core/QuadTree.h"

// Finds attackable objects around the owner by querying the quadtree with the owner's box, turning
// each point found back into its game object and keeping those that are alive and within reach.
// One query stops at the first hit and matches as m_matchByBox says. The other collects every hit:
// it searches by position, in a region that may be widened, and then tests the boxes itself. The
// quadtree's matching mode is a static setting, so both change it inside a scope that restores it
// right after the query.
REGISTER_GAME_BEHAVIOUR(EnemySensorBehaviour)

namespace
{
GameObject* OwnerOf(QuadTrees::IQuadTreePoint* point)
{
    // A point that is not a Transform gives null, which both searches skip.
    auto* transform = dynamic_cast<Transform*>(point);
    return transform ? transform->GetOwner() : nullptr;
}

bool CanBeHit(const IEnemyBase* attackable)
{
    return attackable && attackable->IsAlive() && !attackable->IsOutOfReach();
}

// Sets the quadtree's matching by boxes for one query and puts the previous one back.
class BoundsTestScope
{
public:
    // The old mode is read in the initialiser, before the body changes it, so scopes can nest.
    explicit BoundsTestScope(bool on) : m_previous(QuadTrees::QuadTree::UseBoundsTest())
    {
        QuadTrees::QuadTree::SetUseBoundsTest(on);
    }
    ~BoundsTestScope() { QuadTrees::QuadTree::SetUseBoundsTest(m_previous); }
    BoundsTestScope(const BoundsTestScope&) = delete;
    BoundsTestScope& operator=(const BoundsTestScope&) = delete;

private:
    bool m_previous;
};
} // namespace

void EnemySensorBehaviour::Start()
{
    GameBehaviour::Start();
    if (GameObject* owner = GetOwner())
        owner->AddTag(HashString("sensor"));
}

bool EnemySensorBehaviour::HasEnemyNear(int32_t layerMask) const
{
    const GameObject* owner = GetOwner();
    if (!owner)
        return false;
    QuadTrees::QuadTree::PointList found;
    {
        const BoundsTestScope scope(m_matchByBox);
        GameObjectManager::GetQuadTree()->QueryRect(owner->GetSizeRect(), found, static_cast<uint32_t>(layerMask));
    }
    for (QuadTrees::IQuadTreePoint* point : found)
    {
        GameObject* object = OwnerOf(point);
        if (object && object != owner && CanBeHit(dynamic_cast<IEnemyBase*>(object)))
            return true;
    }
    return false;
}

void EnemySensorBehaviour::FindEnemiesNear(std::vector<IEnemyBase*>& out, int32_t layerMask) const
{
    out.clear();
    const GameObject* owner = GetOwner();
    if (!owner)
        return;
    const BBox& own = owner->GetSizeRect();
    BBox region = own;
    // Both sides must be small: a box of 40 by 60 becomes 180 by 180, while one of 40 by 200 is
    // searched as it is.
    if (own.GetWidth() < kMinSearchSide && own.GetHeight() < kMinSearchSide)
    {
        const vec2f centre((own.GetMin().x + own.GetMax().x) * 0.5f, (own.GetMin().y + own.GetMax().y) * 0.5f);
        region = BBox(centre, vec2f(kMinSearchSide, kMinSearchSide), vec2f(0.5f, 0.5f));
    }
    QuadTrees::QuadTree::PointList found;
    {
        // The widened region finds objects by their positions; the final test is the boxes'.
        const BoundsTestScope scope(false);
        GameObjectManager::GetQuadTree()->QueryRect(region, found, static_cast<uint32_t>(layerMask));
    }
    for (QuadTrees::IQuadTreePoint* point : found)
    {
        GameObject* object = OwnerOf(point);
        // The test uses the owner's own box, not the widened region, which also lets in objects
        // that do not touch the owner.
        if (!object || object == owner || object->IsDestroyed() || !object->GetSizeRect().Intersects(own))
            continue;
        IEnemyBase* attackable = IEnemyBase::Of(object);
        if (CanBeHit(attackable))
            out.push_back(attackable);
    }
}

// The battle toad's enemy choice.
#include "Source/Game/races/BattleToadEnemyBehaviour.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/dwarves/IHealable.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Properties.h"
#include "core/QuadTree.h"

REGISTER_GAME_BEHAVIOUR(BattleToadEnemyBehaviour)

namespace
{
// The layer of the attackable objects in the object quadtree.
constexpr uint32_t kFilterEnemyLayer = 8;
// The nearest distance the choice starts from, squared cells.
constexpr int64_t kFilterSearchBound = 10000;

void ReadFilterTypes(const String& text, std::vector<int32_t>& out)
{
    std::vector<String> names;
    text.Split(',', names);
    for (const String& name : names)
        out.push_back(Properties::InitTypeNames(name));
}
} // namespace

void BattleToadEnemyBehaviour::Awake()
{
    m_targets.clear();
    m_targetsExclude.clear();
    ReadFilterTypes(GetParam(HashString("targets")), m_targets);
    ReadFilterTypes(GetParam(HashString("targets_exclude")), m_targetsExclude);
}

BaseMob* BattleToadEnemyBehaviour::FindMob() const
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

IEnemyBase* BattleToadEnemyBehaviour::GetEnemy(BaseMob* asking)
{
    (void)asking;
    BaseMob* mob = FindMob();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!mob || !tree || !GetTransform())
        return nullptr;
    const vec2i from = GetTransform()->GetCell();
    const vec2f position = GetTransform()->GetPosition();
    const int32_t radius = mob->GetRadius();
    const int64_t radiusSq = static_cast<int64_t>(radius) * radius;
    const World* world = mob->GetMoveWorld();
    QuadTrees::QuadTree::PointList& found = m_found;
    found.clear();
    tree->QueryCellRadius(from, static_cast<float>(radius), found, kFilterEnemyLayer);
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kFilterSearchBound;
    for (QuadTrees::IQuadTreePoint* point : found)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = transform && transform->GetOwner() ? IEnemyBase::Of(transform->GetOwner()) : nullptr;
        if (!object || !object->IsAnyTypeInList(mob->GetTargets()) || object->IsAnyTypeInList(mob->GetTargetsExclude()))
            continue;
        if (!object->IsAlive())
            continue;
        const auto* healable = dynamic_cast<const IHealable*>(object);
        if (!healable || !healable->NeedsHealing())
            continue;
        const int64_t distance = object->CellDistanceSqTo(from);
        if (distance >= radiusSq)
            continue;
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

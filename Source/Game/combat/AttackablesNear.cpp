// The quadtree search for the attackables around a cell.
#include "Source/Game/combat/AttackablesNear.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"

void AttackablesNear::Collect(const vec2i& cell, int32_t radiusCells, int32_t cellSize, uint32_t layers,
                              QuadTrees::QuadTree::PointList& found, std::vector<IEnemyBase*>& out)
{
    found.clear();
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects || cellSize <= 0 || radiusCells < 0)
        return;
    const float size = static_cast<float>(cellSize);
    // The tree measures distances from the cell's centre to the objects' positions, which may lie
    // anywhere in their cells: one cell more takes every object whose cell is within the radius,
    // and the cell test below keeps only those.
    const float reach = (static_cast<float>(radiusCells) + 1.0f) * size;
    const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
    GameObjectManager::GetQuadTree()->QueryRadius(centre, reach, found, layers);
    const int64_t limit = static_cast<int64_t>(radiusCells) * radiusCells;
    for (QuadTrees::IQuadTreePoint* point : found)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        GameObject* owner = transform ? transform->GetOwner() : nullptr;
        if (!owner || owner->IsDestroyed())
            continue;
        const vec2f at = transform->GetPosition();
        const int64_t dx = static_cast<int64_t>(static_cast<int32_t>(at.x / size)) - cell.x;
        const int64_t dy = static_cast<int64_t>(static_cast<int32_t>(at.y / size)) - cell.y;
        if (dx * dx + dy * dy > limit)
            continue;
        if (IEnemyBase* attackable = IEnemyBase::Of(owner))
            out.push_back(attackable);
    }
}

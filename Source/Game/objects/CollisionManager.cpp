// The registry of colliders.
#include "Source/Game/objects/CollisionManager.h"

#include <algorithm>

namespace CollisionManager
{
int32_t Add(ICollider* collider)
{
    std::vector<ICollider*>& list = Colliders;
    const auto it = std::find(list.begin(), list.end(), collider);
    if (it != list.end())
        return static_cast<int32_t>(it - list.begin());
    list.push_back(collider);
    return static_cast<int32_t>(list.size() - 1);
}

void Remove(ICollider* collider)
{
    std::vector<ICollider*>& list = Colliders;
    const auto it = std::find(list.begin(), list.end(), collider);
    if (it == list.end())
        return;
    *it = list.back();
    list.pop_back();
}

CollisionHit Query(const vec2i& cell)
{
    for (const ICollider* collider : Colliders)
        if (const CollisionHit hit = collider->QueryCell(cell); hit.code != 0)
            return hit;
    return CollisionHit{};
}

} // namespace CollisionManager

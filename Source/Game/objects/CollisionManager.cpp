// The registry of collision objects.
#include "Source/Game/objects/CollisionManager.h"

#include <algorithm>

namespace CollisionManager
{
// Keeps a flat list of plain pointers, searched by address, and asks it about cells. An index
// returned by Add holds only until a removal, which can move another object.
int32_t Add(CollisionObject* object)
{
    std::vector<CollisionObject*>& list = Objects;
    const auto it = std::find(list.begin(), list.end(), object);
    if (it != list.end())
        return static_cast<int32_t>(it - list.begin());
    list.push_back(object);
    return static_cast<int32_t>(list.size() - 1);
}

// With A, B, C registered, removing A leaves C, B: C is now asked before B, and its index changes
// from 2 to 0.
void Remove(CollisionObject* object)
{
    std::vector<CollisionObject*>& list = Objects;
    const auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end())
        return;
    *it = list.back();
    list.pop_back();
}

CollisionHit Query(const vec2i& cell)
{
    for (const CollisionObject* object : Objects)
        if (const CollisionHit hit = object->Query(cell); hit.code != 0)
            return hit;
    return CollisionHit{};
}

} // namespace CollisionManager

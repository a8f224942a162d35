// The registry of objects that take up cells beyond their blocks (gates, barriers, lift cars):
// asked about a cell, the first registered collider that reports something there answers.
// Stand-in: the registry and its query; the colliders themselves come with the buildings and devices.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

// What a collider reports at a cell; code 0 is nothing.
struct CollisionHit
{
    // 1 a floor to stand on, 15 the whole cell taken (a closed gate or barrier).
    static constexpr int32_t kFloor = 1;
    static constexpr int32_t kCellTaken = 15;
    int32_t code = 0;
};

class ICollider
{
public:
    virtual ~ICollider() = default;
    virtual CollisionHit QueryCell(const vec2i& cell) const = 0;
};

namespace CollisionManager
{
// The registered colliders, in registry order.
inline std::vector<ICollider*> Colliders;

// Appends the collider unless it is registered; returns its index.
int32_t Add(ICollider* collider);
// Removes it (the last entry moves into its place); nothing when absent.
void Remove(ICollider* collider);
// The first non-empty report of the colliders in registry order, else the empty record.
CollisionHit Query(const vec2i& cell);
// True when no collider is registered (the grid queries skip the registry then).
inline bool IsEmpty() { return Colliders.empty(); }
} // namespace CollisionManager

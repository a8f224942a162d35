// The registry of objects that act as solid ground or wall for bodies beyond their blocks (lift
// cars, towers, gates, barriers): asked about a cell, the first registered object that reports
// something there answers. Objects register when they are made and leave before they are
// destroyed, since the registry holds plain pointers.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

// What an object reports at a cell: code 0 is nothing; the two values are the object's own.
struct CollisionHit
{
    // 1 solid at the cell: a floor that carries bodies; 15 the whole cell taken (a closed gate or
    // barrier), which the world's blocked test counts.
    static constexpr int32_t kFloor = 1;
    static constexpr int32_t kCellTaken = 15;
    int32_t code = 0;
    int32_t a = 0;
    int32_t b = 0;
};

class CollisionObject
{
public:
    virtual ~CollisionObject() = default;
    virtual CollisionHit Query(const vec2i& cell) const = 0;
};

namespace CollisionManager
{
// The registered objects, in registration order.
inline std::vector<CollisionObject*> Objects;

// Appends the object unless it is registered; returns its index.
int32_t Add(CollisionObject* object);
// Removes it (the last entry moves into its place); nothing when absent.
void Remove(CollisionObject* object);
// The first report whose code is not 0, asking in registration order; else the empty record.
CollisionHit Query(const vec2i& cell);
// True when no object is registered (the grid queries skip the registry then).
inline bool IsEmpty() { return Objects.empty(); }
} // namespace CollisionManager

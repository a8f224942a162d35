// Interface of an object indexed by the quadtree: its position, its bounds and its kind mask.
#pragma once

#include "core/BBox.h"
#include "core/Vec2.h"

#include <cstdint>

namespace QuadTrees
{
class IQuadTreePoint
{
public:
    virtual ~IQuadTreePoint() = default;
    virtual vec2f GetQuadTreePosition() const = 0;
    virtual BBox GetQuadTreeBounds() const = 0;
    // A query takes the object only when this mask and the query's mask share a bit.
    virtual uint32_t GetQuadTreeMask() const = 0;
};
} // namespace QuadTrees

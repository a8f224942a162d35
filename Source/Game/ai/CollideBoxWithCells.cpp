// The box-against-grid contact test of bodies and projectiles.
#include "Source/Game/ai/CollideBoxWithCells.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"

#include <algorithm>
#include <cmath>

namespace
{
// Cell indices are kept far inside the integer range: a box that far out of the world lies in no
// cell that could block it.
constexpr float kCollideFarAway = 1.0e8f;

int32_t CollideCellIndex(float v, float size) { return static_cast<int32_t>(std::floor(v / size)); }

int32_t CollideSign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

// The overlap of the interval (lo, hi) with the cell interval [i * size, (i + 1) * size).
float CollideOverlap(float lo, float hi, int32_t i, float size)
{
    const float cellLo = static_cast<float>(i) * size;
    return std::min(hi, cellLo + size) - std::max(lo, cellLo);
}

// One axis: axis 0 moves along x, axis 1 along y. Fills depth and direction of that axis.
void CollideOneAxis(int axis, const vec2f& min, const vec2f& max, int32_t sign, float size, const IGameWorld& grid,
                    vec2f& depth, vec2i& direction)
{
    const float lo = axis == 0 ? min.x : min.y;
    const float hi = axis == 0 ? max.x : max.y;
    const float crossLo = axis == 0 ? min.y : min.x;
    const float crossHi = axis == 0 ? max.y : max.x;
    // The leading side's cell line, and the cells across it that the box overlaps.
    const int32_t line = sign > 0 ? CollideCellIndex(hi, size) : CollideCellIndex(lo, size);
    const float along = sign > 0 ? hi - static_cast<float>(line) * size : static_cast<float>(line + 1) * size - lo;
    if (!(along > 0.0f))
        return;
    const int32_t first = CollideCellIndex(crossLo, size);
    const int32_t last = CollideCellIndex(crossHi, size);
    for (int32_t i = first; i <= last; ++i)
    {
        const float across = CollideOverlap(crossLo, crossHi, i, size);
        if (!(across > 0.0f) || along > across)
            continue;
        const int32_t x = axis == 0 ? line : i;
        const int32_t y = axis == 0 ? i : line;
        const CellPos from{axis == 0 ? x - sign : x, axis == 0 ? y : y - sign};
        if (!grid.IsCellBlocked(x, y, false, false, from))
            continue;
        (axis == 0 ? depth.x : depth.y) = along;
        (axis == 0 ? direction.x : direction.y) = sign;
        return;
    }
}
} // namespace

bool CollideBoxWithCells(const BBox& box, const vec2f& velocity, vec2f& depth, vec2i& direction, const World& world)
{
    const IGameWorld& grid = *IGameWorld::Of(&world);
    const float size = static_cast<float>(grid.GetCellSize());
    const vec2f& min = box.GetMin();
    const vec2f& max = box.GetMax();
    const bool usable = size > 0.0f && std::fabs(min.x) < kCollideFarAway && std::fabs(min.y) < kCollideFarAway &&
                        std::fabs(max.x) < kCollideFarAway && std::fabs(max.y) < kCollideFarAway;
    if (usable)
    {
        if (const int32_t sx = CollideSign(velocity.x); sx != 0)
            CollideOneAxis(0, min, max, sx, size, grid, depth, direction);
        if (const int32_t sy = CollideSign(velocity.y); sy != 0)
            CollideOneAxis(1, min, max, sy, size, grid, depth, direction);
    }
    return depth.x > 0.0f || depth.y > 0.0f;
}

// The tunnelling guard shared by the bodies that move over the block grid: a step that leads into
// a blocked cell is shortened so that the body goes at most half its box into that cell.
#pragma once

#include "core/Vec2.h"

#include <algorithm>
#include <cmath>

namespace BodyStep
{
// The step scaled by the largest factor of at most 1 for which neither component exceeds half the
// box's extent on its axis.
inline vec2f ClipToHalfBox(const vec2f& step, const vec2f& boxSize)
{
    const float tx = step.x == 0.0f ? 1.0f : boxSize.x * 0.5f / std::fabs(step.x);
    const float ty = step.y == 0.0f ? 1.0f : boxSize.y * 0.5f / std::fabs(step.y);
    const float k = std::min(tx, ty);
    return k < 1.0f ? step * k : step;
}
} // namespace BodyStep

// Segment crossing test shared by box queries and the game's line tests.
#include "core/SegmentsIntersect.h"

#include <algorithm>

namespace
{
// The parameter along a of the crossing, when the segments cross.
bool CrossParameter(const vec2f& a1, const vec2f& a2, const vec2f& b1, const vec2f& b2, float& ua)
{
    // Strict comparisons let extents that merely touch pass, so segments sharing just an endpoint
    // still reach the parameter test.
    if (std::max(a1.x, a2.x) < std::min(b1.x, b2.x) || std::max(b1.x, b2.x) < std::min(a1.x, a2.x))
        return false;
    if (std::max(a1.y, a2.y) < std::min(b1.y, b2.y) || std::max(b1.y, b2.y) < std::min(a1.y, a2.y))
        return false;
    // Cross product of the two directions, which must be nonzero before the divisions below. For a
    // from (0,0) to (4,0) and b from (1,-1) to (1,3), d is 16 and ua and ub are both 0.25.
    const float d = (b2.y - b1.y) * (a2.x - a1.x) - (b2.x - b1.x) * (a2.y - a1.y);
    if (d == 0.0f)
        return false;
    ua = ((b2.x - b1.x) * (a1.y - b1.y) - (b2.y - b1.y) * (a1.x - b1.x)) / d;
    const float ub = ((a2.x - a1.x) * (a1.y - b1.y) - (a2.y - a1.y) * (a1.x - b1.x)) / d;
    return ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f;
}
} // namespace

bool SegmentsIntersect(const vec2f& a1, const vec2f& a2, const vec2f& b1, const vec2f& b2)
{
    float ua = 0.0f;
    return CrossParameter(a1, a2, b1, b2, ua);
}

bool SegmentIntersection(const vec2f& a1, const vec2f& a2, const vec2f& b1, const vec2f& b2, vec2f& point)
{
    float ua = 0.0f;
    if (!CrossParameter(a1, a2, b1, b2, ua))
        return false;
    // ua is measured along a, so the point is built from a's ends: 0.25 of the way from (0,0) to
    // (4,0) gives (1,0).
    point = vec2f(a1.x + ua * (a2.x - a1.x), a1.y + ua * (a2.y - a1.y));
    return true;
}

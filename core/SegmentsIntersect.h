// Whether two line segments of float points cross or touch, and where.
#pragma once

#include "core/Vec2.h"

// False when the segments' extents do not overlap on x or y, or when they are parallel or
// degenerate (zero denominator); otherwise true when both intersection parameters lie in [0, 1].
bool SegmentsIntersect(const vec2f& a1, const vec2f& a2, const vec2f& b1, const vec2f& b2);
// The same test; when true, point is where the segments cross (left alone otherwise).
bool SegmentIntersection(const vec2f& a1, const vec2f& a2, const vec2f& b1, const vec2f& b2, vec2f& point);

// Shapes drawn in world units through the current world's camera offset and the zoom, in the
// current drawing colour: area overlays and debug views use them.
#pragma once

#include "core/Vec2.h"

// A rectangle of the size centred on the world point, filled or as its four outline lines.
void DebugDrawRect(const vec2f& centre, const vec2f& size, bool filled);
// A circle outline of the radius around the world point; larger circles get more segments.
void DebugDrawCircle(const vec2f& centre, float radius);
// A line between two world points.
void DebugDrawLine(const vec2f& from, const vec2f& to);
// A cross of two lines through the world point, each reaching halfSize to either side of it.
void DebugDrawCross(const vec2f& point, float halfSize);
// The screen point of a world point: (point + camera offset) x zoom; the camera offset is (0, 0)
// while no world is shown.
vec2f WorldToScreenPoint(const vec2f& point);

// Shapes for the game's debug views and overlays, drawn at once in the current drawing colour:
// most take world points, which go through the current world's camera offset and the zoom; the
// screen arrow and the cross take screen points.
#pragma once

#include "core/Vec2.h"

// A rectangle of the size centred on the world point, filled or as its four outline lines.
void DebugDrawRect(const vec2f& centre, const vec2f& size, bool filled);
// A circle outline of the radius around the world point, with the engine's automatic segment
// count (larger circles get more segments).
void DebugDrawCircle(const vec2f& centre, float radius);
// A line between two world points.
void DebugDrawLine(const vec2f& from, const vec2f& to);
// A cross of two lines through the screen point, each reaching halfSize pixels to either side.
void DebugDrawCross(const vec2f& point, float halfSize);
// A line between two screen points with a filled head at its end: two sides of headLength pixels
// turned headAngle degrees to either side of the line. An arrow whose ends meet has no direction:
// only its line (a point) is drawn.
void DebugDrawScreenArrow(const vec2f& start, const vec2f& end, float headLength, float headAngle);
// The same between two world points; the head keeps its size in pixels at every zoom.
void DebugDrawArrow(const vec2f& start, const vec2f& end, float headLength, float headAngle);
// The screen point of a world point: (point + camera offset) x zoom; the camera offset is (0, 0)
// while no world is shown.
vec2f WorldToScreenPoint(const vec2f& point);

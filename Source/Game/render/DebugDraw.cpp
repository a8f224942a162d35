// Debug shapes through the framework's drawing, and the outline drawing of boxes.
#include "Source/Game/render/DebugDraw.h"

#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "core/BBox.h"
#include "framework/engDraw.h"
#include "framework/engTriangle.h"

#include <cmath>
#include <cstdint>

namespace
{
// The engine chooses the segment count from the radius.
constexpr int32_t kAutomaticSegments = -1;
// Pi / 180, so a head angle of 90 degrees becomes about 1.5708 radians for the sine and cosine.
constexpr float kRadiansPerDegree = 0.017453292f;
} // namespace

namespace
{
// The final false asks for the outline rather than a filled box. Coordinates go through as given,
// without camera offset or zoom.
void DrawBoxOutline(float x, float y, float w, float h) { engDraw::Instance()->DrawRect(x, y, w, h, false); }
// A box's outline (BBox::Draw) is drawn here, where the drawing lives; core only computes it.
[[maybe_unused]] const bool s_boxOutlineLinked = (BBox::SetOutlineDrawer(&DrawBoxOutline), true);
} // namespace

vec2f WorldToScreenPoint(const vec2f& point)
{
    vec2f offset(0.0f, 0.0f);
    // Without a current world the offset stays (0, 0), so the point is only multiplied by the
    // zoom.
    if (const IRenderWorld* world = IRenderWorld::Current())
        offset = world->GetRenderView().cameraOffset;
    const float zoom = Scale::GetZoom();
    // The offset is in world units and so is added before the zoom: point (10, 20) with offset (5,
    // -4) at zoom 2 gives (30, 32).
    return vec2f((point.x + offset.x) * zoom, (point.y + offset.y) * zoom);
}

void DebugDrawRect(const vec2f& centre, const vec2f& size, bool filled)
{
    const float zoom = Scale::GetZoom();
    // Half the size comes off in world units, before the conversion, which keeps the rectangle
    // centred at every zoom: centre x 100 and width 20 at zoom 2 without offset give a left edge
    // of 180 and a width of 40, again centred on 200.
    const vec2f topLeft = WorldToScreenPoint(vec2f(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f));
    engDraw::Instance()->DrawRect(topLeft.x, topLeft.y, size.x * zoom, size.y * zoom, filled);
}

void DebugDrawCircle(const vec2f& centre, float radius)
{
    engDraw::Instance()->DrawCircle(WorldToScreenPoint(centre), radius * Scale::GetZoom(), kAutomaticSegments);
}

void DebugDrawLine(const vec2f& from, const vec2f& to)
{
    engDraw::Instance()->DrawLine(WorldToScreenPoint(from), WorldToScreenPoint(to));
}

void DebugDrawCross(const vec2f& point, float halfSize)
{
    engDraw* draw = engDraw::Instance();
    draw->DrawLine(point.x - halfSize, point.y, point.x + halfSize, point.y);
    draw->DrawLine(point.x, point.y - halfSize, point.x, point.y + halfSize);
}

void DebugDrawScreenArrow(const vec2f& start, const vec2f& end, float headLength, float headAngle)
{
    engDraw* draw = engDraw::Instance();
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    draw->DrawLine(start, end);
    // Dividing by a zero length must be avoided below; the negated test also stops a length that
    // is not a number.
    if (!(length > 0.0f))
        return;
    // From the tip back along the line, as long as the head.
    const vec2f back(-dx / length * headLength, -dy / length * headLength);
    const float t = headAngle * kRadiansPerDegree;
    const float c = std::cos(t), s = std::sin(t);
    // The backward vector is turned by +t for one corner and by -t for the other. From (0, 0) to
    // (10, 0) with head length 4 and angle 30, back is (-4, 0) and the corners are about (6.54,
    // -2) and (6.54, 2).
    const vec2f p1(end.x + back.x * c - back.y * s, end.y + back.x * s + back.y * c);
    const vec2f p2(end.x + back.x * c + back.y * s, end.y - back.x * s + back.y * c);
    draw->DrawTriangle(engTriangle(engVertex(end), engVertex(p2), engVertex(p1)));
}

void DebugDrawArrow(const vec2f& start, const vec2f& end, float headLength, float headAngle)
{
    DebugDrawScreenArrow(WorldToScreenPoint(start), WorldToScreenPoint(end), headLength, headAngle);
}

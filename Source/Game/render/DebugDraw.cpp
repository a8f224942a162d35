// World-space debug shapes through the framework's drawing.
#include "Source/Game/render/DebugDraw.h"

#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cmath>

vec2f WorldToScreenPoint(const vec2f& point)
{
    vec2f offset(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        offset = world->GetRenderView().cameraOffset;
    const float zoom = Scale::GetZoom();
    return vec2f((point.x + offset.x) * zoom, (point.y + offset.y) * zoom);
}

void DebugDrawRect(const vec2f& centre, const vec2f& size, bool filled)
{
    const float zoom = Scale::GetZoom();
    const vec2f topLeft = WorldToScreenPoint(vec2f(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f));
    engDraw::Instance()->DrawRect(topLeft.x, topLeft.y, size.x * zoom, size.y * zoom, filled);
}

void DebugDrawCircle(const vec2f& centre, float radius)
{
    const float screenRadius = radius * Scale::GetZoom();
    // About one segment per 8 screen pixels of circumference, within sensible bounds.
    const float wanted = std::isfinite(screenRadius) ? screenRadius * 6.2831853f / 8.0f : 0.0f;
    const int32_t segments = static_cast<int32_t>(std::clamp(wanted, 12.0f, 128.0f));
    engDraw::Instance()->DrawCircle(WorldToScreenPoint(centre), screenRadius, segments);
}

void DebugDrawLine(const vec2f& from, const vec2f& to)
{
    engDraw::Instance()->DrawLine(WorldToScreenPoint(from), WorldToScreenPoint(to));
}

void DebugDrawCross(const vec2f& point, float halfSize)
{
    DebugDrawLine(vec2f(point.x - halfSize, point.y), vec2f(point.x + halfSize, point.y));
    DebugDrawLine(vec2f(point.x, point.y - halfSize), vec2f(point.x, point.y + halfSize));
}

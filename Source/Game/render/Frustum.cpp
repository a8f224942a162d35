// The view tests against the world's camera, screen size and zoom.
#include "Source/Game/render/Frustum.h"

#include "Source/Game/render/Scale.h"
#include "Source/Game/world/World.h"
#include "core/BBox.h"

Frustum::Frustum() : m_world(CurrentWorld) {}

bool Frustum::IsRectVisible(const BBox& box) const
{
    if (!m_world)
        return false;
    const float zoom = Scale::GetZoom();
    const vec2f& camera = m_world->GetCameraOffset();
    const float width = static_cast<float>(m_world->GetScreenWidth());
    const float height = static_cast<float>(m_world->GetScreenHeight());
    return !((box.GetMax().x + camera.x) * zoom < 0.0f || (box.GetMin().x + camera.x) * zoom > width ||
             (box.GetMax().y + camera.y) * zoom < 0.0f || (box.GetMin().y + camera.y) * zoom > height);
}

bool Frustum::IsPointVisibleIn(const World& world, const vec2f& point)
{
    const float zoom = Scale::GetZoom();
    const vec2f& camera = world.GetCameraOffset();
    const float sx = (point.x + camera.x) * zoom;
    const float sy = (point.y + camera.y) * zoom;
    return sx >= 0.0f && sy >= 0.0f && sx <= static_cast<float>(world.GetScreenWidth()) && sy <= static_cast<float>(world.GetScreenHeight());
}

bool Frustum::IsCellVisibleIn(const World& world, const CellPos& cell)
{
    const float size = static_cast<float>(world.GetCellSize());
    return IsPointVisibleIn(world, vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f));
}

bool Frustum::IsPointVisible(const vec2f& point) const { return m_world && IsPointVisibleIn(*m_world, point); }

bool Frustum::IsCellVisible(const CellPos& cell) const { return m_world && IsCellVisibleIn(*m_world, cell); }

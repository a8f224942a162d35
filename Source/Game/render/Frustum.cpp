// The view tests against the world's camera, screen size and zoom.
#include "Source/Game/render/Frustum.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/ObjectServices.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"

namespace
{
// Entities ask the component framework whether they are in view; the answer is this one's.
[[maybe_unused]] const bool s_rectVisibleInstalled =
    (ObjectServices::SetRectVisible([](const BBox& box) { return Frustum::Instance()->IsRectVisible(box); }), true);
} // namespace

Frustum::Frustum() : m_world(CurrentWorld), m_view(IGameWorld::Of(CurrentWorld)) {}

bool Frustum::IsRectVisible(const BBox& box) const
{
    if (!m_view)
        return false;
    const float zoom = Scale::GetZoom();
    const vec2f& camera = m_view->GetCameraOffset();
    const float width = static_cast<float>(m_view->GetScreenWidth());
    const float height = static_cast<float>(m_view->GetScreenHeight());
    return !((box.GetMax().x + camera.x) * zoom < 0.0f || (box.GetMin().x + camera.x) * zoom > width ||
             (box.GetMax().y + camera.y) * zoom < 0.0f || (box.GetMin().y + camera.y) * zoom > height);
}

bool Frustum::IsPointVisibleIn(const IGameWorld& world, const vec2f& point)
{
    const float zoom = Scale::GetZoom();
    const vec2f& camera = world.GetCameraOffset();
    const float sx = (point.x + camera.x) * zoom;
    const float sy = (point.y + camera.y) * zoom;
    return sx >= 0.0f && sy >= 0.0f && sx <= static_cast<float>(world.GetScreenWidth()) && sy <= static_cast<float>(world.GetScreenHeight());
}

bool Frustum::IsCellVisibleIn(const IGameWorld& world, const CellPos& cell)
{
    const float size = static_cast<float>(world.GetCellSize());
    return IsPointVisibleIn(world, vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f));
}

bool Frustum::IsPointVisible(const vec2f& point) const { return m_view && IsPointVisibleIn(*m_view, point); }

bool Frustum::IsCellVisible(const CellPos& cell) const { return m_view && IsCellVisibleIn(*m_view, cell); }
